// Repeats a system call that a signal interrupted.
#pragma once

#include <cerrno>

namespace fs {

template <class Call>
auto RetryEintr(Call call) {
  auto r = call();
  while (r == -EINTR) r = call();
  return r;
}

}  // namespace fs
