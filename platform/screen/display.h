// Inside the screen: the desktop or full-screen SDL window and its events.
#pragma once

#include <string>

#include "platform/screen/screen.h"
#include "platform/win/win.h"

namespace screen {

// Opens the window on the first video back end that starts, sets the screen size and hooks into
// the message loop. False and a one-line reason when none can; then nothing is left open.
bool OpenDisplay(const ScreenOptions& options, std::string* why);
void CloseDisplay();
bool DisplayIsOpen();
// Pixels the last shown frame painted afresh: the changed areas only.
long DisplayPaintedPixels();

}  // namespace screen
