#include "tests/support/x_readback.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screen_test {

std::vector<std::uint32_t> ReadRootPixels(const std::string& display, int width, int height) {
  std::vector<std::uint32_t> out;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return out;
  XImage* img = XGetImage(x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (img) {
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
      for (int xx = 0; xx < width; ++xx) out.push_back(static_cast<std::uint32_t>(XGetPixel(img, xx, y) & 0xFFFFFF));
    XDestroyImage(img);
  }
  XCloseDisplay(x);
  return out;
}

}  // namespace screen_test
