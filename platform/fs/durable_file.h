// Small files that must survive a power cut: the new content goes to a
// temporary file beside the target, is flushed, and is renamed over the
// target, and then the folder is flushed. At every instant the target holds
// either its old content or the new one, never a mixture or nothing.
#pragma once

#include "platform/fs/failure.h"
#include "platform/fs/sys_calls.h"

#include <cstddef>
#include <optional>
#include <string>

namespace fs {

// The temporary name used while replacing hostPath.
std::string TempPathFor(const std::string& hostPath);
std::string ParentFolder(const std::string& hostPath);

// A symlink or folder at hostPath is replaced by the rename, never written
// through; a folder makes the call fail. On failure, *failure (when given)
// names the call that failed.
bool WriteFileDurably(const std::string& hostPath, const void* data, size_t n);
bool WriteFileDurably(ISysCalls& sys, const std::string& hostPath, const void* data, size_t n,
                      Failure* failure = nullptr);

// Whole-file copy with the same guarantee for the destination. The source must
// be a regular file (symlinks are not followed).
bool CopyFileDurably(ISysCalls& sys, const std::string& from, const std::string& to, Failure* failure = nullptr);

// Renames a file over `to` (a file or link there is replaced, a folder is not)
// and flushes the folders whose names changed. The source must not be a folder.
bool MoveFileDurably(ISysCalls& sys, const std::string& from, const std::string& to, Failure* failure = nullptr);

// A file the user names for output (an export, a screenshot). Nothing or a
// regular file there (or a link to one) is replaced as by WriteFileDurably. A
// character device or FIFO (a terminal, /dev/null, a pipe with a reader) is
// written in place, never replaced; anything else is refused and left as it is
// (a folder with EISDIR, a socket or block device with ENOTSUP).
// Uses the host's calls: the path is the user's, not beneath a device root.
bool WriteOutputFile(const std::string& path, const void* data, size_t n, Failure* failure);

// Reads up to n bytes of a regular file, not following symlinks. Returns the
// count read, or nothing when the file cannot be opened or a read fails.
std::optional<size_t> ReadFileUpTo(ISysCalls& sys, const std::string& hostPath, void* buf, size_t n);

}  // namespace fs
