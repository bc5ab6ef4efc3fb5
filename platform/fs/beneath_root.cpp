/*
 * Turns calls on whole paths into calls on an open folder plus one last name. A path is cut below
 * the device root, its folders are opened one after another from there, and the final call acts on
 * the folder reached, whatever happens to the path's names meanwhile. A small guard owns the
 * descriptors and also carries a negative errno, which is how a failed walk reaches the caller.
 */
#include "platform/fs/beneath_root.h"
#include "platform/fs/sys_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/fs/root_owner.h"

namespace fs {
namespace {

class Fd {
 public:
  // A negative value is kept as it is and never closed, so an errno from OpenParent can be read
  // back through Get.
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return m_fd; }
  void Swap(Fd& other) { std::swap(m_fd, other.m_fd); }
  // Gives up ownership: without the -1 the destructor would close the descriptor just handed out.
  int Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// Opens the folder at root/rel, one component at a time, refusing links. A
// negative errno on failure.
int OpenFolderBeneath(const std::string& root, std::string_view rel) {
  Fd dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return -errno;
  std::string walked = root;
  while (!rel.empty()) {
    const size_t slash = rel.find('/');
    const std::string name(rel.substr(0, slash));
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (walked.back() != '/') walked += '/';
    walked += name;
    // ".." never comes from a device path; refuse it rather than climb.
    if (name == "..") return -EXDEV;
    // With O_PATH and O_NOFOLLOW a link is opened itself instead of failing, so the check below
    // can tell it from other nodes and report it.
    int next = ::openat(dir.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return -errno;
    Fd nextFd(next);
    struct stat st {};
    if (::fstat(nextFd.Get(), &st) != 0) return -errno;
    if (S_ISLNK(st.st_mode)) {
      ReportRefusedLink(walked);
      return -ELOOP;
    }
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
    // nextFd now holds the folder just left and closes it at the end of this turn.
    dir.Swap(nextFd);
  }
  return dir.Release();
}

// The folder holding path's last name, opened beneath the root, and that name.
int OpenParent(const std::string& path, std::string* leaf) {
  const std::optional<std::string_view> rest = BelowDeviceRoot(path);
  if (!rest) return -EXDEV;
  const size_t slash = rest->rfind('/');
  *leaf = slash == std::string_view::npos ? *rest : rest->substr(slash + 1);
  // The leaf is empty for the root itself and for a path ending in a slash.
  if (leaf->empty() || *leaf == "." || *leaf == "..") return -EINVAL;
  // For NandFlash/VAQFuns/Settings.ini the leaf is Settings.ini and the walk gets
  // NandFlash/VAQFuns; without a slash the walk is empty and yields the root.
  return OpenFolderBeneath(DeviceRoot(), slash == std::string_view::npos ? std::string_view() : rest->substr(0, slash));
}

class BeneathRoot final : public HostDescriptorCalls {
 public:
  int Open(const std::string& path, int flags, unsigned mode) override {
    std::string leaf;
    Fd dir(OpenParent(path, &leaf));
    if (dir.Get() < 0) return dir.Get();
    // Whether this open creates the file decides whether it gets the root's owner.
    struct stat st {};
    // With O_EXCL a successful open proves creation; otherwise the name is looked up first, as the
    // open will not tell.
    const bool creates = (flags & O_CREAT) != 0 &&
                         ((flags & O_EXCL) != 0 || ::fstatat(dir.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0);
    const int fd = Result(::openat(dir.Get(), leaf.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (fd >= 0 && creates) AdoptRootOwner(DeviceRoot().c_str(), fd);
    return fd;
  }
  int Rename(const std::string& from, const std::string& to) override {
    std::string fromLeaf, toLeaf;
    Fd fromDir(OpenParent(from, &fromLeaf));
    if (fromDir.Get() < 0) return fromDir.Get();
    Fd toDir(OpenParent(to, &toLeaf));
    if (toDir.Get() < 0) return toDir.Get();
    return Result(::renameat(fromDir.Get(), fromLeaf.c_str(), toDir.Get(), toLeaf.c_str()));
  }
  int Unlink(const std::string& path) override {
    std::string leaf;
    Fd dir(OpenParent(path, &leaf));
    if (dir.Get() < 0) return dir.Get();
    return Result(::unlinkat(dir.Get(), leaf.c_str(), 0));
  }
  int Mkdir(const std::string& path) override {
    std::string leaf;
    Fd dir(OpenParent(path, &leaf));
    if (dir.Get() < 0) return dir.Get();
    if (::mkdirat(dir.Get(), leaf.c_str(), 0755) != 0) return -errno;
    AdoptRootOwnerAt(DeviceRoot().c_str(), dir.Get(), leaf.c_str());
    return 0;
  }
  int SyncFolder(const std::string& path) override {
    const std::optional<std::string_view> rest = BelowDeviceRoot(path);
    if (!rest) return -EXDEV;
    // For the root itself rest is empty, so the walk takes no step and the root is synced.
    Fd folder(OpenFolderBeneath(DeviceRoot(), *rest));
    if (folder.Get() < 0) return folder.Get();
    // An O_PATH descriptor cannot be synced; reopen the very folder it names.
    Fd readable(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.Get() < 0) return -errno;
    return Result(::fsync(readable.Get()));
  }
  int Lstat(const std::string& path, NodeKind& kind) override {
    const std::optional<std::string_view> rest = BelowDeviceRoot(path);
    if (!rest) return -EXDEV;
    struct stat st {};
    // The root has no last name, so OpenParent would answer -EINVAL; stat follows a link because
    // the root may be one.
    if (rest->empty()) {
      if (::stat(DeviceRoot().c_str(), &st) != 0) return -errno;
    } else {
      std::string leaf;
      Fd dir(OpenParent(path, &leaf));
      if (dir.Get() < 0) return dir.Get();
      if (::fstatat(dir.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
    }
    kind = KindOf(st.st_mode);
    return 0;
  }
};

}  // namespace

void ReportRefusedLink(const std::string& hostPath) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  {
    std::lock_guard lock(mutex);
    // The insert fails for a path seen before. The lock ends with this block, so printing does not
    // hold up other threads.
    if (!reported.insert(hostPath).second) return;
  }
  NKDbgPrintfW(u"Files: symlink refused: %s\n", DevicePath(hostPath).c_str());
}

ISysCalls& BeneathRootCalls() {
  static BeneathRoot calls;
  return calls;
}

}  // namespace fs
