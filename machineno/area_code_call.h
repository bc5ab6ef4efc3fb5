// SetAreaCode of the outside AreaCode library, called in the helper program
// funsetup-areacode beside the running program, never in this process: a crash,
// an exit or a hang of the library costs only the helper. While it waits, the
// caller's screen stays alive (WaitWhileBlocked), and the wait is bounded.
#pragma once

#include <string>
#include <string_view>

#include "machineno/area_code_protocol.h"

namespace machineno {

// Long enough for a write to flash, short enough that a hung library is soon given up.
inline constexpr int kAreaCodeBoundMs = 3000;

struct AreaCodeOutcome {
  AreaCodeResult result = AreaCodeResult::kFailed;
  // Why the helper gave no answer (signal, exit status, no answer in time, not runnable),
  // one debug line ending in "\n"; empty when it answered.
  std::u16string why;
};

// number: the code-page bytes without the NUL; empty asks only whether the library loads.
// libDir: the library folder. The loader's own debug lines in the helper (a refused
// library) are passed on here with NKDbgPrintfW.
AreaCodeOutcome CallSetAreaCode(const std::string& libDir, std::string_view number);

// What the keypad shows for each result; null for kEmpty, which changes nothing.
const char16_t* AreaCodeResultText(AreaCodeResult result);

// For tests: another bound (0 restores kAreaCodeBoundMs) and another helper file
// ("" restores funsetup-areacode beside /proc/self/exe).
void SetAreaCodeBoundMs(int ms);
void SetAreaCodeHelper(const std::string& path);
std::string AreaCodeHelper();

}  // namespace machineno
