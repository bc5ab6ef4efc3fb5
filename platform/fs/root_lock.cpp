#include "platform/fs/root_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
// A waiting starter looks again this often; a held lock gives no wake-up to wait on.
constexpr auto kRetryEvery = std::chrono::milliseconds(25);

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

}  // namespace

std::string RootLockPath(const std::string& root, const std::string& name) {
  return AbsoluteRoot(root) + "/." + name + ".lock";
}

std::optional<RootLock> RootLock::Acquire(const std::string& root, const std::string& name,
                                          const RootLockRequest& request, RootLockHolder* holder, std::string* why) {
  if (holder) *holder = {};
  const std::string program = CleanName(request.program.empty() ? name : request.program);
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(request.waitMs, 0));
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int e = errno;
    if (e == EINTR) continue;
    if (e != EWOULDBLOCK) {
      ::close(fd);
      return fail("cannot lock " + path + ": " + Errno(e));
    }
    const RootLockHolder held = ReadHolder(fd, name);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || (request.waitWhile && !request.waitWhile(held))) {
      ::close(fd);
      if (holder) *holder = held;
      return fail(HeldReason(root, held, program));
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryEvery, deadline - now));
  }
  // Only the holder writes, so the text is never torn by a second starter.
  if (!WriteHolder(fd, program, name)) {
    const int e = errno;
    ::close(fd);
    return fail("cannot write " + path + ": " + Errno(e));
  }
  return RootLock(fd, path);
}

std::optional<RootLock> RootLock::Acquire(const std::string& root, const std::string& name, pid_t* holderPid,
                                          std::string* why) {
  RootLockHolder holder;
  auto lock = Acquire(root, name, RootLockRequest{}, &holder, why);
  if (holderPid) *holderPid = holder.pid;
  return lock;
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
