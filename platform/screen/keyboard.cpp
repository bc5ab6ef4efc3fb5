/*
 * Maps SDL key events to virtual keys and injects them through keybd_event, bringing Shift into
 * line with the event's modifiers first.
 */
#include "platform/screen/keyboard.h"

#include "platform/win/win.h"

namespace screen {

namespace {

struct KeyRow {
  SDL_Keycode sdl;
  BYTE vk;
};

constexpr KeyRow kKeys[] = {
    {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},    {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},      {SDLK_BACKSPACE, VK_BACK},
    {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},     {SDLK_KP_0, VK_NUMPAD0},
};

void SyncShift(bool down) {
  // GetAsyncKeyState is negative while the key is down; an event is injected only when the states
  // differ.
  if ((GetAsyncKeyState(VK_SHIFT) < 0) != down) keybd_event(VK_SHIFT, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
}

}  // namespace

BYTE VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<BYTE>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<BYTE>('0' + (key - SDLK_0));
  // SDL numbers the keypad 1..9 then 0.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<BYTE>(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
  for (const KeyRow& row : kKeys)
    if (row.sdl == key) return row.vk;
  return 0;
}

bool TranslateKeyEvent(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  BYTE vk = VirtualKeyOf(e.key.keysym.sym);
  // Must precede the key itself, so that it is handled with the right Shift state. Shift's own
  // events skip this, as they set the state themselves.
  if (vk != VK_SHIFT) SyncShift((e.key.keysym.mod & KMOD_SHIFT) != 0);
  if (vk) keybd_event(vk, static_cast<BYTE>(e.key.keysym.scancode), e.type == SDL_KEYUP ? KEYEVENTF_KEYUP : 0, 0);
  // An unmapped key is also reported as handled, which keeps the display from passing it on to the
  // pointer code.
  return true;
}

}  // namespace screen
