#include "platform/screen/rgb_png.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "platform/fs/durable_file.h"

namespace screen {

namespace {

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

bool WriteRgbPng(const std::uint8_t* rows, int width, int height, std::size_t stride, const std::string& path,
                 std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("out of memory");
  }
  std::vector<png_byte> encoded;
  // libpng reports errors by longjmp; nothing with a destructor is created after this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("cannot encode " + path);
  }
  png_set_write_fn(png, &encoded, AppendToBuffer, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Flat dialog pixels compress nearly as well unfiltered at zlib's fastest level, in far less time.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows + static_cast<std::size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);

  // A file is replaced whole, so a reader never sees half of it; a device or FIFO is written in
  // place, never replaced.
  fs::Failure failure;
  if (!fs::WriteOutputFile(path, encoded.data(), encoded.size(), &failure))
    return fail("cannot write " + path + ": " + fs::Reason(failure));
  return true;
}

}  // namespace screen
