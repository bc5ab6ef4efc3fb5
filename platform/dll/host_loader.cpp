#include <dlfcn.h>
#include <link.h>

#include "platform/dll/library_checks.h"
#include "platform/dll/loader.h"

namespace dll {
namespace {

class DlLoader final : public ILoader {
 public:
  bool MayOpen(const std::string& path, std::string* why) override { return CheckLibraryFile(path, why); }

  void* Open(const std::string& path) override {
    // RTLD_LOCAL: one library's symbols must not satisfy another's.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }

  void* Symbol(void* lib, const std::string& name) override {
    dlerror();
    void* sym = dlsym(lib, name.c_str());
    if (!sym) return nullptr;
    // dlsym also searches the library's dependencies; an export counts only
    // when this library defines it, as on the device.
    link_map* own = nullptr;
    link_map* definer = nullptr;
    Dl_info info{};
    if (dlinfo(lib, RTLD_DI_LINKMAP, &own) != 0 ||
        dladdr1(sym, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) == 0 ||
        own != definer) {
      return nullptr;
    }
    return sym;
  }

  void Close(void* lib) override { dlclose(lib); }
};

}  // namespace

ILoader& HostLoader() {
  static DlLoader loader;
  return loader;
}

}  // namespace dll
