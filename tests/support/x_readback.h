// The X server's screen contents, kept apart from GoogleTest (Xlib's macros clash with it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screen_test {

// 0x00RRGGBB per pixel, rows top to bottom; empty when the display cannot be read.
std::vector<std::uint32_t> ReadRootPixels(const std::string& display, int width, int height);

}  // namespace screen_test
