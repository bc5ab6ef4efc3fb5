// The messages and items the MCU transfer window speaks with the setup dialog.
#pragma once

#include "platform/base/wintypes.h"

namespace mcu {

inline constexpr UINT MSG_MCUSET = 0x9780;
inline constexpr UINT MSG_MCUSETRETURN = 0x9781;
inline constexpr UINT MSG_SETUP_STARTED = 0x9775;
inline constexpr UINT MSG_RDS_CHANGED = 0x9524;

inline constexpr LPARAM MCU_QUERY = 255;
inline constexpr int kItemCount = 6;  // 0 tuner ... 5 control-vol

inline constexpr char16_t kTransferWindowName[] = u"DVDTransferMSGWND";
inline constexpr char16_t kDialogWindowName[] = u"FunSetup";

}  // namespace mcu
