#include "platform/fs/file_ops.h"

#include "platform/base/utf.h"
#include "platform/fs/beneath_root.h"
#include "platform/fs/device_path.h"
#include "platform/fs/durable_file.h"
#include "platform/fs/retry.h"

#include <string>

namespace fs {

DeviceFileOps::DeviceFileOps(ISysCalls& sys) : m_sys(sys) {}

bool DeviceFileOps::Exists(const CString& path) {
  NodeKind kind{};
  const std::string host = HostPath(path);
  if (RetryEintr([&] { return m_sys.Lstat(host, kind); }) != 0) return false;
  // A link would lead the next call out of the root; it counts as nothing there.
  if (kind == NodeKind::Link) {
    ReportRefusedLink(host);
    return false;
  }
  return true;
}

bool DeviceFileOps::CreateFolder(const CString& path) {
  const std::string host = HostPath(path);
  if (RetryEintr([&] { return m_sys.Mkdir(host); }) != 0) return false;
  // The new folder's name lives in its parent.
  return RetryEintr([&] { return m_sys.SyncFolder(ParentFolder(host)); }) == 0;
}

std::optional<size_t> DeviceFileOps::ReadUpTo(const CString& path, void* buf, size_t n) {
  return ReadFileUpTo(m_sys, HostPath(path), buf, n);
}

namespace {

// The caller knows the file by its device name.
bool Failed(Failure* failure) {
  if (failure) failure->path = utf::ToUtf8(DevicePath(failure->path));
  return false;
}

}  // namespace

bool DeviceFileOps::WriteWhole(const CString& path, const void* data, size_t n, Failure* failure) {
  return WriteFileDurably(m_sys, HostPath(path), data, n, failure) || Failed(failure);
}

bool DeviceFileOps::CopyReplace(const CString& from, const CString& to, Failure* failure) {
  return CopyFileDurably(m_sys, HostPath(from), HostPath(to), failure) || Failed(failure);
}

bool DeviceFileOps::MoveReplace(const CString& from, const CString& to, Failure* failure) {
  return MoveFileDurably(m_sys, HostPath(from), HostPath(to), failure) || Failed(failure);
}

IFileOps& DefaultFileOps() {
  static DeviceFileOps ops(BeneathRootCalls());
  return ops;
}

}  // namespace fs
