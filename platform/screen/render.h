// Inside the screen: the shared font cache and the frame renderer, also used by the tests.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/screen/font_cache.h"
#include "platform/win/win.h"

namespace screen {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

FontCache& Fonts();
// Drops the faces and fonts; the next Fonts() starts afresh.
void ReleaseFonts();
// A new RGB888 surface of the screen size (GetSystemMetrics), unpainted; the caller frees it. Null
// when out of memory.
SDL_Surface* NewFrame();
// NewFrame showing the windows now, each control as its own state says.
SDL_Surface* RenderFrame();

}  // namespace screen
