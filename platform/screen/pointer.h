// Pointer input (mouse or one finger) turned into the platform's queued pointer messages.
#pragma once

#include <SDL.h>

#include "platform/win/win.h"

namespace screen {

// One pointer at a time: its press, moves and release become mouse_event calls; the loop then
// takes them as WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP, and the control clicks itself.
class PointerTracker {
 public:
  // Each returns true when it queued something.
  bool Down(SDL_FingerID source, int x, int y);
  bool Move(SDL_FingerID source, int x, int y);
  bool Up(SDL_FingerID source, int x, int y);

 private:
  bool m_down = false;
  SDL_FingerID m_source = 0;
};

constexpr SDL_FingerID kMouseSource = -1;

// Feeds one SDL event to the tracker; touch coordinates are scaled to width x height.
// Mouse events that SDL synthesises from touch are ignored: the finger events already count.
// Returns true when it queued a pointer message.
bool TranslateEvent(PointerTracker& tracker, const SDL_Event& event, int width, int height);

}  // namespace screen
