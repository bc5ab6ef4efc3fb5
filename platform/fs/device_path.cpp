#include "platform/fs/device_path.h"

#include "platform/base/utf.h"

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
  std::string rest;
  if (root == "/") {
    if (hostPath.empty() || hostPath[0] != '/') return utf::FromUtf8(hostPath);
    rest = hostPath;
  } else if (hostPath == root) {
    rest = "/";
  } else if (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 &&
             hostPath[root.size()] == '/') {
    rest = hostPath.substr(root.size());
  } else {
    return utf::FromUtf8(hostPath);
  }
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  return utf::FromUtf8(rest);
}

}  // namespace fs
