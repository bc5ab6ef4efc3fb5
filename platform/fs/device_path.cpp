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

std::u16string DevicePath(const std::string& hostPath) {
  const std::string& root = Root();
  // Where the part under the root starts: at its leading slash, or at the end for the root itself.
  size_t start = std::string::npos;
  if (root == "/") {
    if (!hostPath.empty() && hostPath[0] == '/') start = 0;
  } else if (hostPath.compare(0, root.size(), root) == 0 &&
             (hostPath.size() == root.size() || hostPath[root.size()] == '/')) {
    start = root.size();
  }
  if (start == std::string::npos) return utf::FromUtf8(hostPath);
  std::u16string device = utf::FromUtf8(std::string_view(hostPath).substr(start));
  for (char16_t& c : device) {
    if (c == u'/') c = u'\\';
  }
  return device.empty() ? std::u16string(1, u'\\') : device;
}

}  // namespace fs
