// A PNG read back as 8-bit RGB, for tests that check what the program drew, and written out
// again for the images a failing comparison leaves behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom

  bool Empty() const { return rgb.empty(); }
  const std::uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
  std::uint8_t* At(int x, int y) {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

// Empty when the file is missing or not a PNG.
RgbImage ReadPng(const std::string& path);
// False when the file cannot be written.
bool WritePng(const RgbImage& image, const std::string& path);

// Where two images of one size part. A pixel differs when one of its channels is more than
// `tolerance` apart, so anti-aliased glyph edges that shift by a shade do not count. `densest`
// finds a small change (a tick, a digit) that a share of the whole screen would hide.
struct ImageDifference {
  int differing = 0;   // pixels
  int largest = 0;     // channel difference, 0..255
  int densest = 0;     // the most differing pixels in any window x window square
  RgbImage picture;    // the expected image faded, differing pixels in red
};
// Images of different sizes: every pixel differs and the picture is empty.
ImageDifference Compare(const RgbImage& expected, const RgbImage& actual, int tolerance, int window = 16);

}  // namespace test_support
