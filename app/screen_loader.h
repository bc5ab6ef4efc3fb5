// The program's screen module, loaded from the program's own folder on first use.
#pragma once

#include <string>

#include "platform/screen/screen_module.h"

namespace app {

// The module's calls; nullptr and a one-line reason when it is missing, cannot be loaded, or
// belongs to another build. Loaded once, kept until the process ends.
const screen::ModuleCalls* LoadScreen(std::string* why);
// The calls when the module was loaded, else nullptr; loads nothing.
const screen::ModuleCalls* LoadedScreen();

}  // namespace app
