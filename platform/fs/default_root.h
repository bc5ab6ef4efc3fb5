// The device root every program of the unit uses when none is given: one place,
// so the dialog, the stand-in and the tools always meet on the same files.
#pragma once

#include <string>

namespace fs {

// $XDG_STATE_HOME/funsetup/device, or ~/.local/state/funsetup/device. Empty
// when neither XDG_STATE_HOME nor HOME is an absolute path: a shared folder in
// its place (/tmp, say) could be prepared by any local user.
std::string DefaultDeviceRoot();

// The folder that holds it: the program's state folder; empty as above.
std::string StateFolder();

// For help texts: the default root, or why there is none.
std::string DefaultDeviceRootShown();

// The line a program prints, after its name, when it needs the default root and
// has none; it then exits 2.
std::string NoDefaultRootReason();

}  // namespace fs
