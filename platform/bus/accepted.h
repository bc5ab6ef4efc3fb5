// What another process may deliver to our windows: only the application messages
// of the MCU protocol. Input-like messages (WM_COMMAND, BM_*, WM_SETTEXT, ...) from
// outside would let any program on the bus click our controls, so they are dropped.
#pragma once

#include "platform/base/wintypes.h"

namespace bus {

struct AcceptedMessage {
  UINT message;
  const char* name;
};

inline constexpr AcceptedMessage kAcceptedFromOutside[] = {
    {0x9775, "MSG_SETUP_STARTED"},
    {0x9524, "MSG_RDS_CHANGED"},
    {0x9780, "MSG_MCUSET"},
    {0x9781, "MSG_MCUSETRETURN"},
};

bool IsAcceptedFromOutside(UINT message);

}  // namespace bus
