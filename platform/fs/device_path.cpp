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

}  // namespace fs
