// Keyboard input from the display turned into the platform's key events.
#pragma once

#include <SDL.h>

#include "platform/base/wintypes.h"

namespace screen {

// The virtual key of an SDL key, or 0 for a key the dialogs have no use for.
BYTE VirtualKeyOf(SDL_Keycode key);

// Feeds one SDL key event to keybd_event; Shift follows the event's modifiers, so a Shift
// released while the window was not looking does not stay down. True when it was a key event.
bool TranslateKeyEvent(const SDL_Event& event);

}  // namespace screen
