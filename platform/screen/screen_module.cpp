/*
 * Exports one static table of the screen's entry points under an unmangled name, so a symbol
 * lookup can find it.
 */
#include "platform/screen/screen_module.h"

#include "platform/base/version.h"

extern "C" __attribute__((visibility("default"))) const screen::ModuleCalls* funsetup_screen_module() {
  static const screen::ModuleCalls calls{screen::kModuleAbi, kProgramVersion, &screen::Open,
                                         &screen::UnreachableDisplays, &screen::Close};
  return &calls;
}
