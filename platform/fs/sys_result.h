// What both sets of host file calls share: the kernel's convention for results,
// the kind of a node from its mode, and the calls on an open descriptor.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <unistd.h>

#include <cerrno>
#include <type_traits>

#include "platform/fs/sys_calls.h"

namespace fs {

// A negative errno on failure, in the type the call returned: int and ssize_t are one
// type on 32-bit ARM, so a pair of overloads would be one function defined twice there.
template <typename R>
  requires std::is_integral_v<R> && std::is_signed_v<R>
inline R Result(R r) {
  return r < 0 ? static_cast<R>(-errno) : r;
}

inline NodeKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return NodeKind::File;
  if (S_ISDIR(mode)) return NodeKind::Folder;
  if (S_ISLNK(mode)) return NodeKind::Link;
  return NodeKind::Other;
}

// The calls on a descriptor, which no path can lead astray; the path calls are the subclass's.
class HostDescriptorCalls : public ISysCalls {
 public:
  ssize_t Read(int fd, void* buf, size_t n) override { return Result(::read(fd, buf, n)); }
  ssize_t Write(int fd, const void* buf, size_t n) override { return Result(::write(fd, buf, n)); }
  int Fsync(int fd) override { return Result(::fsync(fd)); }
  int Close(int fd) override { return Result(::close(fd)); }
  int Fstat(int fd, NodeKind& kind) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -errno;
    kind = KindOf(st.st_mode);
    return 0;
  }
};

}  // namespace fs
