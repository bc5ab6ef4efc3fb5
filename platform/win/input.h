// Keyboard input: virtual keys, the key state, the focus window and characters.
#pragma once

#include "platform/win/messages.h"

// Virtual keys; letters and digits are their own upper-case ASCII codes ('A', '7').
constexpr BYTE VK_BACK = 0x08;
constexpr BYTE VK_TAB = 0x09;
constexpr BYTE VK_RETURN = 0x0D;
constexpr BYTE VK_SHIFT = 0x10;
constexpr BYTE VK_ESCAPE = 0x1B;
constexpr BYTE VK_SPACE = 0x20;
constexpr BYTE VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69

constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
// WM_KEYDOWN's lParam: set when the key was already down (an auto-repeat).
constexpr LPARAM kKeyWasDown = 1 << 30;

// A key pressed or released, as the keyboard driver reports it: queues WM_KEYDOWN or WM_KEYUP for
// the focus window of the window in front as it is when the loop takes the message (that window
// itself when nothing in it has the focus); dropped then when no window of this process is shown.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, DWORD extraInfo);
// Negative while the key is down: GetKeyState as of the key message last taken from the queue,
// GetAsyncKeyState as of the last keybd_event.
short GetKeyState(int vk);
short GetAsyncKeyState(int vk);
// WM_KEYDOWN of a key that types a character becomes a WM_CHAR for the same window, taken from
// the queue before any later message.
BOOL TranslateMessage(const MSG* msg);

// The focus belongs to a top-level window: each remembers its own control, and GetFocus answers
// for the window in front. SetFocus sends WM_KILLFOCUS and WM_SETFOCUS and returns the old focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
