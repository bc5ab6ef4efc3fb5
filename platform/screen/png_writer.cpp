#include "platform/screen/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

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
  // Written beside the target and renamed over it: a link at the path is
  // replaced, never written through, and a reader never sees half a file.
  const std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot write " + path + ": " + std::strerror(errno));
  FILE* raw = ::fdopen(fd, "wb");
  if (!raw) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail("cannot write " + path + ": " + std::strerror(err));
  }
  std::unique_ptr<FILE, FileCloser> file(raw);
  auto failAndRemove = [&](const std::string& reason) {
    file.reset();
    ::unlink(tmp.c_str());
    return fail(reason);
  };

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return failAndRemove("out of memory");
  }
  const int w = surface->w, h = surface->h;
  std::vector<png_byte> rows(static_cast<size_t>(w) * 3 * static_cast<size_t>(h));
  // The whole frame in one call, at SDL's blit speed (a call per pixel cost more than the encoding).
  SDL_LockSurface(surface);
  const bool converted = SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                                           SDL_PIXELFORMAT_RGB24, rows.data(), w * 3) == 0;
  SDL_UnlockSurface(surface);
  if (!converted) {
    png_destroy_write_struct(&png, &info);
    return failAndRemove("cannot encode " + path + ": " + SDL_GetError());
  }

  // libpng reports errors by longjmp; nothing with a destructor is created after this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return failAndRemove("cannot encode " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Flat dialog pixels compress nearly as well unfiltered at zlib's fastest level, in far less time.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * static_cast<size_t>(w) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0 || ::fsync(fd) != 0) {
    const int err = errno;
    return failAndRemove("cannot write " + path + ": " + std::strerror(err));
  }
  if (std::fclose(file.release()) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail("cannot write " + path + ": " + std::strerror(err));
  }
  return true;
}

}  // namespace screen
