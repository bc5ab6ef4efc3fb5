#include "machineno/funsetup-areacode/guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machineno/area_code_protocol.h"

namespace helper {
namespace {

using Clock = std::chrono::steady_clock;

int g_childEnded = -1;  // write end of the self-pipe SIGCHLD wakes the wait with

void OnChildEnded(int) {
  const int saved = errno;
  const char byte = 0;
  if (write(g_childEnded, &byte, 1) < 0) {
  }
  errno = saved;
}

void Drain(int fd) {
  char buf[64];
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

// Reaps every child that has ended, noting the worker's status; false once there is none left.
bool ReapEnded(pid_t worker, std::optional<int>* status) {
  for (;;) {
    int st = 0;
    pid_t pid = waitpid(-1, &st, WNOHANG);
    if (pid > 0) {
      if (pid == worker) *status = st;
      continue;
    }
    if (pid < 0 && errno == EINTR) continue;
    return !(pid < 0 && errno == ECHILD);
  }
}

// This process's children, living or not yet reaped: the kernel's list when it keeps one (one
// read, so a fork is seldom quicker), else a look at every process in /proc.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  const pid_t self = getpid();
  if (FILE* f = std::fopen(("/proc/self/task/" + std::to_string(self) + "/children").c_str(), "re")) {
    long pid = 0;
    while (std::fscanf(f, "%ld", &pid) == 1) children.push_back(static_cast<pid_t>(pid));
    std::fclose(f);
    return children;
  }
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    FILE* f = std::fopen(("/proc/" + std::string(e->d_name) + "/stat").c_str(), "re");
    if (!f) continue;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "pid (name) state ppid ...": the name may hold anything, so look after its last ')'.
    const char* close = std::strrchr(line, ')');
    char state = 0;
    long ppid = 0;
    if (close && std::sscanf(close + 1, " %c %ld", &state, &ppid) == 2 && ppid == self)
      children.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return children;
}

// Kills and reaps everything below this process. As a subreaper it inherits each orphan, so
// killing its children until it has none leaves no descendant. Only its own children are
// signalled (their numbers cannot be reused before it reaps them), with the whole group of
// any that leads one, which reaches a fork in progress as well.
void EndEverythingBelow(pid_t worker, std::optional<int>* status, int wake) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(machineno::kEndProcessesMs);
  while (ReapEnded(worker, status)) {
    for (pid_t child : Children()) {
      if (getpgid(child) == child) killpg(child, SIGKILL);
      kill(child, SIGKILL);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{wake, POLLIN, 0};
    // A short look again as well: an orphan handed over meanwhile sends no SIGCHLD to us.
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 10))) > 0) Drain(wake);
  }
}

// The child's share of the address space: what it has mapped now plus the library's budget.
void LimitAddressSpace() {
  unsigned long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlim_t limit = mapped + kLibraryAddressSpace;
  // The hard limit too, so the library cannot lift it.
  const rlimit r{limit, limit};
  if (setrlimit(RLIMIT_AS, &r) != 0)
    std::fprintf(stderr, "funsetup-areacode: no address-space limit: %s\n", std::strerror(errno));
}

[[noreturn]] void RunWorker(pid_t guard, int answerWrite, const std::vector<int>& guardsOwn,
                            const std::function<int()>& work) {
  signal(SIGCHLD, SIG_DFL);
  // Should the helper be killed outright, the library's process goes with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != guard) _exit(1);
  setpgid(0, 0);
  dup2(answerWrite, machineno::kResultFd);
  fcntl(machineno::kResultFd, F_SETFD, FD_CLOEXEC);
  close(answerWrite);
  for (int fd : guardsOwn) close(fd);
  LimitAddressSpace();
  std::exit(work());
}

// Passes the child's answer on whole; stops when the caller's reader has gone.
void Relay(int answerFd, const std::string& answer) {
  size_t done = 0;
  while (done < answer.size()) {
    ssize_t n = write(answerFd, answer.data() + done, answer.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{answerFd, POLLOUT, 0};
      if (poll(&p, 1, -1) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
    }
    return;
  }
}

// Reads what the child has written so far; false at end of file.
bool ReadSome(int fd, std::string* answer) {
  for (;;) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      if (answer->size() < machineno::kMaxAnswerBytes) answer->append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return !(n == 0 || errno != EAGAIN);
  }
}

}  // namespace

std::optional<int> RunGuarded(int answerFd, const std::function<int()>& work, std::string* why) {
  std::optional<int> status;
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    std::fprintf(stderr, "funsetup-areacode: not a subreaper, daemons may outlive it: %s\n", std::strerror(errno));
  int wake[2], answer[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(answer, O_CLOEXEC) != 0)
    return *why = std::string("no pipe: ") + std::strerror(errno), status;
  fcntl(answer[0], F_SETFL, O_NONBLOCK);
  g_childEnded = wake[1];
  struct sigaction sa {};
  sa.sa_handler = OnChildEnded;
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCHLD, &sa, nullptr);

  std::fflush(nullptr);
  const pid_t guard = getpid();
  const pid_t worker = fork();
  if (worker == 0) RunWorker(guard, answer[1], {wake[0], wake[1], answer[0]}, work);
  const int forkError = errno;
  close(answer[1]);
  if (worker < 0) return *why = std::string("no process: ") + std::strerror(forkError), status;
  setpgid(worker, worker);

  std::string received;
  bool reading = true, gaveUp = false;
  while (!status && !gaveUp) {
    // The caller's end shows POLLERR once its reader has closed it.
    pollfd p[3] = {{wake[0], POLLIN, 0}, {reading ? answer[0] : -1, POLLIN, 0}, {answerFd, 0, 0}};
    if (poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents) Drain(wake[0]);
    if (p[1].revents) reading = ReadSome(answer[0], &received);
    if (p[2].revents & (POLLERR | POLLHUP | POLLNVAL)) gaveUp = true;
    ReapEnded(worker, &status);
  }
  EndEverythingBelow(worker, &status, wake[0]);
  if (reading) ReadSome(answer[0], &received);
  if (!gaveUp) Relay(answerFd, received);
  return status;
}

void EndLike(int status) {
  if (WIFEXITED(status)) std::exit(WEXITSTATUS(status));
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
  // The library's process has left its own core already, if any.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace helper
