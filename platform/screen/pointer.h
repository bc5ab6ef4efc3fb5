// Pointer input (mouse or one finger) turned into control clicks.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/win/win.h"

namespace screen {

// The push button or check box a press at screen point (x, y) lands on, or 0. Only the topmost
// visible top-level window under the point takes it; hidden, disabled and zero-size controls
// are passed over, statics and edits let presses through.
HWND HitTest(int x, int y);

// One pointer at a time: a press and a release on the same control is one ClickControl.
class PointerTracker {
 public:
  PointerTracker() = default;
  PointerTracker(const PointerTracker&) = delete;
  PointerTracker& operator=(const PointerTracker&) = delete;
  ~PointerTracker() { *m_alive = false; }

  // Each returns true when the pressed look changed.
  bool Down(SDL_FingerID source, int x, int y);
  bool Move(SDL_FingerID source, int x, int y);
  bool Up(SDL_FingerID source, int x, int y);
  void Cancel();
  // The control drawn pushed in: pressed and the pointer still over it, or released on it and its
  // click still running (a send inside the click may repaint meanwhile).
  HWND Pressed() const { return m_inside ? m_target : m_clicking; }

 private:
  bool m_down = false;
  SDL_FingerID m_source = 0;
  HWND m_target = 0;
  bool m_inside = false;
  HWND m_clicking = 0;
  // The click may end the screen and this tracker with it.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

constexpr SDL_FingerID kMouseSource = -1;

// Feeds one SDL event to the tracker; touch coordinates are scaled to width x height.
// Mouse events that SDL synthesises from touch are ignored: the finger events already count.
// Returns true when the pressed look changed.
bool TranslateEvent(PointerTracker& tracker, const SDL_Event& event, int width, int height);

}  // namespace screen
