#include "platform/screen/video_backend.h"

#include <SDL_syswm.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace screen {

namespace {

bool Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for the negative values a plain char can hold.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// SDL's list holds the drivers built into it and can be read before video starts; being listed
// does not mean that a driver can start here.
bool SdlHasDriver(const BackendTraits& traits) {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (SameName(SDL_GetVideoDriver(i), traits.option)) return true;
  return false;
}

// SDL 2 before 2.30 dereferences the missing seat in its Wayland start-up and crashes (a
// compositor with no input device, such as a headless one, or a unit whose touch panel is
// unplugged). Ask the compositor first, on a connection of our own.
bool SdlNeedsSeat() {
  // Asks the SDL library actually loaded, which can be newer or older than the headers this was
  // built with.
  SDL_version v;
  SDL_GetVersion(&v);
  return SDL_VERSIONNUM(v.major, v.minor, v.patch) < SDL_VERSIONNUM(2, 30, 0);
}

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  // `data` is the `seat` flag that WaylandCanStart registered with the listener; it is set once a
  // seat is announced and never cleared.
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

bool WaylandCanStart(std::string* why) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return Fail(why, std::string("no Wayland compositor at ") + (name && *name ? name : "wayland-0") + ": " +
                         std::strerror(errno));
  }
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &seat);
  // The compositor announces its globals before it answers the round trip, so OnGlobal has seen
  // them all when this returns. Reading `seat` earlier would always find it false.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return Fail(why, "the Wayland compositor did not answer");
  if (!seat) {
    SDL_version v;
    SDL_GetVersion(&v);
    return Fail(why, "the Wayland compositor has no input seat, which SDL " + std::to_string(v.major) + "." +
                         std::to_string(v.minor) + "." + std::to_string(v.patch) + " cannot start without");
  }
  return true;
}

// libwayland writes its own complaints (a missing XDG_RUNTIME_DIR, ...) to stderr; the reason
// a back end failed is said once, in the program's own line.
void QuietWaylandLog(const char*, va_list) {}

}  // namespace

// Tries a short connection to each display named in the environment and closes it at once. An
// unset or empty variable is passed over, and two failures are joined by "; ".
std::string UnreachableDisplays() {
  wl_log_set_handler_client(QuietWaylandLog);
  std::string out;
  auto add = [&out](const std::string& what) {
    if (!out.empty()) out += "; ";
    out += what + " cannot be reached";
  };
  if (const char* x = std::getenv("DISPLAY"); x && *x) {
    if (::Display* d = XOpenDisplay(nullptr)) XCloseDisplay(d);
    else add(std::string("DISPLAY=") + x);
  }
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
    if (wl_display* d = wl_display_connect(nullptr)) wl_display_disconnect(d);
    else add(std::string("WAYLAND_DISPLAY=") + w);
  }
  return out;
}

const BackendTraits& TraitsOf(Backend backend) {
  for (const BackendTraits& t : kBackends)
    if (t.backend == backend) return t;
  // Keeps the returned reference valid for a value that has no row in the table.
  return kBackends[0];
}

std::optional<Backend> BackendNamed(std::string_view name) {
  for (const BackendTraits& t : kBackends)
    if (SameName(name, t.option)) return t.backend;
  return std::nullopt;
}

std::string BackendChoices() {
  std::string out;
  for (const BackendTraits& t : kBackends) {
    if (!out.empty()) out += '|';
    out += t.option;
  }
  return out;
}

std::vector<Backend> BackendsToTry(const std::string& requested, std::string* why) {
  std::string name = requested;
  const char* env = std::getenv("SDL_VIDEODRIVER");
  if (name.empty() && env && *env) name = env;
  if (!name.empty()) {
    std::optional<Backend> b = BackendNamed(name);
    if (!b) {
      Fail(why, (requested.empty() ? "SDL_VIDEODRIVER=" : "video back end ") + name + " is not one of " +
                    BackendChoices());
      return {};
    }
    if (!SdlHasDriver(TraitsOf(*b))) {
      Fail(why, std::string("this SDL has no ") + TraitsOf(*b).option + " back end");
      return {};
    }
    return {*b};
  }
  std::vector<Backend> out;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    if (std::optional<Backend> b = BackendNamed(SDL_GetVideoDriver(i))) out.push_back(*b);
  // SDL tries X11 first, so under a compositor that also runs Xwayland (cage sets DISPLAY) the
  // screen would go through Xwayland. A compositor's own protocol comes first where one is named.
  if (const char* wl = std::getenv("WAYLAND_DISPLAY"); wl && *wl)
    std::stable_partition(out.begin(), out.end(), [](Backend b) { return b == Backend::kWayland; });
  if (out.empty()) Fail(why, "this SDL has none of the back ends " + BackendChoices());
  return out;
}

