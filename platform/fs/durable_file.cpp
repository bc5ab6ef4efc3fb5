#include "platform/fs/durable_file.h"

#include "platform/fs/retry.h"
#include "platform/fs/sys_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace fs {
namespace {

// O_NONBLOCK keeps a FIFO planted at a settings path from hanging the open;
// the regular-file check then turns it away.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr int kTempFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Notes the first failure only: the cleanup after it may fail too, but the
// first one is the reason.
bool Fail(Failure* failure, const char* call, const std::string& path, long result) {
  if (failure && failure->call.empty()) *failure = Failure{call, path, result < 0 ? static_cast<int>(-result) : 0};
  return false;
}

bool WriteAll(ISysCalls& sys, int fd, const void* data, size_t n, const std::string& path, Failure* failure) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    ssize_t w = RetryEintr([&] { return sys.Write(fd, p, n); });
    if (w < 0) return Fail(failure, "write", path, w);
    if (w == 0) return Fail(failure, "write", path, -EIO);
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int OpenRegularForRead(ISysCalls& sys, const std::string& path, Failure* failure = nullptr) {
  int fd = RetryEintr([&] { return sys.Open(path, kReadFlags, 0); });
  if (fd < 0) {
    Fail(failure, "open", path, fd);
    return -1;
  }
  NodeKind kind{};
  const int r = RetryEintr([&] { return sys.Fstat(fd, kind); });
  if (r != 0 || kind != NodeKind::File) {
    Fail(failure, r != 0 ? "fstat" : "open", path, r != 0 ? r : (kind == NodeKind::Folder ? -EISDIR : -EINVAL));
    sys.Close(fd);
    return -1;
  }
  return fd;
}

// A stale temporary from an earlier cut is removed and that removal made
// durable before the new one is created: otherwise a rename that reaches the
// disk without the creation could carry the stale content onto the target.
int OpenFreshTemp(ISysCalls& sys, const std::string& tmp, const std::string& folder, Failure* failure) {
  NodeKind kind{};
  if (RetryEintr([&] { return sys.Lstat(tmp, kind); }) == 0) {
    if (int r = RetryEintr([&] { return sys.Unlink(tmp); }); r != 0) {
      Fail(failure, "unlink", tmp, r);
      return -1;
    }
    if (int r = RetryEintr([&] { return sys.SyncFolder(folder); }); r != 0) {
      Fail(failure, "fsync folder", folder, r);
      return -1;
    }
  }
  int fd = RetryEintr([&] { return sys.Open(tmp, kTempFlags, 0644); });
  if (fd < 0) Fail(failure, "open", tmp, fd);
  return fd;
}

template <class Fill>
bool ReplaceDurably(ISysCalls& sys, const std::string& target, Failure* failure, Fill fill) {
  const std::string folder = ParentFolder(target);
  const std::string tmp = TempPathFor(target);
  int fd = OpenFreshTemp(sys, tmp, folder, failure);
  if (fd < 0) return false;
  // An fsync that failed (rather than being interrupted) is not retried: the
  // kernel may already have dropped the dirty pages, so a second success
  // would prove nothing.
  bool ok = fill(fd, tmp);
  if (ok) {
    const int r = RetryEintr([&] { return sys.Fsync(fd); });
    if (r != 0) ok = Fail(failure, "fsync", tmp, r);
  }
  // Once fsync has succeeded an interrupted close loses nothing; the
  // descriptor is gone either way, so it is never retried.
  const int closed = sys.Close(fd);
  if (ok && closed != 0 && closed != -EINTR) ok = Fail(failure, "close", tmp, closed);
  if (ok) {
    // The target is named: a folder or a full disk there is what stops it.
    const int r = RetryEintr([&] { return sys.Rename(tmp, target); });
    if (r != 0) ok = Fail(failure, "rename", target, r);
  }
  if (!ok) {
    RetryEintr([&] { return sys.Unlink(tmp); });
    return false;
  }
  const int r = RetryEintr([&] { return sys.SyncFolder(folder); });
  return r == 0 || Fail(failure, "fsync folder", folder, r);
}

}  // namespace

