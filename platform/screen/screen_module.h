// The screen as the program loads it: SDL and the libraries it brings in come only with a run that
// shows or writes a screen, so a run without one starts without them.
#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace screen {

// Changed with ScreenOptions or this table; a module of another build is refused by it and by the
// version.
inline constexpr int kModuleAbi = 1;
inline constexpr char kModuleFile[] = "libfunsetup-screen.so";
inline constexpr char kModuleEntry[] = "funsetup_screen_module";

struct ModuleCalls {
  int abi;
  const char* version;
  bool (*open)(const ScreenOptions& options, std::string* why);
  std::string (*unreachableDisplays)();
  void (*close)();
};

}  // namespace screen

extern "C" const screen::ModuleCalls* funsetup_screen_module();
