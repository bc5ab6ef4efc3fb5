// The real funsetup program run as a child process, on a temporary device root,
// with no bus and (unless given one) no display. Killed if still running at the end.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ProgramRun {
 public:
  ProgramRun() {
    char tmpl[] = "/tmp/funsetup-run-XXXXXX";
    dir_ = mkdtemp(tmpl);
    root_ = dir_ + "/device";
  }
  ~ProgramRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Starts FUNSETUP_BIN --root <root> with args; its stderr goes to a file.
  bool Start(const std::vector<std::string>& extra, const std::string& display = "") {
    std::vector<std::string> args{FUNSETUP_BIN, "--root", root_};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      if (display.empty()) unsetenv("DISPLAY");
      else setenv("DISPLAY", display.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      FILE* f = freopen((dir_ + "/stderr").c_str(), "w", stderr);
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
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  std::string Stderr() const {
    std::ifstream f(dir_ + "/stderr");
    return {std::istreambuf_iterator<char>(f), {}};
  }

  pid_t Pid() const { return pid_; }
  const std::string& Dir() const { return dir_; }
  const std::string& Root() const { return root_; }

 private:
  std::string dir_, root_;
  pid_t pid_ = -1;
};
