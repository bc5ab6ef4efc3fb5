// The file operations the settings store needs, on the unit's own paths.
// The store sees only this; tests hand it a recording or failing one.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/fs/failure.h"
#include "platform/fs/sys_calls.h"

#include <cstddef>
#include <optional>

namespace fs {

class IFileOps {
 public:
  virtual ~IFileOps() = default;

  // True for anything at the path but a symlink: a link inside the device
  // root counts as missing, whatever it points at.
  virtual bool Exists(const CString& path) = 0;
  // One level only: the parent must exist.
  virtual bool CreateFolder(const CString& path) = 0;
  // Count read, or nothing when the path is not a readable regular file or a
  // read fails part-way.
  virtual std::optional<size_t> ReadUpTo(const CString& path, void* buf, size_t n) = 0;
  // Replaces the whole file durably. On failure *failure (when given) names
  // the call that failed, on a device path, with the system's error.
  virtual bool WriteWhole(const CString& path, const void* data, size_t n, Failure* failure) = 0;
  // Copies the whole file over the destination durably. *failure as for WriteWhole.
  virtual bool CopyReplace(const CString& from, const CString& to, Failure* failure) = 0;
  // Renames a file or link over the destination, replacing what is there,
  // durably; a folder at either name is left alone. *failure as for WriteWhole.
  virtual bool MoveReplace(const CString& from, const CString& to, Failure* failure) = 0;
};

// Maps device paths into the device root and runs on the given calls.
class DeviceFileOps final : public IFileOps {
 public:
  explicit DeviceFileOps(ISysCalls& sys);

  bool Exists(const CString& path) override;
  bool CreateFolder(const CString& path) override;
  std::optional<size_t> ReadUpTo(const CString& path, void* buf, size_t n) override;
  bool WriteWhole(const CString& path, const void* data, size_t n, Failure* failure) override;
  bool CopyReplace(const CString& from, const CString& to, Failure* failure) override;
  bool MoveReplace(const CString& from, const CString& to, Failure* failure) override;

 private:
  ISysCalls& m_sys;
};

// DeviceFileOps over the host's calls, kept beneath the device root.
IFileOps& DefaultFileOps();

}  // namespace fs
