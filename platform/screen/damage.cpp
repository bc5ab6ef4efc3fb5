#include "platform/screen/damage.h"

#include "platform/win/mouse.h"

#include <algorithm>

namespace screen {

namespace {

// Beyond this many separate areas one bounding box paints faster than the walks over the tree.
constexpr size_t kMaxAreas = 16;

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

// The screen point a window's own position counts from: its parents' positions added up.
SDL_Point OriginOf(HWND hwnd) {
  SDL_Point origin{0, 0};
  ClientToScreen(GetParent(hwnd), &origin.x, &origin.y);
  return origin;
}

}  // namespace

void Damage::Add(const SDL_Rect& r) {
  if (r.w > 0 && r.h > 0) m_rects.push_back(r);
}

void Damage::Remember(HWND hwnd, int originX, int originY) {
  RECT r = GetWindowRect(hwnd);
  SDL_Rect s{originX + r.left, originY + r.top, r.Width(), r.Height()};
  m_known[hwnd] = s;
  for (HWND child : GetChildWindows(hwnd)) Remember(child, s.x, s.y);
}

void Damage::RememberAll() {
  m_known.clear();
  for (HWND top : GetTopLevelWindows()) Remember(top, 0, 0);
}

void Damage::WindowChanged(HWND hwnd) {
  if (m_all) return;
  if (!hwnd || !IsWindow(hwnd)) {
    // A window that is gone leaves no rectangle to ask for.
    m_all = true;
    return;
  }
  if (auto it = m_known.find(hwnd); it != m_known.end()) Add(it->second);
  // The windows inside move with it: their next change must know where they are now.
  const SDL_Point origin = OriginOf(hwnd);
  Remember(hwnd, origin.x, origin.y);
  Add(m_known[hwnd]);
  // A raised window raises the windows it owns, which may stand outside it.
  if (!GetParent(hwnd))
    for (HWND top : GetTopLevelWindows())
      if (GetOwner(top) == hwnd) WindowChanged(top);
}

void Damage::Follow(HWND* painted, HWND now) {
  if (*painted == now) return;
  // One that is gone was painted over by whatever removed it.
  if (*painted && IsWindow(*painted)) WindowChanged(*painted);
  if (now) WindowChanged(now);
  *painted = now;
}

std::vector<SDL_Rect> Damage::Take(int width, int height) {
  Follow(&m_focus, GetFocus());
  const SDL_Rect screenRect{0, 0, width, height};
  std::vector<SDL_Rect> out;
  if (m_all) {
    m_all = false;
    m_rects.clear();
    RememberAll();
    out.push_back(screenRect);
    return out;
  }
  for (const SDL_Rect& r : m_rects) {
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&r, &screenRect, &clipped)) continue;
    // Merged until no two overlap: each pixel is painted once.
    for (bool merged = true; merged;) {
      merged = false;
      for (auto it = out.begin(); it != out.end(); ++it) {
        if (!Overlap(*it, clipped)) continue;
        clipped = Union(*it, clipped);
        out.erase(it);
        merged = true;
        break;
      }
    }
    out.push_back(clipped);
  }
  m_rects.clear();
  if (out.size() > kMaxAreas) {
    SDL_Rect box = out.front();
    for (const SDL_Rect& r : out) box = Union(box, r);
    out.assign(1, box);
  }
  return out;
}

}  // namespace screen
