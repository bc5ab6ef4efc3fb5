/*
 * Sends a request either to unseen running or to a real display, closing whatever was open first.
 */
#include "platform/screen/screen.h"

#include "platform/screen/display.h"
#include "platform/screen/render.h"
#include "platform/screen/screenshot_mode.h"

namespace screen {

bool Open(const ScreenOptions& options, std::string* why) {
  // Comes before the size check, so a rejected call also leaves the earlier screen closed.
  Close();
  if (options.width <= 0 || options.height <= 0) {
    if (why) *why = "screen size must be positive";
    return false;
  }
  if (!options.screenshotPath.empty() || options.headless) {
    OpenUnseen(options);
    return true;
  }
  return OpenDisplay(options, why);
}

void Close() {
  if (!IsOpen()) return;
  CloseUnseen();
  CloseDisplay();
  ReleaseFonts();
}

bool IsOpen() { return UnseenIsOpen() || DisplayIsOpen(); }

}  // namespace screen
