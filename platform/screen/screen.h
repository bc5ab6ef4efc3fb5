// The display of this process's windows: paints them with SDL2, turns mouse and touch input
// into queued pointer messages (mouse_event) as it turns keys into keybd_event, and writes
// screenshots. It only reads window state.
#pragma once

#include <functional>
#include <string>

namespace screen {

struct ScreenOptions {
  int width = 800, height = 480;  // a desktop window of this size
  bool fullscreen = false;        // the real display's size, borderless at 0,0
  bool headless = false;          // nothing shown; the program runs unseen
  std::string screenshotPath;     // set: no display; the first frame goes to this PNG, then the loop ends
  int iconResource = 0;           // the program's icon group, for a front window that has none; 0: none
  std::string video;              // x11, wayland or kmsdrm; empty: SDL_VIDEODRIVER, else as SDL chooses
  std::string appName;             // what the window system and the screensaver are told
  // One line for the user, such as a size that had to be cut to the display's.
  std::function<void(const std::string&)> onWarning;
  // Observers, mainly for measurements and tests.
  std::function<void()> onFramePresented;
  std::function<void()> onWindowShown;  // the window mapped, its first frame ready
  // After the screenshot; when empty the screen posts WM_QUIT with exit code 0 (written) or 1.
  std::function<void(bool written, const std::string& why)> onScreenshot;
};

// Sets the screen size (GetSystemMetrics) and, with a display, opens the window and hooks into
// the message loop: the display connection becomes a wait source, painting runs in the idle hook
// and only after a change. False and a one-line reason when no display can be reached.
bool Open(const ScreenOptions& options, std::string* why = nullptr);
// The displays the environment names (DISPLAY, WAYLAND_DISPLAY) that cannot be connected to,
// "DISPLAY=:7 cannot be reached"; empty when each named one answers or none is named.
std::string UnreachableDisplays();
void Close();
bool IsOpen();

// A software render of the current window state at the screen size; needs no display.
bool RenderToPng(const std::string& path, std::string* why = nullptr);

}  // namespace screen