bool StartVideo(Backend backend, std::string* why) {
  wl_log_set_handler_client(QuietWaylandLog);
  const BackendTraits& traits = TraitsOf(backend);
  if (backend == Backend::kWayland && SdlNeedsSeat() && !WaylandCanStart(why)) return false;
  // A compositor that wants client-side decorations (cage does) makes SDL 2 switch the window to
  // libdecor: it unmaps the window, and with no libdecor plugin never gives it a role again, so
  // nothing is ever shown. Our windows draw no frame of their own; the window keeps its role.
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0", SDL_HINT_OVERRIDE);
  // Over SDL_VIDEODRIVER too: the request was already read from it, or the option overrules it.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, traits.option, SDL_HINT_OVERRIDE);
  // On X the window surface goes straight through the server (no GL driver to load). Elsewhere
  // SDL has a window surface only as a texture; drawn 1:1 it still shows exactly the frame.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, traits.surfaceThroughTexture ? "1" : "0",
                          SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(why, SDL_GetError());
  return true;
}

// Points XCOMPOSEFILE at an empty file for the lifetime of this object. A value already in the
// environment, even an empty one, is left alone, and m_set records that so the destructor removes
// only what was set here.
EmptyComposeTable::EmptyComposeTable() : m_set(!std::getenv("XCOMPOSEFILE")) {
  if (m_set) setenv("XCOMPOSEFILE", "/dev/null", 1);
}

EmptyComposeTable::~EmptyComposeTable() {
  if (m_set) unsetenv("XCOMPOSEFILE");
}

bool OpenWakeFds(SDL_Window* window, Backend backend, WakeFds* out, std::string* why) {
  SDL_SysWMinfo info;
  // SDL checks this version to learn which layout of the struct the caller was built with, so it
  // has to be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return Fail(why, std::string("no window system info: ") + SDL_GetError());
  switch (backend) {
    case Backend::kX11:
      // info.info is a union, so the subsystem must match before its X11 member is read; the other
      // back ends check theirs in the same way.
      if (info.subsystem != SDL_SYSWM_X11) break;
      // This descriptor belongs to the X connection, so it goes into `fds` but not `owned`:
      // reading or closing it here would break the connection. The Wayland one is treated alike.
      out->fds.push_back(ConnectionNumber(info.info.x11.display));
      return true;
    case Backend::kWayland:
      if (info.subsystem != SDL_SYSWM_WAYLAND) break;
      out->fds.push_back(wl_display_get_fd(info.info.wl.display));
      return true;
    case Backend::kKmsDrm: {
      if (info.subsystem != SDL_SYSWM_KMSDRM) break;
      // Input comes from the event devices SDL opened; no hot-plugged device is followed.
      DIR* dir = opendir("/dev/input");
      // If the directory cannot be opened, or no device in it can, the call still succeeds with no
      // descriptors added.
      for (dirent* e = dir ? readdir(dir) : nullptr; e; e = readdir(dir)) {
        if (std::strncmp(e->d_name, "event", 5) != 0) continue;
        // A second opening of the device has its own event queue, so draining it takes nothing
        // from SDL. O_NONBLOCK is what lets DrainOwnedFd read until nothing is left instead of
        // hanging.
        int fd = open((std::string("/dev/input/") + e->d_name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        out->fds.push_back(fd);
        out->owned.push_back(fd);
      }
      if (dir) closedir(dir);
      return true;
    }
  }
  return Fail(why, std::string("the window is not on ") + TraitsOf(backend).option);
}

// Returns true while the descriptor is still usable, and for one that is not owned, which is left
// unread. The bytes are thrown away, as they serve only to wake the loop; left in place, they
// would keep the descriptor ready and the loop awake.
bool DrainOwnedFd(const WakeFds& wake, int fd) {
  bool owned = false;
  for (int o : wake.owned) owned = owned || o == fd;
  if (!owned) return true;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
  }
  // EAGAIN means the queue is empty, and EINTR leaves any rest for the next wake. End of file or
  // another error, such as ENODEV from an unplugged device, gives false.
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Closes the owned descriptors and forgets the borrowed ones; the emptied struct makes a second
// call harmless.
void CloseWakeFds(WakeFds* wake) {
  for (int fd : wake->owned) close(fd);
  *wake = {};
}

}  // namespace screen
