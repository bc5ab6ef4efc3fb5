// The device root every program of the unit uses when none is given: one place,
// so the dialog, the stand-in and the tools always meet on the same files.
#pragma once

#include <string>

namespace fs {

// $XDG_STATE_HOME/funsetup/device, or ~/.local/state/funsetup/device
// (/tmp/.local/state/... without a usable HOME).
std::string DefaultDeviceRoot();

// The folder that holds it: the program's state folder.
std::string StateFolder();

}  // namespace fs
