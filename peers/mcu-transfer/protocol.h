// The messages and items the MCU transfer window speaks with the setup dialog.
#pragma once

#include "mcu/mcu_protocol.h"

namespace mcu {

using ::MCU_QUERY;
using ::MSG_MCUSET;
using ::MSG_MCUSETRETURN;
using ::MSG_RDS_CHANGED;
using ::MSG_SETUP_STARTED;

inline constexpr int kItemCount = 6;  // 0 tuner ... 5 control-vol

inline constexpr const char16_t* kTransferWindowName = MCU_WINDOW_NAME;
inline constexpr const char16_t* kDialogWindowName = SETUP_WINDOW_TITLE;

}  // namespace mcu
