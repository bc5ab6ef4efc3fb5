// One program of a kind per device root: an advisory lock (flock) on a file in
// the root, "<root>/.<name>.lock", holding the holder's pid as text, and its
// program name when that is not the lock's name ("123 funsetup-ctl\n"). The
// kernel drops the lock when the holder ends, however it ends, so a file left
// by a crashed run only carries a stale pid and blocks nobody. Programs of
// different kinds may share one lock (the dialog and a tool that writes its
// settings); the name in the file tells a waiting starter which kind holds it.
//
// Only a regular file with one link is locked and written: anything else at
// the name (a link, a FIFO, a device, a second name of an outside file) is
// replaced by a fresh file, never written through. The holder watches the
// name for as long as it holds the lock: when the file is removed, renamed or
// replaced, it puts a locked file of its own back at once, so a stray rm does
// not let a second program in. Run as root on a root another user owns, the
// file is given to that user, who must be able to take it later.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace fs {

struct RootLockHolder {
  pid_t pid = 0;        // 0 when none or unknown
  std::string program;  // the lock's name for a holder that wrote only its pid; empty when unknown
};

struct RootLockRequest {
  // Written after the pid; empty: the program the lock is named for.
  std::string program;
  // How long to keep trying while the lock is held; 0: one try.
  int waitMs = 0;
  // When set, waiting goes on only while this answers true for the holder.
  std::function<bool(const RootLockHolder&)> waitWhile;
};

class RootLock {
 public:
  // The lock "<root>/.<name>.lock", held until the returned object goes. When
  // it cannot be had, *holder is who holds it and *why the reason, ready to
  // follow "program: ". A holder of the same program:
  //   "already running on /abs/root (pid 123)"
  // and of another: "funsetup is running on /abs/root (pid 123)".
  static std::optional<RootLock> Acquire(const std::string& root, const std::string& name,
                                         const RootLockRequest& request, RootLockHolder* holder, std::string* why);
  // One try, as the program the lock is named for.
  static std::optional<RootLock> Acquire(const std::string& root, const std::string& name, pid_t* holderPid,
                                         std::string* why);

  RootLock(RootLock&& other) noexcept;
  RootLock& operator=(RootLock&& other) noexcept;
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;
  ~RootLock();

  const std::string& Path() const { return m_path; }

  class Keeper;

 private:
  RootLock(std::unique_ptr<Keeper> keeper, std::string path);
  std::unique_ptr<Keeper> m_keeper;
  std::string m_path;
};

// The lock file's path for a root and a name, the root made absolute.
std::string RootLockPath(const std::string& root, const std::string& name);

}  // namespace fs
