// The window messages exchanged between the dialog, the MCU transfer process and the unit's other
// top-level windows, with their item codes and the encoder word's bits. One owner for the dialog, the
// stand-in, their tests and the benchmarks.
#pragma once

#include "platform/base/wintypes.h"

constexpr UINT MSG_MCUSET = 0x9780;
constexpr UINT MSG_MCUSETRETURN = 0x9781;
constexpr UINT MSG_SETUP_STARTED = 0x9775;
constexpr UINT MSG_RDS_CHANGED = 0x9524;

constexpr WPARAM MCU_ITEM_TUNER = 0;
constexpr WPARAM MCU_ITEM_PANEL_KEYS = 1;
constexpr WPARAM MCU_ITEM_FM_SENS = 2;
constexpr WPARAM MCU_ITEM_AM_SENS = 3;
constexpr WPARAM MCU_ITEM_REAR = 4;
constexpr WPARAM MCU_ITEM_CONTROL_VOL = 5;
constexpr LPARAM MCU_QUERY = 255;

constexpr LPARAM BMQ_ENCODER_MASK = 0x03;
constexpr LPARAM BMQ_LINES_DIFFER = 0x04;
constexpr LPARAM BMQ_NAVI_KEY = 0x08;
constexpr LPARAM BMQ_MULTI_ANGLE = 0x40;

// Broadcast parameters the unit's programs recognise the dialog's notices by.
constexpr WPARAM SETUP_STARTED_WPARAM = 3;
constexpr LPARAM SETUP_STARTED_LPARAM = 6666;
constexpr LPARAM RDS_CHANGED_LPARAM = 8888;

constexpr const char16_t* MCU_WINDOW_NAME = u"DVDTransferMSGWND";
constexpr const char16_t* SETUP_WINDOW_TITLE = u"FunSetup";

namespace mcu {

// Items MCU_ITEM_TUNER (0) to MCU_ITEM_CONTROL_VOL (5).
inline constexpr int kItemCount = static_cast<int>(MCU_ITEM_CONTROL_VOL) + 1;

// What the unit's other processes may deliver to the dialog and to the MCU transfer window; each
// program hands this to bus::AcceptFromOutside at start. Anything else from outside (WM_COMMAND,
// BM_SETCHECK, WM_SETTEXT, ...) would let any program on the bus click our controls.
inline constexpr UINT kMessagesFromOutside[] = {MSG_SETUP_STARTED, MSG_RDS_CHANGED, MSG_MCUSET, MSG_MCUSETRETURN};

// The protocol's messages by name, for the tools that show the traffic.
struct MessageName {
  UINT message;
  const char* name;
};
inline constexpr MessageName kMessageNames[] = {
    {MSG_MCUSET, "MSG_MCUSET"},
    {MSG_MCUSETRETURN, "MSG_MCUSETRETURN"},
    {MSG_SETUP_STARTED, "MSG_SETUP_STARTED"},
    {MSG_RDS_CHANGED, "MSG_RDS_CHANGED"},
};

// The bus name the MCU transfer process holds (bus::ClaimReservedName), so that the dialog trusts
// the MCU_WINDOW_NAME window of its holder only; the unit's bus policy lets only the unit's user own it.
inline constexpr char kMcuReservedBusName[] = "org.funsetup.McuTransfer";

}  // namespace mcu
