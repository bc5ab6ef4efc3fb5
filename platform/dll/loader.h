// The host's dynamic loader behind a narrow seam, so a test can see which
// files are opened. The default is dlopen on the absolute path.
#pragma once

#include <string>

namespace dll {

class ILoader {
 public:
  virtual ~ILoader() = default;
  // Asked before Open; false with the reason refuses the file as if it were missing.
  virtual bool MayOpen(const std::string& path, std::string* why) {
    (void)path;
    (void)why;
    return true;
  }
  // path is always absolute. Returns null on failure.
  virtual void* Open(const std::string& path) = 0;
  // Only a symbol defined by that library itself.
  virtual void* Symbol(void* lib, const std::string& name) = 0;
  virtual void Close(void* lib) = 0;
};

ILoader& HostLoader();
// nullptr restores the host loader. Libraries still open stay with the loader
// that opened them, so swap only while none are loaded.
void SetLoader(ILoader* loader);

}  // namespace dll
