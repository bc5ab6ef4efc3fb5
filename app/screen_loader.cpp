#include "app/screen_loader.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/base/version.h"
#include "platform/dll/dll.h"

namespace app {

namespace {

const screen::ModuleCalls* g_calls = nullptr;

}  // namespace

const screen::ModuleCalls* LoadScreen(std::string* why) {
  if (g_calls) return g_calls;
  // Only ever the file beside the program: nothing in the environment or on the command line
  // chooses the code that draws the screen.
  const std::string folder = dll::ProgramFolder();
  if (folder.empty()) {
    *why = "cannot find the program's own folder";
    return nullptr;
  }
  const std::string path = folder + "/" + screen::kModuleFile;
  // Lazy: RTLD_NOW would also bind every function of the libraries SDL brings in that are not
  // built for immediate binding (X11, wayland, fontconfig...), about a fifth of a screenshot's
  // start. The module is of this version and ABI (checked below), so its symbols are there.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* e = dlerror();
    *why = "cannot load the screen: " + std::string(e ? e : path);
    return nullptr;
  }
  using Entry = const screen::ModuleCalls* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, screen::kModuleEntry));
  const screen::ModuleCalls* calls = entry ? entry() : nullptr;
  if (!calls || calls->abi != screen::kModuleAbi || std::strcmp(calls->version, kProgramVersion) != 0) {
    *why = "cannot load the screen: " + path + " is not the screen of funsetup " + kProgramVersion;
    dlclose(handle);
    return nullptr;
  }
  g_calls = calls;
  return g_calls;
}

const screen::ModuleCalls* LoadedScreen() { return g_calls; }

}  // namespace app
