// Window styles and the built-in controls' own styles.
#pragma once

#include "platform/base/wintypes.h"

// Bit values combined into a window's style words. The low bits are reused by each kind of
// control: 0x0001 is BS_DEFPUSHBUTTON, SS_CENTER or ES_CENTER, so they mean something only
// together with the window's kind. WS_EX_ values belong to the separate extended style.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_GROUP = 0x00020000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;
constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000u;
constexpr DWORD DS_SETFONT = 0x0040u;

// Button types are numbers, not flags: 0x0003 also contains bit 0x0001, so mask with BS_TYPEMASK
// and compare.
constexpr DWORD BS_PUSHBUTTON = 0x0000u;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
constexpr DWORD BS_TYPEMASK = 0x000Fu;

constexpr DWORD SS_LEFT = 0x0000u;
constexpr DWORD SS_CENTER = 0x0001u;
constexpr DWORD SS_CENTERIMAGE = 0x0200u;

constexpr DWORD ES_CENTER = 0x0001u;
constexpr DWORD ES_MULTILINE = 0x0004u;
constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
constexpr DWORD ES_NOHIDESEL = 0x0100u;
constexpr DWORD ES_OEMCONVERT = 0x0400u;
constexpr DWORD ES_READONLY = 0x0800u;
constexpr DWORD ES_WANTRETURN = 0x1000u;
constexpr DWORD ES_NUMBER = 0x2000u;
