/*
 * Draws the window tree onto an SDL surface, parents before children. Paint sets the target and
 * its clip, fills the desktop and hands each visible top-level window to PaintWindow, which
 * narrows the clip, picks the drawing routine by window kind, adds the focus mark and recurses.
 * The drawing routines end in Fill or in the blit in Text; both rely on m_target, set only while
 * Paint runs, and on the surface's clip to cut off what lies outside.
 */
#include "platform/screen/painter.h"

#include <algorithm>

#include "platform/base/utf.h"

namespace screen {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Text that cannot be measured counts as 0 wide, so it never causes a wrap.
int TextWidth(TTF_Font* font, const std::u16string& text) {
  int w = 0, h = 0;
  if (text.empty() || TTF_SizeUTF8(font, utf::ToUtf8(text).c_str(), &w, &h) != 0) return 0;
  return w;
}

SDL_Rect Inset(const SDL_Rect& r, int d) { return SDL_Rect{r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

// Greedy wrap, one character at a time. The first character of a line is taken even when it is
// wider than `width`, so the loop always advances. An empty paragraph still yields one empty line.
void WrapInto(TTF_Font* font, const std::u16string& para, int width, std::vector<std::u16string>* out) {
  std::u16string line;
  for (size_t i = 0; i < para.size();) {
    // A surrogate pair stays together, since half of one has no valid UTF-8 form.
    size_t n = IsHighSurrogate(para[i]) && i + 1 < para.size() ? 2 : 1;
    std::u16string ch = para.substr(i, n);
    i += n;
    if (!line.empty() && TextWidth(font, line + ch) > width) {
      size_t space = line.find_last_of(u' ');
      // With "ab cd" in `line` and "e" too wide, "ab" is pushed and "cd" stays to become "cde". A
      // space at index 0 does not count, as breaking there would push an empty line.
      if (space != std::u16string::npos && space > 0) {
        out->push_back(line.substr(0, space));
        line = line.substr(space + 1);
      } else {
        out->push_back(line);
        line.clear();
      }
      if (ch == u" " && line.empty()) continue;  // a break swallows the space it happens at
    }
    line += ch;
  }
  out->push_back(line);
}

}  // namespace

// The result is never empty: "" gives one empty line, "a\r\nb" gives "a" and "b", and a trailing
// line break adds an empty last line.
std::vector<std::u16string> LayoutLines(TTF_Font* font, const std::u16string& text, int width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find(u'\n', start);
    std::u16string para = text.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
    if (!para.empty() && para.back() == u'\r') para.pop_back();
    if (width > 0 && font)
      WrapInto(font, para, width, &lines);
    else
      lines.push_back(para);
    if (nl == std::u16string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void Painter::Fill(const SDL_Rect& r, Uint32 rgb) {
  SDL_FillRect(m_target, &r, SDL_MapRGB(m_target->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
}

// The bottom and right edges are drawn last, so the top-right and bottom-left corner pixels take
// the bottomRight colour.
void Painter::Frame(const SDL_Rect& r, Uint32 topLeft, Uint32 bottomRight) {
  Fill({r.x, r.y, r.w, 1}, topLeft);
  Fill({r.x, r.y, 1, r.h}, topLeft);
  Fill({r.x, r.y + r.h - 1, r.w, 1}, bottomRight);
  Fill({r.x + r.w - 1, r.y, 1, r.h}, bottomRight);
}

void Painter::Sunken(const SDL_Rect& r) {
  Frame(r, colour::kShadow, colour::kHighlight);
  Frame(Inset(r, 1), colour::kDarkShadow, colour::kLight);
}

void Painter::FocusRect(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  for (int x = r.x; x < r.x + r.w; x += 2) {
    Fill({x, r.y, 1, 1}, colour::kText);
    Fill({x, r.y + r.h - 1, 1, 1}, colour::kText);
  }
  for (int y = r.y; y < r.y + r.h; y += 2) {
    Fill({r.x, y, 1, 1}, colour::kText);
    Fill({r.x + r.w - 1, y, 1, 1}, colour::kText);
  }
}

void Painter::Text(HWND hwnd, const std::vector<std::u16string>& lines, const SDL_Rect& box, int hAlign,
                   bool vCentre, Uint32 rgb) {
  TTF_Font* font = m_fonts.ForWindowFont(GetWindowFont(hwnd));
  if (!font || lines.empty()) return;
  int skip = TTF_FontLineSkip(font);
  // The last line counts with its height, not its skip. Two lines with skip 15 and height 14 make
  // 29, so a box 40 high starts them 5 pixels down. Text taller than the box starts above it and
  // is clipped.
  int total = static_cast<int>(lines.size() - 1) * skip + TTF_FontHeight(font);
  int y = vCentre ? box.y + (box.h - total) / 2 : box.y;
  SDL_Color c{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
  for (const std::u16string& line : lines) {
    // An empty line renders nothing but still moves y down, which keeps blank lines visible as
    // gaps.
    if (!line.empty()) {
      if (SDL_Surface* img = TTF_RenderUTF8_Blended(font, utf::ToUtf8(line).c_str(), c)) {
        int x = hAlign == 1 ? box.x + (box.w - img->w) / 2 : box.x;
        SDL_Rect dst{x, y, img->w, img->h};
        SDL_BlitSurface(img, nullptr, m_target, &dst);
        SDL_FreeSurface(img);
      }
    }
    y += skip;
  }
}

void Painter::PaintButton(HWND hwnd, const SDL_Rect& r, bool pushed) {
  Fill(r, colour::kFace);
  SDL_Rect face = r;
  // The default button's extra dark border takes one pixel on each side, and the bevel moves
  // inwards to make room.
  if ((GetWindowStyle(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
    Frame(face, colour::kDarkShadow, colour::kDarkShadow);
    face = Inset(face, 1);
  }
  if (pushed) {
    Frame(face, colour::kDarkShadow, colour::kDarkShadow);
    Frame(Inset(face, 1), colour::kShadow, colour::kShadow);
  } else {
    Frame(face, colour::kHighlight, colour::kDarkShadow);
    Frame(Inset(face, 1), colour::kLight, colour::kShadow);
  }
  SDL_Rect label = Inset(r, 2);
  if (pushed) {
    label.x += 1;
    label.y += 1;
  }
  Text(hwnd, {GetWindowTextW(hwnd)}, label, 1, true, IsWindowEnabled(hwnd) ? colour::kText : colour::kGrayText);
}

void Painter::PaintCheckBox(HWND hwnd, const SDL_Rect& r, bool pushed) {
  bool enabled = IsWindowEnabled(hwnd);
  Fill(r, colour::kFace);
  SDL_Rect box{r.x, r.y + (r.h - kCheckBoxSize) / 2, kCheckBoxSize, kCheckBoxSize};
  Sunken(box);
  Fill(Inset(box, 2), pushed || !enabled ? colour::kFace : colour::kWindow);
  if (SendMessageW(hwnd, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED)) {
    // The classic 7 x 7 tick, three pixels thick.
    static constexpr int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    // Columns run from 3 to 9 within the box, clear of its two-pixel edge. At i = 2 the tick is
    // lowest and covers rows 7 to 9.
    for (int i = 0; i < 7; ++i)
      Fill({box.x + 3 + i, box.y + 3 + kTop[i], 1, 3}, enabled ? colour::kText : colour::kGrayText);
  }
  int labelX = kCheckBoxSize + kCheckLabelGap;
  Text(hwnd, {GetWindowTextW(hwnd)}, {r.x + labelX, r.y, r.w - labelX, r.h}, 0, true,
       enabled ? colour::kText : colour::kGrayText);
}

void Painter::PaintStatic(HWND hwnd, const SDL_Rect& r) {
  DWORD style = GetWindowStyle(hwnd);
  Fill(r, colour::kFace);
  bool single = (style & SS_CENTERIMAGE) != 0;  // vertically centred text is one line
  TTF_Font* font = m_fonts.ForWindowFont(GetWindowFont(hwnd));
  // Width 0 turns wrapping off; otherwise the text wraps to the control's full width.
  std::vector<std::u16string> lines = LayoutLines(font, GetWindowTextW(hwnd), single ? 0 : r.w);
  if (single && lines.size() > 1) lines.resize(1);
  Text(hwnd, lines, r, (style & 0x3u) == SS_CENTER ? 1 : 0, single,
       IsWindowEnabled(hwnd) ? colour::kText : colour::kGrayText);
}

void Painter::PaintEdit(HWND hwnd, const SDL_Rect& r) {
  DWORD style = GetWindowStyle(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  Sunken(r);
  SDL_Rect inner = Inset(r, 2);
  Fill(inner, enabled ? colour::kWindow : colour::kFace);
  bool multi = (style & ES_MULTILINE) != 0;
  // No font and width 0 split at line breaks only, so long lines are clipped at the edge rather
  // than wrapped.
  std::vector<std::u16string> lines = LayoutLines(nullptr, GetWindowTextW(hwnd), 0);
  if (!multi && lines.size() > 1) lines.resize(1);
  SDL_Rect box{inner.x + 1, inner.y + (multi ? 1 : 0), inner.w - 2, inner.h - (multi ? 1 : 0)};
  Text(hwnd, lines, box, (style & ES_CENTER) ? 1 : 0, !multi, enabled ? colour::kText : colour::kGrayText);
}

void Painter::PaintFocus(HWND hwnd, const SDL_Rect& r) {
  // Only the window in front shows its focus, and only once the keyboard was used there.
  if (hwnd != GetFocus() || (SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) return;
  if (GetWindowKind(hwnd) != WindowKind::CheckBox) {
    FocusRect(Inset(r, 3));
    return;
  }
  // Round the label, as the box itself shows the check.
  int labelX = kCheckBoxSize + kCheckLabelGap;
  TTF_Font* font = m_fonts.ForWindowFont(GetWindowFont(hwnd));
  int textW = font ? TextWidth(font, GetWindowTextW(hwnd)) : 0;
  int textH = font ? TTF_FontHeight(font) : r.h - 4;
  // The mark starts 2 pixels left of the label and reaches 2 past its text. The limit makes it end
  // at r.x + r.w at the latest.
  int w = std::min(textW + 4, r.w - labelX + 2);
  int h = std::min(textH + 2, r.h);
  FocusRect({r.x + labelX - 2, r.y + (r.h - h) / 2, w, h});
}

// Window rectangles are relative to the parent, so each level passes its own screen position down
// as the origin. A window with no visible part is skipped together with its children.
void Painter::PaintWindow(HWND hwnd, int originX, int originY, const SDL_Rect& clip) {
  RECT wr = GetWindowRect(hwnd);
  SDL_Rect r{originX + wr.left, originY + wr.top, wr.Width(), wr.Height()};
  SDL_Rect visible;
  if (r.w <= 0 || r.h <= 0 || !SDL_IntersectRect(&clip, &r, &visible)) return;
  // Set anew for each window, because painting an earlier sibling or its children left their clip
  // on the surface.
  SDL_SetClipRect(m_target, &visible);
  auto pushed = [hwnd] { return (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
  switch (GetWindowKind(hwnd)) {
    case WindowKind::PushButton: PaintButton(hwnd, r, pushed()); break;
    case WindowKind::CheckBox: PaintCheckBox(hwnd, r, pushed()); break;
    case WindowKind::Static: PaintStatic(hwnd, r); break;
    case WindowKind::Edit: PaintEdit(hwnd, r); break;
    case WindowKind::Dialog:
    case WindowKind::Generic: Fill(r, colour::kFace); break;
  }
  // Must come before the children: their calls replace the clip, and the mark would then be cut to
  // the last child's area.
  PaintFocus(hwnd, r);
  for (HWND child : GetChildWindows(hwnd))
    if (IsWindowVisible(child)) PaintWindow(child, r.x, r.y, visible);
}

void Painter::Paint(SDL_Surface* target) { Paint(target, SDL_Rect{0, 0, target->w, target->h}); }

// `area` only narrows the clip and never shifts or resizes a window, so a partial paint gives the
// same pixels as a full one. An area wholly off the target returns with nothing touched.
void Painter::Paint(SDL_Surface* target, const SDL_Rect& area) {
  const SDL_Rect whole{0, 0, target->w, target->h};
  SDL_Rect all;
  if (!SDL_IntersectRect(&area, &whole, &all)) return;
  m_target = target;
  SDL_SetClipRect(target, &all);
  Fill(all, colour::kDesktop);
  // What the windows answer while they are painted must not change them.
  BeginScreenPaint();
  // Later windows in the list cover earlier ones where they overlap.
  for (HWND top : GetTopLevelWindows())
    if (IsWindowVisible(top)) PaintWindow(top, 0, 0, all);
  EndScreenPaint();
  SDL_SetClipRect(target, nullptr);
  m_target = nullptr;
}

}  // namespace screen
