/*
 * Keeps one lazily built font cache for the process and paints the current windows through it into
 * a fresh surface, which goes to the caller or is encoded as a PNG.
 */
#include <memory>
#include <string>

#include "platform/screen/painter.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/render.h"
#include "platform/screen/screen.h"

namespace screen {

namespace {

std::unique_ptr<FontCache>& FontSlot() {
  static std::unique_ptr<FontCache> fonts;
  return fonts;
}

}  // namespace

FontCache& Fonts() {
  if (!FontSlot()) FontSlot() = std::make_unique<FontCache>();
  return *FontSlot();
}

// References returned earlier by Fonts() dangle after this, so no Painter built on one may still
// be used.
void ReleaseFonts() { FontSlot().reset(); }

SDL_Surface* NewFrame() {
  return SDL_CreateRGBSurfaceWithFormat(0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 32,
                                        SDL_PIXELFORMAT_RGB888);
}

SDL_Surface* RenderFrame() {
  SDL_Surface* frame = NewFrame();
  if (!frame) return nullptr;
  Painter(Fonts()).Paint(frame);
  return frame;
}

bool RenderToPng(const std::string& path, std::string* why) {
  SurfacePtr frame(RenderFrame());
  if (!frame) {
    if (why) *why = "out of memory";
    return false;
  }
  return WritePng(frame.get(), path, why);
}

}  // namespace screen
