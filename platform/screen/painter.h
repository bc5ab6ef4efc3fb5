// Paints the process's windows in the classic flat-grey look. Reads window state only: a change
// notice while it paints is a programming error (SetPaintChangePolicy).
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/screen/font_cache.h"
#include "platform/win/win.h"

namespace screen {

// 0xRRGGBB
namespace colour {
constexpr Uint32 kDesktop = 0x000000;
constexpr Uint32 kFace = 0xC0C0C0;
constexpr Uint32 kHighlight = 0xFFFFFF;
constexpr Uint32 kLight = 0xDFDFDF;
constexpr Uint32 kShadow = 0x808080;
constexpr Uint32 kDarkShadow = 0x000000;
constexpr Uint32 kWindow = 0xFFFFFF;
constexpr Uint32 kText = 0x000000;
constexpr Uint32 kGrayText = 0x808080;
}  // namespace colour

constexpr int kCheckBoxSize = 13;
constexpr int kCheckLabelGap = 4;

class Painter {
 public:
  explicit Painter(FontCache& fonts) : m_fonts(fonts) {}
  // The whole screen; a control whose own state says so is drawn pushed in.
  void Paint(SDL_Surface* target);
  // Only `area`, each pixel exactly as the whole screen's paint leaves it.
  void Paint(SDL_Surface* target, const SDL_Rect& area);

 private:
  void PaintWindow(HWND hwnd, int originX, int originY, const SDL_Rect& clip);
  void PaintButton(HWND hwnd, const SDL_Rect& r, bool pushed);
  void PaintCheckBox(HWND hwnd, const SDL_Rect& r, bool pushed);
  void PaintStatic(HWND hwnd, const SDL_Rect& r);
  void PaintEdit(HWND hwnd, const SDL_Rect& r);
  void PaintFocus(HWND hwnd, const SDL_Rect& r);

  void Fill(const SDL_Rect& r, Uint32 rgb);
  void Frame(const SDL_Rect& r, Uint32 topLeft, Uint32 bottomRight);
  void Sunken(const SDL_Rect& r);
  // The focus mark: a dotted rectangle, every other pixel.
  void FocusRect(const SDL_Rect& r);
  // Lines of text laid out in `box`: hAlign 0 left, 1 centre; vCentre else from the top.
  void Text(HWND hwnd, const std::vector<std::u16string>& lines, const SDL_Rect& box, int hAlign, bool vCentre,
            Uint32 rgb);

  FontCache& m_fonts;
  SDL_Surface* m_target = nullptr;
};

// Splits text at line breaks and, when width > 0, wraps it to that width (after spaces when
// possible, else between characters, as CJK text has no spaces).
std::vector<std::u16string> LayoutLines(TTF_Font* font, const std::u16string& text, int width);

}  // namespace screen
