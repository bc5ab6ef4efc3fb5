#include "platform/fs/root_lock.h"

#include "platform/fs/root_owner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

namespace fs {
namespace {

// O_NOFOLLOW: a link planted at the name must not make us create or truncate
// a file elsewhere. O_NONBLOCK: a FIFO there must not hang the start.
constexpr int kLockFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// A waiting starter looks again this often; a held lock gives no wake-up to wait on.
constexpr auto kRetryEvery = std::chrono::milliseconds(25);
// Where no watch can be set, the holder looks at its name this often.
constexpr int kWatchEveryMs = 1000;
// A name that changes under every look is given up on, not chased for ever.
constexpr int kMaxRaces = 100;

std::string AbsoluteRoot(const std::string& root) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(root.empty() ? "." : root, ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string Errno(int e) { return std::strerror(e); }

// "123 funsetup-ctl\n", or "123\n" from the program the lock is named for.
RootLockHolder ParseHolder(const std::string& text, const std::string& name) {
  RootLockHolder h;
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || pid <= 0) return h;
  h.pid = static_cast<pid_t>(pid);
  std::string rest(end);
  rest.erase(0, rest.find_first_not_of(' '));
  h.program = rest.substr(0, rest.find('\n'));
  if (h.program.empty()) h.program = name;
  return h;
}

// The holder writes its text right after it takes the lock, so a reader that
// comes in between sees an empty file for a moment.
RootLockHolder ReadHolder(int fd, const std::string& name) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    char text[256] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      RootLockHolder h = ParseHolder(text, name);
      if (h.pid > 0) return h;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// The program the lock is named for writes its pid alone, as it always has;
// another program adds its name.
bool WriteHolder(int fd, const std::string& program, const std::string& name) {
  const std::string text = std::to_string(::getpid()) + (program == name ? "" : " " + program) + "\n";
  if (::ftruncate(fd, 0) != 0) return false;
  return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// One word on one line, whatever the caller passed.
std::string CleanName(std::string name) {
  std::replace_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); }, '_');
  return name.empty() ? "unknown" : name;
}

std::string HeldReason(const std::string& root, const RootLockHolder& holder, const std::string& program) {
  const bool same = holder.program.empty() || holder.program == program;
  const std::string who = same ? "already running" : holder.program + " is running";
  return who + " on " + AbsoluteRoot(root) +
         (holder.pid > 0 ? " (pid " + std::to_string(holder.pid) + ")" : " (pid unknown)");
}

// A lock's file and what its holder writes in it.
struct Target {
  std::string root;  // absolute
  std::string path;
  std::string name;
  std::string program;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the file open as fd; *of gets the file's status.
bool NamesFile(const std::string& path, int fd, struct stat* of = nullptr) {
  struct stat a {}, b {};
  const bool same = ::lstat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && SameFile(a, b);
  if (of) *of = b;
  return same;
}

// A fresh file, locked and holding our text before it gets the name, so that no
// starter ever finds it unlocked: renamed over what is at the name, or (replace
// false) linked only where nothing is, -EEXIST when something came first. The
// descriptor, or a negative errno.
int PutFreshLock(const Target& t, bool replace) {
  const std::string tmp = t.path + "." + std::to_string(::getpid()) + ".new";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -errno;
  int e = 0;
  AdoptRootOwner(t.root.c_str(), fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteHolder(fd, t.program, t.name)) {
    e = errno != 0 ? errno : EIO;
  } else if (replace) {
    if (::rename(tmp.c_str(), t.path.c_str()) != 0) e = errno;
  } else if (::link(tmp.c_str(), t.path.c_str()) != 0) {
    e = errno;
  }
  if (e != 0 || !replace) ::unlink(tmp.c_str());
  if (e != 0) {
    ::close(fd);
    return -e;
  }
  return fd;
}

// The regular file at the name, opened to be locked. A file another user left (root, say)
// cannot be written, but it can be locked to see whether it is held, and then replaced by one
// of ours (*readOnly). -EAGAIN when the name changed under the look, else -errno.
int OpenAtName(const std::string& path, bool* readOnly) {
  *readOnly = false;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), kLockFlags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EACCES) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    *readOnly = fd >= 0;
    if (fd < 0) errno = EACCES;
  }
  if (fd < 0) return errno == ELOOP ? -EAGAIN : -errno;  // ELOOP: a link came between the look and the open
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -EAGAIN;
  }
  return fd;
}

