/*
 * Starts a dbus-daemon and test programs as child processes and ties their lifetimes to C++
 * objects. The daemon prints its address into a pipe; that address is then passed to Child::Start,
 * which puts it in the program's environment. Daemon address and program output are both read by
 * one line reader with a deadline. Each object owns its process and reaps it, so no zombies pile
 * up over a long test run.
 */
#include "tests/support/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace bustest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait for ever".
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads until a newline or the deadline; keeps what follows the line in *buffer.
std::string ReadLineFrom(int fd, std::string* buffer, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The buffer is searched before polling, since one read can bring several lines: after
    // "ready\nresult 7\n" the first call returns "ready" and the next returns "result 7" without
    // touching the pipe.
    if (auto nl = buffer->find('\n'); nl != std::string::npos) {
      std::string line = buffer->substr(0, nl);
      buffer->erase(0, nl + 1);
      return line;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, RemainingMs(deadline)) <= 0) return "";
    char chunk[256];
    ssize_t n = read(fd, chunk, sizeof chunk);
    // End of file or an error. As with a timeout, a partial line stays in the buffer.
    if (n <= 0) return "";
    buffer->append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

std::unique_ptr<PrivateBus> PrivateBus::StartAt(const std::string& socketPath, std::string* error) {
  // A socket file left in place would make the new daemon's bind fail.
  unlink(socketPath.c_str());  // left by a daemon that was killed
  auto bus = Start(error, "", "unix:path=" + socketPath);
  if (bus) bus->m_address = "unix:path=" + socketPath;
  return bus;
}

std::unique_ptr<PrivateBus> PrivateBus::Start(std::string* error, const std::string& configFile) {
  return Start(error, configFile, "");
}

std::unique_ptr<PrivateBus> PrivateBus::Start(std::string* error, const std::string& configFile,
                                              const std::string& listen) {
  const std::string config = configFile.empty() ? "--session" : "--config-file=" + configFile;
  const std::string address = "--address=" + listen;
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return nullptr;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 3);  // dup2 clears close-on-exec on the copy
    int null = open("/dev/null", O_WRONLY);  // its warnings (fd limits as non-root, ...) are noise here
    if (null >= 0) dup2(null, 2);
    // Without a listen address the option is left out altogether, so the configuration's own
    // address applies.
    if (listen.empty())
      execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile", "--print-address=3", nullptr);
    else
      execlp("dbus-daemon", "dbus-daemon", config.c_str(), address.c_str(), "--nofork", "--nopidfile",
             "--print-address=3", nullptr);
    // Reached only when exec failed. _exit avoids running the parent's exit handlers or flushing
    // its copied stdio buffers.
    _exit(127);
  }
  // With the parent's write end closed, a daemon that dies early gives end of file at once instead
  // of using up the 5 seconds.
  close(pipefd[1]);
  auto bus = std::unique_ptr<PrivateBus>(new PrivateBus);
  bus->m_pid = pid;
  std::string buffer;
  bus->m_address = ReadLineFrom(pipefd[0], &buffer, 5000);
  close(pipefd[0]);
  // A failed fork ends up here too. Returning destroys bus, which stops a daemon that started but
  // printed no address.
  if (pid < 0 || bus->m_address.empty()) {
    *error = "dbus-daemon did not start (is the dbus-daemon package installed?)";
    return nullptr;
  }
  return bus;
}

void PrivateBus::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  // Waits until the daemon is gone, so StartAt can reuse its path afterwards. Clearing m_pid then
  // makes a second Kill, such as the destructor's, do nothing.
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

PrivateBus::~PrivateBus() { Kill(); }

std::unique_ptr<Child> Child::Start(const std::vector<std::string>& argv, const std::string& busAddress) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return nullptr;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv must be non-empty and begin with a usable path.
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipefd[1]);
  if (pid < 0) {
    close(pipefd[0]);
    return nullptr;
  }
  auto c = std::unique_ptr<Child>(new Child);
  c->m_pid = pid;
  c->m_out = pipefd[0];
  return c;
}

Child::~Child() {
  // Running also reaps, so a child that has already ended is not signalled under a process id that
  // may have been reused.
  if (Running()) {
    kill(m_pid, SIGKILL);
    Wait(5000);
  }
  if (m_out >= 0) close(m_out);
}

std::string Child::ReadLine(int timeoutMs) { return ReadLineFrom(m_out, &m_buffer, timeoutMs); }

void Child::Signal(int sig) {
  if (Running()) kill(m_pid, sig);
}

bool Child::Running() {
  // A child can be reaped only once, so its status is kept and later calls answer from it.
  if (m_status >= 0) return false;
  int st = 0;
  pid_t r = waitpid(m_pid, &st, WNOHANG);
  if (r == m_pid) {
    // An exit status of 3 is stored as 3, an end by SIGKILL (9) as 137.
    m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return r == 0;
}

int Child::Wait(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Running()) {
    // Checked after Running, so a timeout of 0 still collects a child that has already ended.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return m_status;
}

}  // namespace bustest
