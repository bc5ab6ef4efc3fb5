// The measured program as a child: started by fork and exec, the same for either side, and what
// /proc tells about it while it runs.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

namespace probe {

struct Child {
  pid_t pid = -1;  // -1: could not be started
  int out = -1;    // its stdout and stderr, when asked for
};

// Output to /dev/null, or with `capture` to one pipe (Child::out).
Child Spawn(char** argv, bool capture);
// Waits for the end; the exit status, or 128 + the signal.
int Reap(const Child& c, rusage* usage);
// SIGTERM, then waits.
void Stop(const Child& c);

// A number from /proc/PID/status (or another file of that form); -1 when absent.
long StatusKb(pid_t pid, const char* key, const std::string& file = "");

// CPU time and context switches of every thread of a process (Qt reads X events on a thread of
// its own), in nanoseconds: the tick counts of /proc/PID/stat are too coarse for an idle program.
struct CpuUse {
  double ns = 0;
  long switches = 0;
};
CpuUse ProcessCpu(pid_t pid);

}  // namespace probe
