// What the helper's confinement needs from the machine, so tests check it only where it is there:
// an emulator such as qemu-user accepts RLIMIT_AS and applies nothing, and refuses
// PR_SET_CHILD_SUBREAPER.
#pragma once

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Whether an address-space limit is kept: reading it back shows one that was not.
inline bool AddressSpaceLimitHolds() {
  rlimit saved{};
  if (getrlimit(RLIMIT_AS, &saved) != 0) return false;
  const rlim_t probe = saved.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 46 : saved.rlim_cur - 4096;
  rlimit lower = saved;
  lower.rlim_cur = probe;
  rlimit seen{};
  const bool holds = setrlimit(RLIMIT_AS, &lower) == 0 && getrlimit(RLIMIT_AS, &seen) == 0 && seen.rlim_cur == probe;
  setrlimit(RLIMIT_AS, &saved);
  return holds;
}

// Whether a process may become a child subreaper; asked in a child, which then ends.
inline bool ChildSubreaperHolds() {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
