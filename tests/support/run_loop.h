// Runs this process's message loop until a condition holds or a time passes; a timer
// wakes the loop, so nothing spins while it waits.
#pragma once

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

#include "platform/win/win.h"

namespace screen_test {

// wake: a window of ours that gets a WM_NULL when the time is up, so GetMessageW returns.
inline bool RunLoopUntil(HWND wake, const std::function<bool()>& done, int ms) {
  int tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  itimerspec its{};
  its.it_value.tv_sec = ms / 1000;
  its.it_value.tv_nsec = (ms % 1000) * 1000000L;
  timerfd_settime(tfd, 0, &its, nullptr);
  bool timedOut = false;
  AddWaitSource(tfd, [&] {
    std::uint64_t n = 0;
    if (read(tfd, &n, sizeof n) > 0) timedOut = true;
    PostMessageW(wake, WM_NULL, 0, 0);
  });
  MSG m;
  while (!done() && !timedOut && GetMessageW(&m)) DispatchMessageW(&m);
  RemoveWaitSource(tfd);
  close(tfd);
  return done();
}

}  // namespace screen_test
