// The AreaCode library stand-in: it takes the machine number and keeps it on
// the device, in <device root>/NandFlash/AreaCode/MachineNo.txt.
#pragma once

namespace areacode {
// The host process names its device root in this environment variable before
// loading the library; this header is the one place that spells it.
inline constexpr char kRootEnv[] = "FUNSETUP_DEVICE_ROOT";
// Below the device root.
inline constexpr char kFolder[] = "NandFlash/AreaCode";
inline constexpr char kFile[] = "MachineNo.txt";
}  // namespace areacode

extern "C" {
// The library's one export, written once: the library declares it through this type and
// the keypad calls it through SetAreaCodeProc.
// text: 1 to 8 characters of 0-9 and A-Z, NUL-terminated; length: its byte
// count without the NUL. Nonzero once the number is durably stored; 0 for bad
// input or a failed write (the stored number is then unchanged).
using SetAreaCodeFunc = int(const char* text, int length);
SetAreaCodeFunc SetAreaCode;
}
using SetAreaCodeProc = SetAreaCodeFunc*;
// The name the export is looked up by.
inline constexpr char16_t kSetAreaCodeExport[] = u"SetAreaCode";
