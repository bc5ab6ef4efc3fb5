// The real funsetup program run as a child process, on a temporary device root,
// with no bus and (unless given one) no display. Killed if still running at the end.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

// Whether pred holds within limit, asked every 20 ms.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// CPU seconds a process has used so far, from /proc.
inline double CpuSecondsOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  std::istringstream in(s.substr(s.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15; ++i) {
    in >> field;
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class ProgramRun {
 public:
  ProgramRun() : m_temp("funsetup-run"), m_dir(m_temp.str()), m_root(m_dir + "/device") {}
  ~ProgramRun() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Another copy of the program to start instead of FUNSETUP_BIN.
  void SetProgram(std::string path) { m_program = std::move(path); }

  // Starts the program --root <root> with args; its stderr goes to a file.
  bool Start(const std::vector<std::string>& extra, const std::string& display = "") {
    std::vector<std::string> args{m_program, "--root", m_root};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      if (display.empty()) unsetenv("DISPLAY");
      else setenv("DISPLAY", display.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
      FILE* f = freopen((m_dir + "/stderr").c_str(), "w", stderr);
      (void)f;
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return true;
  }

  // The wait status, once the program has ended.
  int Wait() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }

  // The wait status once the program has ended by itself, or nothing if it still runs after limit.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      siginfo_t info{};
      // WNOWAIT leaves the child to Wait(), which reaps it.
      if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
        return Wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  // True once the program's stderr holds text, within limit.
  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit) const {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (Stderr().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // CPU seconds the program has used so far, from /proc.
  double CpuSeconds() const { return CpuSecondsOf(m_pid); }

  std::string Stderr() const {
    std::ifstream f(m_dir + "/stderr");
    return {std::istreambuf_iterator<char>(f), {}};
  }

  pid_t Pid() const { return m_pid; }
  const std::string& Dir() const { return m_dir; }
  const std::string& Root() const { return m_root; }

 private:
  TempDir m_temp;
  std::string m_dir, m_root;
  std::string m_program = FUNSETUP_BIN;
  pid_t m_pid = -1;
};
