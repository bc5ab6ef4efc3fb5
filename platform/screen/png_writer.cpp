#include "platform/screen/png_writer.h"

#include <vector>

#include "platform/screen/rgb_png.h"

namespace screen {

bool WritePng(SDL_Surface* surface, const std::string& path, std::string* why) {
  const int w = surface->w, h = surface->h;
  const std::size_t stride = static_cast<std::size_t>(w) * 3;
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(h));
  // The whole frame in one call, at SDL's blit speed (a call per pixel cost more than the encoding).
  SDL_LockSurface(surface);
  const bool converted = SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                                           SDL_PIXELFORMAT_RGB24, rows.data(), static_cast<int>(stride)) == 0;
  SDL_UnlockSurface(surface);
  if (!converted) {
    if (why) *why = "cannot encode " + path + ": " + SDL_GetError();
    return false;
  }
  return WriteRgbPng(rows.data(), w, h, stride, path, why);
}

}  // namespace screen