std::string TempPathFor(const std::string& hostPath) { return hostPath + ".tmp"; }

std::string ParentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteFileDurably(const std::string& hostPath, const void* data, size_t n) {
  return WriteFileDurably(SystemCalls(), hostPath, data, n);
}

bool WriteFileDurably(ISysCalls& sys, const std::string& hostPath, const void* data, size_t n, Failure* failure) {
  return ReplaceDurably(sys, hostPath, failure,
                        [&](int fd, const std::string& tmp) { return WriteAll(sys, fd, data, n, tmp, failure); });
}

bool CopyFileDurably(ISysCalls& sys, const std::string& from, const std::string& to, Failure* failure) {
  int src = OpenRegularForRead(sys, from, failure);
  if (src < 0) return false;
  bool ok = ReplaceDurably(sys, to, failure, [&](int fd, const std::string& tmp) {
    std::uint8_t chunk[16 * 1024];
    for (;;) {
      ssize_t r = RetryEintr([&] { return sys.Read(src, chunk, sizeof chunk); });
      if (r < 0) return Fail(failure, "read", from, r);
      if (r == 0) return true;
      if (!WriteAll(sys, fd, chunk, static_cast<size_t>(r), tmp, failure)) return false;
    }
  });
  sys.Close(src);
  return ok;
}

bool MoveFileDurably(ISysCalls& sys, const std::string& from, const std::string& to, Failure* failure) {
  NodeKind kind{};
  if (int r = RetryEintr([&] { return sys.Lstat(from, kind); }); r != 0) return Fail(failure, "lstat", from, r);
  if (kind == NodeKind::Folder) return Fail(failure, "rename", from, -EISDIR);
  if (int r = RetryEintr([&] { return sys.Rename(from, to); }); r != 0) return Fail(failure, "rename", to, r);
  const std::string folder = ParentFolder(to);
  if (int r = RetryEintr([&] { return sys.SyncFolder(folder); }); r != 0) {
    return Fail(failure, "fsync folder", folder, r);
  }
  const std::string fromFolder = ParentFolder(from);
  if (fromFolder == folder) return true;
  const int r = RetryEintr([&] { return sys.SyncFolder(fromFolder); });
  return r == 0 || Fail(failure, "fsync folder", fromFolder, r);
}

bool WriteOutputFile(const std::string& path, const void* data, size_t n, Failure* failure) {
  struct stat st {};
  // stat follows a link: /dev/stdout names a terminal or a pipe through one.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
    return WriteFileDurably(SystemCalls(), path, data, n, failure);
  }
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    // A folder, socket or block device: nothing a user writes an export or a picture to.
    return Fail(failure, "open", path, S_ISDIR(st.st_mode) ? -EISDIR : -ENOTSUP);
  }
  // No O_CREAT or O_TRUNC: the node is used as it is. O_NONBLOCK: a FIFO
  // without a reader is refused (ENXIO) rather than waited on for ever.
  const int fd = RetryEintr([&] { return Result(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)); });
  if (fd < 0) return Fail(failure, "open", path, fd);
  // The node may have changed between the look and the open.
  if (::fstat(fd, &st) != 0 || (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))) {
    ::close(fd);
    return Fail(failure, "open", path, -EAGAIN);
  }
  // A reader is there; from now on a full pipe is waited on like any writer would.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  bool ok = WriteAll(SystemCalls(), fd, data, n, path, failure);
  if (::close(fd) != 0 && ok && errno != EINTR) ok = Fail(failure, "close", path, -errno);
  return ok;
}

std::optional<size_t> ReadFileUpTo(ISysCalls& sys, const std::string& hostPath, void* buf, size_t n) {
  int fd = OpenRegularForRead(sys, hostPath);
  if (fd < 0) return std::nullopt;
  auto* p = static_cast<std::uint8_t*>(buf);
  size_t got = 0;
  bool ok = true;
  while (got < n) {
    ssize_t r = RetryEintr([&] { return sys.Read(fd, p + got, n - got); });
    if (r < 0) ok = false;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  sys.Close(fd);
  if (!ok) return std::nullopt;
  return got;
}

}  // namespace fs
