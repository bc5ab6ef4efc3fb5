// The host's file calls, kept beneath the device root: every folder between the
// root and the name is opened without following a symlink, so a link planted
// inside the root (say ROOT/NandFlash -> /etc) can never carry a read or a
// write outside it. The root itself is the operator's choice and may be a link.
//
// A symlinked folder on the way fails the call with ELOOP and is reported once
// on the debug channel. A path that is not under the root fails with EXDEV.
// The last name is handled as the plain calls would handle it: open, rename and
// unlink never follow it (the callers pass O_NOFOLLOW).
#pragma once

#include "platform/fs/sys_calls.h"

namespace fs {

// The calls above, on the root SetDeviceRoot last chose.
ISysCalls& BeneathRootCalls();

// Notes on the debug channel, once per path for the whole run, that a symlink
// at hostPath was refused.
void ReportRefusedLink(const std::string& hostPath);

}  // namespace fs
