// Windows to paint and pixels to look at, for the screen's tests.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/screen/render.h"
#include "platform/screen/screen.h"
#include "platform/win/win.h"

namespace screen_test {

// Gives screen tests a fresh window system with one 800 by 480 dialog, and helpers that read the
// frames painted from it. Render hands over a surface that frees itself; the region helpers read
// it through Pixel and do not clip, so a region must lie inside the frame. Add needs the dialog
// and font that SetUp makes, and commands reaching the dialog collect in m_commands.
struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Frame = std::unique_ptr<SDL_Surface, FreeSurface>;

// The pitch counts bytes, so the row is found before the cast to 32-bit pixels. The top byte is
// masked off, leaving 0xRRGGBB.
inline Uint32 Pixel(const SDL_Surface* s, int x, int y) {
  const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
  return row[x] & 0xFFFFFFu;
}

// Weights of 3, 6 and 1 tenths: white gives 255, pure red 76.
inline int Luma(Uint32 rgb) { return (((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10; }

struct Region {
  int x, y, w, h;
};

// A plain function pointer, so a lambda passed here cannot capture.
inline int CountIf(const SDL_Surface* s, Region r, bool (*pred)(Uint32)) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += pred(Pixel(s, x, y)) ? 1 : 0;
  return n;
}

inline int Darkest(const SDL_Surface* s, Region r) {
  // An empty region gives 255, as if it were white.
  int best = 255;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) best = std::min(best, Luma(Pixel(s, x, y)));
  return best;
}

inline bool SameRegion(const SDL_Surface* a, const SDL_Surface* b, Region r) {
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
  return true;
}

// Bounding box of pixels darker than the dialog face (text and ticks), or w == 0.
inline Region InkBox(const SDL_Surface* s, Region r) {
  // Starts inside out, so the first ink pixel sets all four edges; x1 still at -1 means none was
  // found.
  int x0 = r.x + r.w, y0 = r.y + r.h, x1 = -1, y1 = -1;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (Luma(Pixel(s, x, y)) < 128) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {0, 0, 0, 0};
  // Both edges are inclusive, hence the + 1: ink from 10 to 14 is 5 wide.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

inline Frame Render() { return Frame(screen::RenderFrame()); }

// A full-screen dialog whose clicks are recorded, with the program's font on its controls.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    // A change while painting is a fault the tests must see.
    SetPaintChangePolicy(PaintChangePolicy::kAbort);
    SetScreenSize(800, 480);
    m_font = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Tahoma");
    m_dialog = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"Test", 0, 0, 800, 480, 0, 0,
                              [this](HWND h, UINT m, WPARAM w, LPARAM l) {
                                // The low word of wParam holds the control's id.
                                if (m == WM_COMMAND) m_commands.push_back(LOWORD(w));
                                return DefWindowProcW(h, m, w, l);
                              });
  }
  void TearDown() override {
    screen::Close();
    ResetWindowSystem();
  }

  // The position is relative to the parent, which is the dialog unless another is given.
  HWND Add(WindowKind kind, DWORD style, const std::u16string& text, Region r, int id = 100, HWND parent = 0) {
    HWND h = CreateWindowExW(kind, WS_CHILD | style, 0, text, r.x, r.y, r.w, r.h, parent ? parent : m_dialog, id,
                             nullptr);
    SendMessageW(h, WM_SETFONT, m_font, TRUE);
    return h;
  }

  HFONT m_font = 0;
  HWND m_dialog = 0;
  std::vector<int> m_commands;
};

}  // namespace screen_test
