/*
 * Reads pixels and fakes mouse input over one X connection, held in m_x from Open to the
 * destructor. The other methods use m_x unchecked, so Open must have succeeded first. Reads go to
 * the root window and so show what is on the screen, whichever program drew it.
 */
#include "bench/peer-qt/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace probe {

XScreen::~XScreen() {
  if (m_x) XCloseDisplay(m_x);
}

bool XScreen::Open() {
  m_x = XOpenDisplay(nullptr);
  return m_x != nullptr;
}

// Row by row from the top, one value per pixel with the unused high byte masked off. Empty on
// failure.
std::vector<std::uint32_t> XScreen::Read(const Rect& r) {
  std::vector<std::uint32_t> px;
  XImage* img = XGetImage(m_x, DefaultRootWindow(m_x), r.x, r.y, static_cast<unsigned>(r.w),
                          static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
  if (!img) return px;
  px.reserve(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) px.push_back(static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF));
  XDestroyImage(img);
  return px;
}

void XScreen::Press(int x, int y, bool down) {
  XTestFakeMotionEvent(m_x, DefaultScreen(m_x), x, y, CurrentTime);
  XTestFakeButtonEvent(m_x, 1, down ? True : False, CurrentTime);
  // Without the flush the events could wait in Xlib's buffer and spoil the caller's timing.
  XFlush(m_x);
}

bool XScreen::AnyWindowMapped() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  bool mapped = false;
  if (XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !mapped; ++i) {
      XWindowAttributes a{};
      // A window may vanish after XQueryTree listed it; the failed query then counts as not
      // mapped.
      mapped = XGetWindowAttributes(m_x, children[i], &a) && a.map_state == IsViewable;
    }
    if (children) XFree(children);
  }
  return mapped;
}

int XScreen::Width() { return DisplayWidth(m_x, DefaultScreen(m_x)); }
int XScreen::Height() { return DisplayHeight(m_x, DefaultScreen(m_x)); }

}  // namespace probe