// What became of a file at the name once it was locked.
struct Kept {
  int fd;            // the lock's descriptor; negative: -EAGAIN (look again) or -errno of step
  const char* step;  // "replace" or "write" when fd is -errno
};

// With the file at the name locked: keeps it, holding our text, or puts a fresh one in its place.
Kept KeepLocked(const Target& t, int candidate, bool readOnly) {
  struct stat st {};
  // Locked; but the name may have moved on to another file meanwhile.
  if (!NamesFile(t.path, candidate, &st)) {
    ::close(candidate);
    return {-EAGAIN, nullptr};
  }
  if (readOnly || st.st_nlink != 1) {
    // A second name may be an outside file's: locked, so no holder is cut
    // off, but written only as a fresh file.
    const int fd = PutFreshLock(t, true);
    ::close(candidate);
    return {fd, "replace"};
  }
  // A file left by root on a user's root goes to that user, who must take it next.
  if (st.st_uid == 0) AdoptRootOwner(t.root.c_str(), candidate);
  // Only the holder writes, so the text is never torn by a second starter.
  if (!WriteHolder(candidate, t.program, t.name)) {
    const int e = errno != 0 ? errno : EIO;
    ::close(candidate);
    return {-e, "write"};
  }
  return {candidate, nullptr};
}

// One line on stderr, written at once: the keeper runs beside the program's own output.
void Say(const std::string& line) {
  const std::string text = "Files: " + line + "\n";
  const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  (void)n;
}

}  // namespace

// Holds the lock's file and keeps the name on it. inotify on the root wakes it
// when a name there changes; where the watch cannot be set up, it looks once a
// second instead.
class RootLock::Keeper {
 public:
  Keeper(Target target, int fd) : m_t(std::move(target)), m_fd(fd) {
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_notify >= 0 && !WatchRoot()) {
      ::close(m_notify);
      m_notify = -1;
    }
    // The thread takes no signal: the program's own handling (a signalfd, say) stays the only one.
    sigset_t all, old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    if (m_stop >= 0) m_thread = std::thread([this] { Watch(); });
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~Keeper() {
    if (m_thread.joinable()) {
      const std::uint64_t one = 1;
      const ssize_t n = ::write(m_stop, &one, sizeof one);
      (void)n;
      m_thread.join();
    }
    if (m_notify >= 0) ::close(m_notify);
    if (m_stop >= 0) ::close(m_stop);
    if (m_fd >= 0) ::close(m_fd);
  }
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

