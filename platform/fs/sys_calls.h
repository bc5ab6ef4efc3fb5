// The few system file calls that durable writes are built from, behind one
// interface so that a test can put a fault-injecting or power-cutting file
// system underneath. Results follow the kernel's convention: a negative
// errno on failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace fs {

enum class NodeKind { File, Folder, Link, Other };

class ISysCalls {
 public:
  virtual ~ISysCalls() = default;

  // flags and mode as for open(2).
  virtual int Open(const std::string& path, int flags, unsigned mode) = 0;
  virtual ssize_t Read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t Write(int fd, const void* buf, size_t n) = 0;
  // Makes the file's data and size durable.
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Mkdir(const std::string& path) = 0;
  // Makes the names in a folder (creations, renames, removals) durable.
  virtual int SyncFolder(const std::string& path) = 0;
  // Does not follow a final symlink.
  virtual int Lstat(const std::string& path, NodeKind& kind) = 0;
  virtual int Fstat(int fd, NodeKind& kind) = 0;
};

// The host's own calls.
ISysCalls& SystemCalls();

}  // namespace fs
