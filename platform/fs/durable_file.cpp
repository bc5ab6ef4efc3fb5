#include "platform/fs/durable_file.h"

#include "platform/fs/retry.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace fs {
namespace {

// O_NONBLOCK keeps a FIFO planted at a settings path from hanging the open;
// the regular-file check then turns it away.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr int kTempFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

bool WriteAll(ISysCalls& sys, int fd, const void* data, size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    ssize_t w = RetryEintr([&] { return sys.Write(fd, p, n); });
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int OpenRegularForRead(ISysCalls& sys, const std::string& path) {
  int fd = RetryEintr([&] { return sys.Open(path, kReadFlags, 0); });
  if (fd < 0) return -1;
  NodeKind kind{};
  if (RetryEintr([&] { return sys.Fstat(fd, kind); }) != 0 || kind != NodeKind::File) {
    sys.Close(fd);
    return -1;
  }
  return fd;
}

// A stale temporary from an earlier cut is removed and that removal made
// durable before the new one is created: otherwise a rename that reaches the
// disk without the creation could carry the stale content onto the target.
int OpenFreshTemp(ISysCalls& sys, const std::string& tmp, const std::string& folder) {
  NodeKind kind{};
  if (RetryEintr([&] { return sys.Lstat(tmp, kind); }) == 0) {
    if (RetryEintr([&] { return sys.Unlink(tmp); }) != 0) return -1;
    if (RetryEintr([&] { return sys.SyncFolder(folder); }) != 0) return -1;
  }
  return RetryEintr([&] { return sys.Open(tmp, kTempFlags, 0644); });
}

template <class Fill>
bool ReplaceDurably(ISysCalls& sys, const std::string& target, Fill fill) {
  const std::string folder = ParentFolder(target);
  const std::string tmp = TempPathFor(target);
  int fd = OpenFreshTemp(sys, tmp, folder);
  if (fd < 0) return false;
  // An fsync that failed (rather than being interrupted) is not retried: the
  // kernel may already have dropped the dirty pages, so a second success
  // would prove nothing.
  bool ok = fill(fd) && RetryEintr([&] { return sys.Fsync(fd); }) == 0;
  // Once fsync has succeeded an interrupted close loses nothing; the
  // descriptor is gone either way, so it is never retried.
  const int closed = sys.Close(fd);
  if (closed != 0 && closed != -EINTR) ok = false;
  if (ok) ok = RetryEintr([&] { return sys.Rename(tmp, target); }) == 0;
  if (!ok) {
    RetryEintr([&] { return sys.Unlink(tmp); });
    return false;
  }
  return RetryEintr([&] { return sys.SyncFolder(folder); }) == 0;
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

bool WriteFileDurably(ISysCalls& sys, const std::string& hostPath, const void* data, size_t n) {
  return ReplaceDurably(sys, hostPath, [&](int fd) { return WriteAll(sys, fd, data, n); });
}

bool CopyFileDurably(ISysCalls& sys, const std::string& from, const std::string& to) {
  int src = OpenRegularForRead(sys, from);
  if (src < 0) return false;
  bool ok = ReplaceDurably(sys, to, [&](int fd) {
    std::uint8_t chunk[16 * 1024];
    for (;;) {
      ssize_t r = RetryEintr([&] { return sys.Read(src, chunk, sizeof chunk); });
      if (r < 0) return false;
      if (r == 0) return true;
      if (!WriteAll(sys, fd, chunk, static_cast<size_t>(r))) return false;
    }
  });
  sys.Close(src);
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
