// The SDL video back ends the screen runs on: an X server, a Wayland compositor, or KMS/DRM
// straight on the display hardware. One table says how each differs; the display does the rest.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

enum class Backend { kX11, kWayland, kKmsDrm };

struct BackendTraits {
  Backend backend;
  const char* option;  // the --video value, and SDL's name for the driver (SDL compares it ignoring case)
  // X11 has its own window surface; elsewhere SDL's window surface is a texture it draws with GL.
  bool surfaceThroughTexture;
  // Only an X11 window can be put at the display's origin; elsewhere full screen is asked of the
  // compositor (or is all there is, on KMS/DRM).
  bool placesWindows;
};

constexpr BackendTraits kBackends[] = {
    {Backend::kX11, "x11", false, true},
    {Backend::kWayland, "wayland", true, false},
    {Backend::kKmsDrm, "kmsdrm", true, false},
};

const BackendTraits& TraitsOf(Backend backend);
// The back end a --video value or SDL_VIDEODRIVER names, ignoring case; nullopt for any other.
std::optional<Backend> BackendNamed(std::string_view name);
// "x11|wayland|kmsdrm", for help texts and errors.
std::string BackendChoices();

// The back ends to try, in order: the requested one alone (an empty request takes
// SDL_VIDEODRIVER), else those this SDL has, in SDL's own order except that Wayland comes first
// when WAYLAND_DISPLAY names a compositor. Empty and a reason when the request names none of ours
// or this SDL lacks it.
std::vector<Backend> BackendsToTry(const std::string& requested, std::string* why);

// Starts SDL's video on one back end. False and a one-line reason, with SDL's video left closed.
bool StartVideo(Backend backend, std::string* why);

// While one lives, the input method that SDL's start-up and each new window open (Xlib's, or
// xkbcommon's on Wayland) finds an empty Compose table instead of parsing the locale's, most of
// the start's CPU. Nothing here takes typed text. A table the user names is kept; the programs
// this one starts later see the environment as it was.
class EmptyComposeTable {
 public:
  EmptyComposeTable();
  ~EmptyComposeTable();
  EmptyComposeTable(const EmptyComposeTable&) = delete;
  EmptyComposeTable& operator=(const EmptyComposeTable&) = delete;

 private:
  bool m_set;
};

// What the display waits on for the window's events: the X or Wayland connection, or on KMS/DRM
// the input devices SDL reads (each opened again here, so reading our copy takes nothing from SDL).
struct WakeFds {
  std::vector<int> fds;
  std::vector<int> owned;  // opened here; drained on wake-up and closed at the end
};
bool OpenWakeFds(SDL_Window* window, Backend backend, WakeFds* out, std::string* why);
// Reads away what is waiting on an fd of ours, so it does not stay ready; SDL's own is left alone.
// False when the device is gone: the fd would stay ready for ever and must no longer be waited on.
bool DrainOwnedFd(const WakeFds& wake, int fd);
void CloseWakeFds(WakeFds* wake);

}  // namespace screen
