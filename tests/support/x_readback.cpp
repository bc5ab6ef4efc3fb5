/*
 * Reads back what a test X server shows and disturbs its screen, through plain Xlib calls. Each
 * function opens its own connection and closes it before returning, so no state passes between
 * calls and the order of calls is free. A display that cannot be opened comes back as an empty
 * result, -1 or false.
 */
#include "tests/support/x_readback.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace screen_test {

// The rectangle must lie within the screen: XGetImage answers a larger one with an X error, and
// Xlib's default handler for that ends the process. Pixel (x, y) lands at y * width + x, so (5, 2)
// on an 800 wide screen is entry 1605.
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

WindowIcon ReadWindowIcon(const std::string& display) {
  WindowIcon icon;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return icon;
  Atom netWmIcon = XInternAtom(x, "_NET_WM_ICON", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    // XQueryTree lists children from the bottom of the stack up, so the lowest window with icon
    // pixels wins.
    for (unsigned i = 0; i < count && icon.argb.empty(); ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      // A window without the property still gives Success, with format 0 and no items, hence the
      // further checks. The length limit counts 32-bit units, not bytes.
      if (XGetWindowProperty(x, children[i], netWmIcon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &items,
                             &after, &data) == Success &&
          data && format == 32 && items >= 2) {
        // Format 32 arrives as longs: width, height, then the pixels.
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        icon.width = static_cast<int>(v[0]);
        icon.height = static_cast<int>(v[1]);
        unsigned long n = static_cast<unsigned long>(icon.width) * static_cast<unsigned long>(icon.height);
        // The bound on items keeps a property shorter than its stated size from being read past
        // its end.
        for (unsigned long k = 0; k < n && 2 + k < items; ++k) icon.argb.push_back(static_cast<std::uint32_t>(v[2 + k]));
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return icon;
}

// Counts direct children of the root only, including windows that bypass the window manager.
int MappedTopLevelWindows(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return -1;
  int mapped = 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state != IsUnmapped) ++mapped;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return mapped;
}

bool CoverAndUncover(const std::string& display, int width, int height) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  int screen = DefaultScreen(x);
  XSetWindowAttributes attrs{};
  // Keeps a window manager from placing or framing the cover.
  attrs.override_redirect = True;
  attrs.background_pixel = WhitePixel(x, screen);
  Window cover = XCreateWindow(x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &attrs);
  XMapRaised(x, cover);
  // Waits until the server has carried out the mapping, so the cover is up before its removal is
  // sent.
  XSync(x, False);
  XUnmapWindow(x, cover);
  XDestroyWindow(x, cover);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

}  // namespace screen_test