 private:
  void Watch() {
    for (;;) {
      pollfd fds[2] = {{m_stop, POLLIN, 0}, {m_notify, POLLIN, 0}};
      const int n = ::poll(fds, m_notify >= 0 ? 2 : 1, m_notify >= 0 ? -1 : kWatchEveryMs);
      if (n < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;
      if (n > 0 && fds[1].revents != 0) {
        alignas(inotify_event) char events[4096];
        while (::read(m_notify, events, sizeof events) > 0) {
        }
      }
      if (NamesFile(m_t.path, m_fd)) continue;
      if (!TakeBack()) return;
      // The root may be a new folder at the same path now: watch that one.
      if (m_notify >= 0) WatchRoot();
    }
  }

  bool WatchRoot() {
    return ::inotify_add_watch(m_notify, m_t.root.c_str(),
                               IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
  }

  // Puts a locked file of ours back at the name; false when that cannot be
  // done (another holder came first, or the root is gone), said in one line.
  bool TakeBack() {
    for (int attempt = 0; attempt < kMaxRaces; ++attempt) {
      struct stat st {};
      int fresh = -1;
      if (::lstat(m_t.path.c_str(), &st) != 0) {
        if (errno != ENOENT) return GiveUp(std::strerror(errno));
        fresh = PutFreshLock(m_t, false);
        if (fresh == -EEXIST) continue;
      } else if (S_ISDIR(st.st_mode)) {
        return GiveUp("a folder is there");
      } else if (!S_ISREG(st.st_mode)) {
        fresh = PutFreshLock(m_t, true);
      } else {
        bool readOnly = false;
        const int fd = OpenAtName(m_t.path, &readOnly);
        if (fd == -EAGAIN || fd == -ENOENT) continue;
        if (fd < 0) return GiveUp(std::strerror(-fd));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
          const RootLockHolder other = ReadHolder(fd, m_t.name);
          ::close(fd);
          return GiveUp("it is held by pid " + std::to_string(other.pid));
        }
        fresh = KeepLocked(m_t, fd, readOnly).fd;
        if (fresh == -EAGAIN) continue;
      }
      if (fresh < 0) return GiveUp(std::strerror(-fresh));
      ::close(m_fd);
      m_fd = fresh;
      Say("lock " + m_t.path + " was removed or replaced; held again");
      return true;
    }
    return GiveUp("it keeps changing");
  }

  bool GiveUp(const std::string& why) {
    Say("lock " + m_t.path + " was removed or replaced and cannot be held again: " + why);
    return false;
  }

  Target m_t;
  int m_fd;
  int m_stop = -1;
  int m_notify = -1;
  std::thread m_thread;
};

std::string RootLockPath(const std::string& root, const std::string& name) {
  return AbsoluteRoot(root) + "/." + name + ".lock";
}

std::optional<RootLock> RootLock::Acquire(const std::string& root, const std::string& name,
                                          const RootLockRequest& request, RootLockHolder* holder, std::string* why) {
  if (holder) *holder = {};
  const Target t{AbsoluteRoot(root), RootLockPath(root, name), name,
                 CleanName(request.program.empty() ? name : request.program)};
  const std::string& path = t.path;
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(request.waitMs, 0));
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    if (attempt == kMaxRaces) return fail("cannot lock " + path + ": it keeps changing");
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) return fail("cannot open " + path + ": " + Errno(EISDIR));
      // A link, FIFO or device is no lock of ours: never opened, only replaced.
      fd = PutFreshLock(t, true);
      if (fd < 0) return fail("cannot replace " + path + ": " + Errno(-fd));
      break;
    }
    bool readOnly = false;
    const int candidate = OpenAtName(path, &readOnly);
    if (candidate == -EAGAIN) continue;
    if (candidate < 0) return fail("cannot open " + path + ": " + Errno(-candidate));
    for (;;) {
      if (::flock(candidate, LOCK_EX | LOCK_NB) == 0) break;
      const int e = errno;
      if (e == EINTR) continue;
      if (e != EWOULDBLOCK) {
        ::close(candidate);
        return fail("cannot lock " + path + ": " + Errno(e));
      }
      const RootLockHolder held = ReadHolder(candidate, name);
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || (request.waitWhile && !request.waitWhile(held))) {
        ::close(candidate);
        if (holder) *holder = held;
        return fail(HeldReason(root, held, t.program));
      }
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryEvery, deadline - now));
    }
    const Kept kept = KeepLocked(t, candidate, readOnly);
    if (kept.fd == -EAGAIN) continue;
    if (kept.fd < 0) return fail(std::string("cannot ") + kept.step + " " + path + ": " + Errno(-kept.fd));
    fd = kept.fd;
  }
  return RootLock(std::make_unique<Keeper>(t, fd), path);
}

std::optional<RootLock> RootLock::Acquire(const std::string& root, const std::string& name, pid_t* holderPid,
                                          std::string* why) {
  RootLockHolder holder;
  auto lock = Acquire(root, name, RootLockRequest{}, &holder, why);
  if (holderPid) *holderPid = holder.pid;
  return lock;
}

RootLock::RootLock(std::unique_ptr<Keeper> keeper, std::string path)
    : m_keeper(std::move(keeper)), m_path(std::move(path)) {}

RootLock::RootLock(RootLock&& other) noexcept = default;
RootLock& RootLock::operator=(RootLock&& other) noexcept = default;

// The file stays: removing it would let a starter lock a fresh inode while a
// third still waits on the old one.
RootLock::~RootLock() = default;

}  // namespace fs
