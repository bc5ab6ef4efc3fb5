// The X server's screen as the probe sees it: read back through one connection kept open, so a
// poll costs one GetImage, and pointer clicks sent through XTest as a user's would arrive.
#pragma once

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace probe {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

class XScreen {
 public:
  XScreen() = default;
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  // $DISPLAY; false when it cannot be opened.
  bool Open();
  // 0x00RRGGBB, rows top to bottom; empty when the rectangle cannot be read.
  std::vector<std::uint32_t> Read(const Rect& r);
  // Moves the pointer to (x, y) and presses or releases the first button.
  void Press(int x, int y, bool down);
  // True once a top-level window is mapped and viewable (no window manager: the program's own).
  bool AnyWindowMapped();
  int Width();
  int Height();

 private:
  _XDisplay* m_x = nullptr;
};

}  // namespace probe
