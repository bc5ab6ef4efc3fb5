// What a program creates beneath a device root belongs to the root folder's
// owner when the program runs as root and that owner is another user: a tool
// run by hand as root must not leave files the unit's own user cannot replace.
// Header-only, so that the AreaCode stand-in, which links nothing of ours,
// follows the same rule. Best effort: a file system without owners (vfat)
// refuses the chown, and a file written with root's owner beats none at all,
// so callers go on when these answer false.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

// The owner to give, or false when new nodes keep their creator's.
inline bool RootOwner(const char* root, uid_t* uid, gid_t* gid) {
  if (::geteuid() != 0) return false;
  struct stat st {};
  if (::stat(root, &st) != 0 || st.st_uid == 0) return false;
  *uid = st.st_uid;
  *gid = st.st_gid;
  return true;
}

// For a file just created and open as fd. False only when a chown failed.
inline bool AdoptRootOwner(const char* root, int fd) {
  uid_t uid;
  gid_t gid;
  return !RootOwner(root, &uid, &gid) || ::fchown(fd, uid, gid) == 0;
}

// For a node just made as name in the folder dirFd (a folder, say).
inline bool AdoptRootOwnerAt(const char* root, int dirFd, const char* name) {
  uid_t uid;
  gid_t gid;
  return !RootOwner(root, &uid, &gid) || ::fchownat(dirFd, name, uid, gid, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace fs
