// The stacking of this process's top-level windows, decided in one place.
#pragma once

#include <vector>

#include "platform/base/wintypes.h"

// Bottom first: windows that are not topmost, then the topmost ones, each band in the order
// the windows were created or raised; an owned window is always above its owner.
// Painting, hit-testing and the active window all follow this order.
std::vector<HWND> GetTopLevelWindows();
// The visible top-level window of this process that is in front, 0 when none.
HWND GetActiveWindow();
// Topmost by SetWindowPos(HWND_TOPMOST), or owned by a topmost window.
BOOL IsTopmost(HWND hwnd);
HWND GetOwner(HWND hwnd);
