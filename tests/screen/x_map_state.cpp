/*
 * Counts the root window's direct children that are mapped, over a connection opened and closed
 * within the call.
 */
#include "tests/screen/x_map_state.h"

#include <X11/Xlib.h>

namespace screen_test {

int MappedTopLevelWindows(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return -1;
  int mapped = 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      // Testing against IsUnmapped also counts windows that are mapped but not viewable.
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state != IsUnmapped) ++mapped;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(x);
  return mapped;
}

}  // namespace screen_test
