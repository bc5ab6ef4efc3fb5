// The X server's screen contents, kept apart from GoogleTest (Xlib's macros clash with it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screen_test {

// 0x00RRGGBB per pixel, rows top to bottom; empty when the display cannot be read.
std::vector<std::uint32_t> ReadRootPixels(const std::string& display, int width, int height);

// The first icon (_NET_WM_ICON) found on a top-level window of the display.
struct WindowIcon {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // rows top to bottom; empty when no window has an icon
};
WindowIcon ReadWindowIcon(const std::string& display);

// Top-level windows on the display that are mapped; -1 when the display cannot be reached.
int MappedTopLevelWindows(const std::string& display);

// Maps a white window over the top-left width x height of the screen and takes it away again, so
// what was below is exposed and left white until its owner repaints. False when the display cannot
// be reached.
bool CoverAndUncover(const std::string& display, int width, int height);

}  // namespace screen_test
