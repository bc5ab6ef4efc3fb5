#include "tests/support/png_image.h"

#include <png.h>

namespace test_support {

RgbImage ReadPng(const std::string& path) {
  RgbImage img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
  png.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) img = RgbImage{};
  return img;
}

}  // namespace test_support
