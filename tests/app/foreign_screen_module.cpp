// A screen module the program must refuse: the entry is there, but its ABI or version is not this
// build's (FOREIGN_ABI, FOREIGN_VERSION). It draws nothing; its calls are never reached.
#include "platform/screen/screen_module.h"

extern "C" __attribute__((visibility("default"))) const screen::ModuleCalls* funsetup_screen_module() {
  static const screen::ModuleCalls calls{FOREIGN_ABI, FOREIGN_VERSION, nullptr, nullptr, nullptr};
  return &calls;
}
