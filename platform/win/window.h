// Window life, the window procedure and the state every window keeps.
// One user-interface thread per process; nothing here is thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/styles.h"

enum class WindowKind { Generic, Dialog, PushButton, CheckBox, Static, Edit };

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A window with no parent is top-level. The procedure, when set, sees every message;
// it passes what it does not handle to DefWindowProcW.
HWND CreateWindowExW(WindowKind kind, DWORD style, DWORD exStyle, const std::u16string& text, int x, int y,
                     int width, int height, HWND parent, int id, WNDPROC proc);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SetWindowProc(HWND hwnd, WNDPROC proc);

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
WindowKind GetWindowKind(HWND hwnd);
DWORD GetWindowStyle(HWND hwnd);
DWORD GetWindowExStyle(HWND hwnd);
// Process that owns a window: 0 for this process, else the owner's bus id.
DWORD GetWindowProcess(HWND hwnd);

BOOL SetWindowTextW(HWND hwnd, const std::u16string& text);
std::u16string GetWindowTextW(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);  // the window's own visible flag
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HFONT GetWindowFont(HWND hwnd);
HICON GetWindowIcon(HWND hwnd, WPARAM which);

// Children in creation (z-) order.
std::vector<HWND> GetChildWindows(HWND parent);

// Called after any change of a window's visible state (text, check, geometry, ...) that can be
// seen: nothing for a window that is hidden or under a hidden parent, nor for a set that changes
// nothing.
void SetChangeListener(std::function<void(HWND)> listener);

// The screen only reads windows while it paints (the painter's own sends included), so a change
// notice between these two calls is a programming error. Nested calls count.
void BeginScreenPaint();
void EndScreenPaint();
// What such a notice does. kAbort prints the window and the message being handled to stderr and
// aborts: the default of sanitizer builds, and what the test suites set. kReport, the program's
// default: one debug line "Paint: window %d changed while painting (message 0x%04X to window %d)",
// and the change is painted with the next frame.
enum class PaintChangePolicy { kReport, kAbort };
void SetPaintChangePolicy(PaintChangePolicy policy);

// Tests: forget every window, queue entry, font, wait source and hook of this process.
void ResetWindowSystem();
