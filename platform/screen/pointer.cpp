#include "platform/screen/pointer.h"

#include <cmath>
#include <vector>

#include "platform/win/win.h"

namespace screen {

namespace {

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool TakesPresses(HWND hwnd) {
  WindowKind k = GetWindowKind(hwnd);
  return k == WindowKind::PushButton || k == WindowKind::CheckBox;
}

// x, y relative to the parent's client area.
HWND HitChild(HWND parent, int x, int y) {
  std::vector<HWND> children = GetChildWindows(parent);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    HWND c = *it;
    RECT r = GetWindowRect(c);
    if (!IsWindowVisible(c) || !IsWindowEnabled(c) || r.Width() <= 0 || r.Height() <= 0 || !Contains(r, x, y))
      continue;
    if (HWND inner = HitChild(c, x - r.left, y - r.top)) return inner;
    if (TakesPresses(c)) return c;
  }
  return 0;
}

}  // namespace

HWND HitTest(int x, int y) {
  std::vector<HWND> order = GetTopLevelWindows();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    RECT r = GetWindowRect(*it);
    if (!IsWindowVisible(*it) || r.Width() <= 0 || r.Height() <= 0 || !Contains(r, x, y)) continue;
    // The window under the point takes the press even when it has nothing there to press.
    return IsWindowEnabled(*it) ? HitChild(*it, x - r.left, y - r.top) : 0;
  }
  return 0;
}

bool PointerTracker::Down(SDL_FingerID source, int x, int y) {
  bool wasShown = m_inside;
  if (m_down && source != m_source) return false;  // another finger while one is held
  // The same pointer pressing again means its release got lost: start over.
  HWND hit = HitTest(x, y);
  m_down = true;
  m_source = source;
  m_target = hit;
  m_inside = hit != 0;
  return m_inside || wasShown;
}

bool PointerTracker::Move(SDL_FingerID source, int x, int y) {
  if (!m_down || source != m_source || !m_target) return false;
  bool inside = HitTest(x, y) == m_target;
  if (inside == m_inside) return false;
  m_inside = inside;
  return true;
}

bool PointerTracker::Up(SDL_FingerID source, int x, int y) {
  if (!m_down || source != m_source) return false;
  HWND target = m_target;
  bool wasShown = m_inside;
  Cancel();
  // The click may destroy windows or open a nested loop: our state is settled before it runs.
  if (target && IsWindow(target) && HitTest(x, y) == target) {
    std::shared_ptr<bool> alive = m_alive;
    m_clicking = target;
    ClickControl(target);
    if (*alive) m_clicking = 0;
  }
  return wasShown;
}

void PointerTracker::Cancel() {
  m_down = false;
  m_source = 0;
  m_target = 0;
  m_inside = false;
}

bool TranslateEvent(PointerTracker& tracker, const SDL_Event& e, int width, int height) {
  // SDL's X11 back end normalises touch positions by (size - 1); scale back the same way.
  auto fx = [&](float v) { return static_cast<int>(std::lround(v * static_cast<float>(width - 1))); };
  auto fy = [&](float v) { return static_cast<int>(std::lround(v * static_cast<float>(height - 1))); };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      return tracker.Down(kMouseSource, e.button.x, e.button.y);
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      return tracker.Up(kMouseSource, e.button.x, e.button.y);
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      return tracker.Move(kMouseSource, e.motion.x, e.motion.y);
    case SDL_FINGERDOWN: return tracker.Down(e.tfinger.fingerId, fx(e.tfinger.x), fy(e.tfinger.y));
    case SDL_FINGERMOTION: return tracker.Move(e.tfinger.fingerId, fx(e.tfinger.x), fy(e.tfinger.y));
    case SDL_FINGERUP: return tracker.Up(e.tfinger.fingerId, fx(e.tfinger.x), fy(e.tfinger.y));
    default: return false;
  }
}

}  // namespace screen
