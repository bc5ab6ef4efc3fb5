// One program of a kind per device root: an advisory lock (flock) on a file in
// the root, "<root>/.<name>.lock", holding the holder's pid as text. The kernel
// drops the lock when the holder ends, however it ends, so a file left by a
// crashed run only carries a stale pid and blocks nobody.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace fs {

class RootLock {
 public:
  // The lock "<root>/.<name>.lock", held until the returned object goes. When
  // it cannot be had, *holderPid is the holder's pid (0 when none or unknown)
  // and *why the reason, ready to follow "program: ":
  //   "already running on /abs/root (pid 123)".
  static std::optional<RootLock> Acquire(const std::string& root, const std::string& name, pid_t* holderPid,
                                         std::string* why);

  RootLock(RootLock&& other) noexcept;
  RootLock& operator=(RootLock&& other) noexcept;
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;
  ~RootLock();

  const std::string& Path() const { return m_path; }

 private:
  RootLock(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  int m_fd = -1;
  std::string m_path;
};

// The lock file's path for a root and a name, the root made absolute.
std::string RootLockPath(const std::string& root, const std::string& name);

}  // namespace fs
