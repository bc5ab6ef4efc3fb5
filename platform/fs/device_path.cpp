/*
 * Translates between device and host paths by string work alone, never touching the disk. Both
 * directions read one process-wide root, so a host path built before SetDeviceRoot changes it may
 * no longer be recognised as below the root.
 */
#include "platform/fs/device_path.h"

#include "platform/base/utf.h"

#include <string_view>

namespace fs {
namespace {

std::string& Root() {
  static std::string root = ".";
  return root;
}

}  // namespace

void SetDeviceRoot(const std::string& hostDir) {
  std::string dir = hostDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Root() = dir.empty() ? "." : dir;
}

const std::string& DeviceRoot() { return Root(); }

std::string HostPath(const std::u16string& devicePath) {
  std::string out = Root();
  std::u16string part;
  // Dot parts are dropped, not resolved: under root "/r", "\a\..\b" becomes "/r/a/b", not "/r/b".
  auto flush = [&] {
    if (!part.empty() && part != u"." && part != u"..") {
      std::string name = utf::ToUtf8(part);
      // A NUL would silently cut the host path short.
      for (char& c : name) {
        if (c == '\0') c = '_';
      }
      if (out.back() != '/') out += '/';
      out += name;
    }
    part.clear();
  };
  for (char16_t c : devicePath) {
    if (c == u'\\' || c == u'/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return out;
}

std::optional<std::string_view> BelowDeviceRoot(std::string_view hostPath) {
  const std::string& root = Root();
  // The one root that keeps its trailing slash; the separator test below would refuse "/x" here.
  if (root == "/") {
    if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
    return hostPath.substr(1);
  }
  if (!hostPath.starts_with(root)) return std::nullopt;
  if (hostPath.size() == root.size()) return std::string_view();
  // A shared prefix is not enough: with root "/r/dev", "/r/device" has 'i' here and is refused.
  if (hostPath[root.size()] != '/') return std::nullopt;
  return hostPath.substr(root.size() + 1);
}

std::u16string DevicePath(const std::string& hostPath) {
  const std::optional<std::string_view> rest = BelowDeviceRoot(hostPath);
  if (!rest) return utf::FromUtf8(hostPath);
  std::u16string device(1, u'\\');
  device += utf::FromUtf8(*rest);
  for (char16_t& c : device) {
    if (c == u'/') c = u'\\';
  }
  return device;
}

}  // namespace fs
