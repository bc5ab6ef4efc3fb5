// Inside the screen: the shared font cache and the frame renderer, also used by the tests.
#pragma once

#include <SDL.h>

#include "platform/screen/font_cache.h"
#include "platform/win/win.h"

namespace screen {

FontCache& Fonts();
// A new RGB888 surface of the screen size (GetSystemMetrics) showing the windows now; the caller
// frees it. Null when out of memory.
SDL_Surface* RenderFrame(HWND pressed);
// The control the open screen shows pressed; 0 when closed.
HWND PressedControl();

}  // namespace screen
