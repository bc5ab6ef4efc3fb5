// Pointer input: a mouse or one finger, queued like keys and delivered as WM_LBUTTONDOWN,
// WM_MOUSEMOVE and WM_LBUTTONUP; the capture; the window under a point.
#pragma once

#include "platform/win/messages.h"

constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;

// The pointer at screen point (x, y), as the touch driver reports it. Queued; when the loop takes
// it, it goes to the window that has the capture, else to the one under the point then
// (WindowFromPoint), with the point in that window's coordinates. Dropped when it is for a window
// that takes no input: nothing there, disabled, or behind a modal dialog. A press while the capture
// is held means the release got lost: the capture ends first.
void mouse_event(DWORD flags, int x, int y, DWORD data, DWORD extraInfo);

// The window a press at screen point (x, y) lands on: the innermost visible, enabled push button or
// check box of nonzero size in the topmost visible top-level window under the point, else that
// top-level window itself (statics and edits let presses through); 0 when no window is there or
// the one there takes no input (disabled itself or by a modal dialog in front of it).
HWND WindowFromPoint(int x, int y);
// The screen point of a window's own (0, 0).
void ClientToScreen(HWND hwnd, int* x, int* y);

// While a control is pressed, every pointer message goes to it, wherever the pointer is.
// Ending the capture sends WM_CAPTURECHANGED to the window that had it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
