/*
 * Moves 8-bit RGB images to and from PNG files through libpng's simplified API and measures how
 * two of them differ. Compare walks the pixels once, colouring a copy of the expected image and
 * filling a table of running counts, then slides a square over that table to find the densest
 * cluster. A failed read or write comes back as an empty image or false.
 */
#include "tests/support/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace test_support {

RgbImage ReadPng(const std::string& path) {
  RgbImage img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
  // Set before PNG_IMAGE_SIZE, which depends on it; libpng converts palette or grey files to this
  // format.
  png.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  // A good header can precede broken pixel data, so a partly filled image is dropped.
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) img = RgbImage{};
  return img;
}

bool WritePng(const RgbImage& image, const std::string& path) {
  if (image.Empty()) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

ImageDifference Compare(const RgbImage& expected, const RgbImage& actual, int tolerance, int window) {
  ImageDifference d;
  if (expected.width != actual.width || expected.height != actual.height || expected.Empty() || actual.Empty()) {
    // The larger area counts: 10x10 against 12x10 gives 120.
    d.differing = std::max(expected.width * expected.height, actual.width * actual.height);
    d.largest = 255;
    d.densest = window * window;
    return d;
  }
  d.picture = expected;
  const int w = expected.width, h = expected.height;
  // Differing pixels above and left of each point, so any window's count is four look-ups.
  std::vector<int> table(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1), 0);
  auto sum = [&](int x, int y) -> int& {
    return table[static_cast<size_t>(y) * static_cast<size_t>(w + 1) + static_cast<size_t>(x)];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* e = expected.At(x, y);
      const std::uint8_t* a = actual.At(x, y);
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{e[c]} - int{a[c]}));
      d.largest = std::max(d.largest, worst);
      const bool differs = worst > tolerance;
      // The area above and the area to the left overlap, so their shared part is subtracted once.
      // Row and column 0 stay zero, which spares the edges a special case.
      sum(x + 1, y + 1) = sum(x, y + 1) + sum(x + 1, y) - sum(x, y) + (differs ? 1 : 0);
      std::uint8_t* p = d.picture.At(x, y);
      if (differs) {
        ++d.differing;
        p[0] = 0xFF;
        p[1] = p[2] = 0;
      } else {
        // Faded towards white so the red stands out against the dialog.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(0xC0 + p[c] / 4);
      }
    }
  // Shrinks the square to fit small images: a 10x40 image with window 16 uses side 10.
  const int side = std::min({window, w, h});
  // x and y are the square's exclusive far corner: side 16 at x = 20 covers columns 4 to 19.
  for (int y = side; y <= h; ++y)
    for (int x = side; x <= w; ++x)
      d.densest = std::max(d.densest, sum(x, y) - sum(x - side, y) - sum(x, y - side) + sum(x - side, y - side));
  return d;
}

}  // namespace test_support
