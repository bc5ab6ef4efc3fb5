// A PNG read back as 8-bit RGB, for tests that check what the program drew.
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
};

// Empty when the file is missing or not a PNG.
RgbImage ReadPng(const std::string& path);

}  // namespace test_support
