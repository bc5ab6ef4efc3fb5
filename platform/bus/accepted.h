// Which messages other processes may deliver to this process's windows. The program installs its
// list at start (bus::AcceptFromOutside); until then nothing from outside is let in.
#pragma once

#include "platform/base/wintypes.h"

namespace bus {

bool IsAcceptedFromOutside(UINT message);

}  // namespace bus
