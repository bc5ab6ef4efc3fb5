/*
 * Starts child programs, collects their exit codes and reads their figures from /proc. A Child
 * that Spawn started goes to Reap or Stop, once: both wait for the process and close the pipe that
 * Spawn may have opened. Figures are read by pid, so they must be taken before that.
 */
#include "bench/peer-qt/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace probe {

Child Spawn(char** argv, bool capture) {
  int fds[2] = {-1, -1};
  Child c;
  if (capture && pipe2(fds, O_CLOEXEC) != 0) return c;
  c.pid = fork();
  if (c.pid < 0) {
    if (capture) {
      close(fds[0]);
      close(fds[1]);
    }
    return c;
  }
  if (c.pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(capture ? fds[1] : null, 1);
    dup2(capture ? fds[1] : null, 2);
    execvp(argv[0], argv);
    // Reached only when execvp failed; _exit keeps the child from running the parent's exit
    // handlers.
    _exit(127);
  }
  if (capture) {
    // While the parent holds a write end too, a reader of c.out never sees end of file.
    close(fds[1]);
    c.out = fds[0];
  }
  return c;
}

int Reap(const Child& c, rusage* usage) {
  int status = 0;
  wait4(c.pid, &status, 0, usage);
  if (c.out >= 0) close(c.out);
  // A child ended by SIGKILL (9) gives 128 + 9 = 137, as in a shell.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Stop(const Child& c) {
  kill(c.pid, SIGTERM);
  rusage u{};
  Reap(c, &u);
}

long StatusKb(pid_t pid, const char* key, const std::string& file) {
  std::ifstream in(file.empty() ? "/proc/" + std::to_string(pid) + "/status" : file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

CpuUse ProcessCpu(pid_t pid) {
  CpuUse use;
  const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(taskDir.c_str());
  for (dirent* e = dir ? readdir(dir) : nullptr; e; e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream sched(taskDir + "/" + e->d_name + "/schedstat");
    double ns = 0;
    if (sched >> ns) use.ns += ns;
    use.switches += StatusKb(pid, "voluntary_ctxt_switches:", taskDir + "/" + e->d_name + "/status");
    use.switches += StatusKb(pid, "nonvoluntary_ctxt_switches:", taskDir + "/" + e->d_name + "/status");
  }
  if (dir) closedir(dir);
  return use;
}

}  // namespace probe
