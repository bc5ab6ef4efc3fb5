// What both sets of host file calls share: the kernel's convention for results
// and the kind of a node from its mode.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include "platform/fs/sys_calls.h"

namespace fs {

// A negative errno on failure.
inline int Result(int r) { return r < 0 ? -errno : r; }
inline ssize_t Result(ssize_t r) { return r < 0 ? -errno : r; }

inline NodeKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return NodeKind::File;
  if (S_ISDIR(mode)) return NodeKind::Folder;
  if (S_ISLNK(mode)) return NodeKind::Link;
  return NodeKind::Other;
}

}  // namespace fs
