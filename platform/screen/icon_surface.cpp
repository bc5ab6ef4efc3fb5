/*
 * Picks one image of an icon group and expands its palette indices and mask into a 32-bit ARGB
 * surface.
 */
#include "platform/screen/icon_surface.h"

#include <cstddef>

namespace screen {

namespace {

// What a desktop's title bar and task switcher ask for first.
constexpr int kIconSize = 32;

}  // namespace

SurfacePtr IconSurface(HICON icon) {
  const IconGroup* group = GetIconInfo(icon);
  if (!group || group->images.empty()) return nullptr;
  const IconImage* best = &group->images.front();
  // A 32-wide image replaces any other and then yields only to another 32: widths 16, 48, 32, 64
  // go 16, 48, 32 and stay there.
  for (const IconImage& img : group->images)
    if (img.width == kIconSize || (best->width != kIconSize && img.width > best->width)) best = &img;
  if (!best->pixels || !best->palette || best->width <= 0 || best->height <= 0) return nullptr;
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, best->width, best->height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!s) return nullptr;
  for (int y = 0; y < best->height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < best->width; ++x) {
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(best->width) + static_cast<size_t>(x);
      bool clear = best->mask && best->mask[i];
      // A set mask byte gives a fully transparent pixel; otherwise the low four bits pick the
      // colour and alpha is forced to opaque.
      row[x] = clear ? 0u : 0xFF000000u | (best->palette[best->pixels[i] & 0x0F] & 0xFFFFFFu);
    }
  }
  return s;
}

}  // namespace screen
