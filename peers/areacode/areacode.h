// The AreaCode library stand-in: it takes the machine number and keeps it on
// the device, in <device root>/NandFlash/AreaCode/MachineNo.txt.
#pragma once

// The host process names its device root here before loading the library.
#define AREACODE_ROOT_ENV "FUNSETUP_DEVICE_ROOT"
#define AREACODE_FOLDER "NandFlash/AreaCode"
#define AREACODE_FILE "MachineNo.txt"

extern "C" {
// text: 1 to 8 characters of 0-9 and A-Z, NUL-terminated; length: its byte
// count without the NUL. Nonzero once the number is durably stored; 0 for bad
// input or a failed write (the stored number is then unchanged).
int SetAreaCode(const char* text, int length);
using SetAreaCodeProc = int (*)(const char*, int);
}
