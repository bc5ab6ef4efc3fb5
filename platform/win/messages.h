// Message numbers, notification codes and the queued message record.
#pragma once

#include "platform/base/wintypes.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
// Focus cues: a top-level window hides its focus mark until the keyboard is used in it.
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_QUERYUISTATE = 0x0129;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;  // the check, and BST_PUSHED while it is drawn pushed in
constexpr UINT BM_SETSTATE = 0x00F3;  // wParam TRUE: pushed in
constexpr UINT BM_CLICK = 0x00F5;  // the click message: a control clicks itself
// Pointer messages: lParam is the point in the receiving window's coordinates.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
// This platform's own notice, posted (at most one waiting) to every top-level window of the process
// when another process's top-level windows change: one created, destroyed or retitled, or a process
// gone from the bus. Lets a program look a window of another process up again.
constexpr UINT WM_REMOTEWINDOWSCHANGED = 0x03A0;
constexpr UINT WM_USER = 0x0400;
// A dialog's default push button: HIWORD DC_HASDEFID and LOWORD the control number, or 0.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT WM_APP = 0x8000;

constexpr WORD BN_CLICKED = 0;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WPARAM BST_PUSHED = 0x0004;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WORD UIS_SET = 1;
constexpr WORD UIS_CLEAR = 2;
constexpr WORD UISF_HIDEFOCUS = 0x1;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr HWND HWND_BROADCAST = 0xFFFFu;

constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// A pointer message's point; signed, as a captured pointer may be left of or above the window.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD>(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD>(l))); }

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD source = 0;  // 0: this process; otherwise the sending process's bus id
};
