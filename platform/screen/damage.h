// What the next paint must cover: where each changed window is now and where it was before.
#pragma once

#include <SDL.h>

#include <map>
#include <vector>

#include "platform/win/win.h"

namespace screen {

class Damage {
 public:
  // A change of a window's visible state (text, check, geometry, z-order, ...); 0: of anything.
  void WindowChanged(HWND hwnd);
  void All() { m_all = true; }
  // The areas of a width x height screen to paint, none overlapping
  // another; afterwards nothing is left. After a change of everything: the whole screen.
  std::vector<SDL_Rect> Take(int width, int height);

 private:
  void Add(const SDL_Rect& r);
  // Where a window and every window inside it are now, for the change that moves them next.
  void Remember(HWND hwnd, int originX, int originY);
  void RememberAll();
  // A look that follows from other windows: the control pushed in, and the focus mark, which
  // moves when another window comes to the front.
  void Follow(HWND* painted, HWND now);

  bool m_all = true;
  std::vector<SDL_Rect> m_rects;
  std::map<HWND, SDL_Rect> m_known;
  HWND m_focus = 0;
};

}  // namespace screen
