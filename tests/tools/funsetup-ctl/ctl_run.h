// A program run to its end as a child, with its output, error text and exit status; and
// funsetup-ctl so run on a device root with no bus and no display, stdin empty unless text is given.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

struct CtlResult {
  int status = -1;  // exit status; -1 when it did not exit normally, or was killed at the limit
  std::string out;
  std::string err;
  long ms = 0;  // from start to end
};

// argv run to its end with stdin from `input`, stdout and stderr kept; `environment` runs in the
// child before the program starts. Killed after limitMs, so a hang fails the test, not the run.
inline CtlResult RunCapturing(const std::vector<std::string>& argv, const std::function<void()>& environment,
                              const std::string& input = "", int limitMs = 20000) {
  TempDir io("ctl-io");
  const std::string outPath = io.str() + "/out", errPath = io.str() + "/err", inPath = io.str() + "/in";
  std::ofstream(inPath, std::ios::binary) << input;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    environment();
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CtlResult r;
  r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = test_support::ReadText(outPath);
  r.err = test_support::ReadText(errPath);
  return r;
}

// root empty: no --root at all (the default applies).
inline CtlResult RunCtl(const std::string& root, const std::vector<std::string>& extra,
                        const std::string& input = "") {
  std::vector<std::string> args{FUNSETUP_CTL_BIN};
  if (!root.empty()) args.insert(args.end(), {"--root", root});
  args.insert(args.end(), extra.begin(), extra.end());
  TempDir runtime("ctl-runtime");
  return RunCapturing(args, [&] {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
  }, input);
}
