// Record bytes that have a meaning. 1 is on, 0 is off.
#pragma once

#include "platform/base/wintypes.h"

constexpr UINT OPT_NAVI = 13;
constexpr UINT OPT_BLUETOOTH = 15;
constexpr UINT OPT_DVD = 24;
constexpr UINT OPT_TV_CMMB_SOFT = 26;
constexpr UINT OPT_SD = 33;
constexpr UINT OPT_USB = 34;
constexpr UINT OPT_IPOD = 35;
constexpr UINT OPT_CDC = 36;
constexpr UINT OPT_TV_DVB = 37;
constexpr UINT OPT_RADIO = 38;
// Cleared by the store after every load, so every save writes 0 there.
constexpr UINT OPT_BYTE40 = 40;
constexpr UINT OPT_WHEEL_LEARN = 41;
constexpr UINT OPT_AMPLIFIER = 42;
constexpr UINT OPT_SPEED_CAMERA = 44;
constexpr UINT OPT_TV_ANALOG = 49;
constexpr UINT OPT_TYRE_PRESSURE = 50;
constexpr UINT OPT_RADIO_REGION = 51;
constexpr UINT OPT_TV_CMMB_HARD = 52;
constexpr UINT OPT_RDS = 62;
constexpr UINT OPT_REVERSE_LINES = 63;
constexpr UINT OPT_MA6_TIME = 64;
constexpr UINT OPT_MA3_TIME = 65;
// 1 means the backlight stays dark at Power Off.
constexpr UINT OPT_POWEROFF_DARK = 66;
constexpr UINT OPT_KEY_LIGHT = 67;
