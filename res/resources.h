// The program's built-in resources: the two dialog templates and the application icon.
#pragma once

#include "platform/win/win.h"

constexpr int IDI_APP_ICON = 128;
constexpr int IDD_FUNSETUP_DIALOG = 102;
constexpr int IDD_MACHINENO_DIALOG = 129;

namespace res {

// Makes 102, 129 and icon 128 known to the window system; calling it again changes nothing.
void RegisterResources();

const DialogTemplate& SetupDialogTemplate();
const DialogTemplate& MachineNoDialogTemplate();
const IconGroup& AppIconGroup();

}  // namespace res
