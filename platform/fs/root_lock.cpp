#include "platform/fs/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

namespace fs {
namespace {

// O_NOFOLLOW: a link planted at the name must not make us create or truncate
// a file elsewhere. O_NONBLOCK: a FIFO there must not hang the start.
constexpr int kLockFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::string AbsoluteRoot(const std::string& root) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(root.empty() ? "." : root, ec).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string Errno(int e) { return std::strerror(e); }

// The holder writes its pid right after it takes the lock, so a reader that
// comes in between sees an empty file for a moment.
pid_t ReadHolderPid(int fd) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n > 0) {
      char* end = nullptr;
      const long pid = std::strtol(text, &end, 10);
      if (end != text && pid > 0) return static_cast<pid_t>(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

bool WritePid(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0) return false;
  return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

}  // namespace

std::string RootLockPath(const std::string& root, const std::string& name) {
  return AbsoluteRoot(root) + "/." + name + ".lock";
}

std::optional<RootLock> RootLock::Acquire(const std::string& root, const std::string& name, pid_t* holderPid,
                                          std::string* why) {
  if (holderPid) *holderPid = 0;
  const std::string path = RootLockPath(root, name);
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  int fd = -1;
  do {
    fd = ::open(path.c_str(), kLockFlags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail("cannot open " + path + ": " + Errno(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("cannot lock " + path + ": not a regular file");
  }
  int r = 0;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int e = errno;
    if (e != EWOULDBLOCK) {
      ::close(fd);
      return fail("cannot lock " + path + ": " + Errno(e));
    }
    const pid_t pid = ReadHolderPid(fd);
    ::close(fd);
    if (holderPid) *holderPid = pid;
    return fail("already running on " + AbsoluteRoot(root) +
                (pid > 0 ? " (pid " + std::to_string(pid) + ")" : " (pid unknown)"));
  }
  // Only the holder writes, so the text is never torn by a second starter.
  if (!WritePid(fd)) {
    const int e = errno;
    ::close(fd);
    return fail("cannot write " + path + ": " + Errno(e));
  }
  return RootLock(fd, path);
}

RootLock::RootLock(RootLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

RootLock& RootLock::operator=(RootLock&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_path = std::move(other.m_path);
  }
  return *this;
}

// The file stays: removing it would let a starter lock a fresh inode while a
// third still waits on the old one.
RootLock::~RootLock() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace fs
