// Whether this machine keeps an address-space limit at all: an emulator such as qemu-user
// accepts RLIMIT_AS and applies nothing, and reading it back shows that.
#pragma once

#include <sys/resource.h>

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
