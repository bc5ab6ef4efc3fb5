// How a failed start of the keypad's helper reaches its caller, which depends on the host.
#pragma once

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace test_support {

// Whether posix_spawn tells its caller that the exec failed, as it does on a kernel of its own;
// asked once, by starting something that cannot run.
inline bool SpawnReportsExecErrors() {
  static const bool reports = [] {
    pid_t pid = 0;
    char path[] = "/dev/null";
    char* const argv[] = {path, nullptr};
    const int r = posix_spawn(&pid, path, nullptr, nullptr, argv, environ);
    if (r == 0) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return r != 0;
  }();
  return reports;
}

// posix_spawn reports an exec that fails ("cannot run PATH (Permission denied)"). Under
// qemu-user it runs the child as a plain fork, the failure cannot reach the caller, and the
// child ends with status 127 as a shell's would: the same failure, told another way. Only there.
inline bool HelperExecFailedInChild(const std::string& why) {
  return !SpawnReportsExecErrors() && why == "AreaCode.dll: funsetup-areacode ended with exit status 127\n";
}

}  // namespace test_support
