#include "platform/screen/pointer.h"

#include <cmath>

namespace screen {

bool PointerTracker::Down(SDL_FingerID source, int x, int y) {
  if (m_down && source != m_source) return false;  // another finger while one is held
  // The same pointer pressing again means its release got lost: the loop starts over with it.
  m_down = true;
  m_source = source;
  mouse_event(MOUSEEVENTF_LEFTDOWN, x, y, 0, 0);
  return true;
}

bool PointerTracker::Move(SDL_FingerID source, int x, int y) {
  if (!m_down || source != m_source) return false;
  mouse_event(MOUSEEVENTF_MOVE, x, y, 0, 0);
  return true;
}

bool PointerTracker::Up(SDL_FingerID source, int x, int y) {
  if (!m_down || source != m_source) return false;
  m_down = false;
  mouse_event(MOUSEEVENTF_LEFTUP, x, y, 0, 0);
  return true;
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
