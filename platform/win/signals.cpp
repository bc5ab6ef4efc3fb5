#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/win/queue.h"

int WatchStopSignals() {
  // A reader gone from stderr (or any pipe) must not end the program in the middle of its work:
  // the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // the terminal gone: end like any other stop
  // Blocked, they arrive only as a readable descriptor, so the loop ends between messages.
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return -1;
  AddWaitSource(fd, [fd] {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    PostQuitMessage(0);
  });
  return fd;
}

void UnwatchStopSignals(int fd) {
  if (fd < 0) return;
  RemoveWaitSource(fd);
  close(fd);
}
