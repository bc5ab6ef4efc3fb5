// funsetup-ctl run to its end as a child, on a device root, with its output,
// error text and exit status; no bus, no display, stdin from /dev/null unless
// text is given.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct CtlResult {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// root empty: no --root at all (the default applies).
inline CtlResult RunCtl(const std::string& root, const std::vector<std::string>& extra,
                        const std::string& input = "") {
  TempDir io("ctl-io");
  const std::string outPath = io.str() + "/out", errPath = io.str() + "/err", inPath = io.str() + "/in";
  std::ofstream(inPath, std::ios::binary) << input;
  std::vector<std::string> args{FUNSETUP_CTL_BIN};
  if (!root.empty()) args.insert(args.end(), {"--root", root});
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", io.str().c_str(), 1);
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  CtlResult r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = test_support::ReadText(outPath);
  r.err = test_support::ReadText(errPath);
  return r;
}
