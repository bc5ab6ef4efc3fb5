// Rectangles, placement, screen metrics and dialog units.
#pragma once

#include "platform/base/wintypes.h"

struct DialogTemplate;

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  bool operator==(const RECT&) const = default;
};

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;  // (HWND)-1

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL CenterWindow(HWND hwnd);
// Rectangle relative to the parent's client area (the screen for top-level windows).
RECT GetWindowRect(HWND hwnd);

int GetSystemMetrics(int index);
void SetScreenSize(int width, int height);

// Dialog base units of a template font: pixels = units * base / 4 (x) or / 8 (y).
struct DialogBaseUnits {
  int x, y;
};
DialogBaseUnits GetDialogBaseUnits(const char16_t* face, int pointSize);
RECT DialogUnitsToPixels(const DialogTemplate& tmpl, int x, int y, int cx, int cy);
