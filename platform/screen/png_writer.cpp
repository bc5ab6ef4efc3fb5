#include "platform/screen/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace screen {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(SDL_Surface* surface, const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  FILE* raw = std::fopen(path.c_str(), "wb");
  if (!raw) return fail("cannot write " + path + ": " + std::strerror(errno));
  std::unique_ptr<FILE, FileCloser> file(raw);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("out of memory");
  }
  const int w = surface->w, h = surface->h;
  std::vector<png_byte> rows(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
  SDL_LockSurface(surface);
  for (int y = 0; y < h; ++y) {
    const Uint8* src = static_cast<const Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    png_byte* dst = &rows[static_cast<size_t>(y) * static_cast<size_t>(w) * 3];
    for (int x = 0; x < w; ++x) {
      Uint32 px = 0;
      std::memcpy(&px, src + static_cast<ptrdiff_t>(x) * surface->format->BytesPerPixel,
                  surface->format->BytesPerPixel);
      SDL_GetRGB(px, surface->format, &dst[x * 3], &dst[x * 3 + 1], &dst[x * 3 + 2]);
    }
  }
  SDL_UnlockSurface(surface);

  // libpng reports errors by longjmp; nothing with a destructor is created after this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("cannot encode " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * static_cast<size_t>(w) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file.release()) != 0) return fail("cannot write " + path + ": " + std::strerror(errno));
  return true;
}

}  // namespace screen
