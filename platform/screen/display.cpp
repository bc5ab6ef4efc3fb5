#include "platform/screen/display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <memory>

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/screen/damage.h"
#include "platform/screen/icon_surface.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/painter.h"
#include "platform/screen/pointer.h"
#include "platform/screen/render.h"
#include "platform/screen/video_backend.h"

namespace screen {

namespace {

// Enough rounds for the events that painting itself pulls in.
constexpr int kMaxIdleRounds = 64;

struct Display {
  ScreenOptions m_options;
  int m_width = 0, m_height = 0;
  SDL_Window* m_window = nullptr;
  Backend m_backend = Backend::kX11;
  bool m_shown = false;
  WakeFds m_wake;
  bool m_dirty = true;
  // The frame kept between paints: a change repaints only its windows' areas, an exposure only
  // uploads again.
  SurfacePtr m_frame;
  Damage m_damage;
  bool m_uploadAll = true;
  long m_paintedPixels = 0;
  PointerTracker m_pointer;
  HICON m_icon = 0;
  std::u16string m_title;
  bool m_titleSet = false;
};

// A message the loop handles may close the screen, so every step looks it up afresh.
std::unique_ptr<Display>& Current() {
  static std::unique_ptr<Display> display;
  return display;
}

void UpdateWindowDecoration(Display& d) {
  // The window the user is looking at names the screen.
  HWND front = GetActiveWindow();
  if (!front) return;
  std::u16string title = GetWindowTextW(front);
  if (!d.m_titleSet || title != d.m_title) {
    d.m_title = title;
    d.m_titleSet = true;
    SDL_SetWindowTitle(d.m_window, utf::ToUtf8(title).c_str());
  }
  HICON icon = GetWindowIcon(front, ICON_BIG);
  if (!icon && d.m_options.iconResource != 0) icon = LoadIconW(GetModuleInstance(), d.m_options.iconResource);
  if (icon && icon != d.m_icon) {
    d.m_icon = icon;
    if (SurfacePtr s = IconSurface(icon)) SDL_SetWindowIcon(d.m_window, s.get());
  }
}

// The areas that changed, painted into the kept frame; false when out of memory.
bool PaintChanges(Display& d, std::vector<SDL_Rect>* areas) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (!d.m_frame || d.m_frame->w != w || d.m_frame->h != h) {
    // A screenshot's kind of frame, so both show the same pixels.
    d.m_frame.reset(NewFrame());
    if (!d.m_frame) return false;
    d.m_damage.All();
    d.m_uploadAll = true;
  }
  *areas = d.m_damage.Take(w, h);
  Painter painter(Fonts());
  d.m_paintedPixels = 0;
  for (const SDL_Rect& r : *areas) {
    painter.Paint(d.m_frame.get(), r);
    d.m_paintedPixels += static_cast<long>(r.w) * r.h;
  }
  return true;
}

// Maps a window created hidden, once there is something to show: a window in front, or the loop
// idle (nothing more is coming). Inside a send of the dialog's initialisation, not yet.
bool ShowOnce(Display& d, bool idle) {
  if (d.m_shown) return true;
  if (!idle && !GetActiveWindow()) return false;
  SDL_ShowWindow(d.m_window);
  d.m_shown = true;
  d.m_uploadAll = true;
  if (d.m_options.onWindowShown) d.m_options.onWindowShown();
  return true;
}

void Present(Display& d, bool idle) {
  d.m_dirty = false;
  SDL_Surface* target = SDL_GetWindowSurface(d.m_window);
  if (!target) return;
  std::vector<SDL_Rect> areas;
  if (!PaintChanges(d, &areas)) return;
  if (!d.m_uploadAll && areas.empty()) return;
  UpdateWindowDecoration(d);
  if (!ShowOnce(d, idle)) return;
  // Shown only now: the map is answered and the whole frame follows at once.
  target = SDL_GetWindowSurface(d.m_window);
  if (!target) return;
  if (d.m_uploadAll) {
    d.m_uploadAll = false;
    SDL_BlitSurface(d.m_frame.get(), nullptr, target, nullptr);
    SDL_UpdateWindowSurface(d.m_window);
  } else {
    // Where SDL draws the surface through a texture it uploads it whole anyway.
    for (SDL_Rect r : areas) SDL_BlitSurface(d.m_frame.get(), &r, target, &r);
    SDL_UpdateWindowSurfaceRects(d.m_window, areas.data(), static_cast<int>(areas.size()));
  }
  if (d.m_options.onFramePresented) d.m_options.onFramePresented();
}

bool IsWindowEvent(const SDL_Event& e) { return e.type == SDL_WINDOWEVENT; }

void HandleWindowEvent(Display& d, const SDL_Event& e) {
  if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
      e.window.event == SDL_WINDOWEVENT_RESTORED) {
    d.m_uploadAll = true;
    d.m_dirty = true;
  }
}

// Handles every event SDL has or Xlib has buffered. True when there was any; *input when it
// queued input for the loop.
bool DrainEvents(Display& d, bool* input = nullptr) {
  bool any = false;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    any = true;
    if (e.type == SDL_QUIT) {
      PostQuitMessage(0);  // the window was closed: every modal loop ends
    } else if (IsWindowEvent(e)) {
      HandleWindowEvent(d, e);
    } else if (TranslateKeyEvent(e) || TranslateEvent(d.m_pointer, e, d.m_width, d.m_height)) {
      // Queued, keys and taps alike: the loop takes them and the windows' changes come back here.
      if (input) *input = true;
    }
    SDL_PumpEvents();
  }
  return any;
}

// While a send is blocked: only the window's own events. Input stays in SDL's queue, in order,
// until the loop drains it; reading the socket into that queue keeps it from looking ready.
bool DrainWindowEvents(Display& d) {
  bool any = false;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
    any = true;
    HandleWindowEvent(d, e);
    SDL_PumpEvents();
  }
  return any;
}

void OnIdle() {
  for (int round = 0; round < kMaxIdleRounds; ++round) {
    Display* d = Current().get();
    if (!d) return;
    if (d->m_dirty) Present(*d, true);
    // Painting talks to the X server, which may leave events in Xlib's buffer where poll cannot
    // see them: drain after the last paint, before the loop blocks.
    bool input = false;
    bool events = DrainEvents(*d, &input);
    if (input || !Current() || (!events && !Current()->m_dirty)) return;
  }
}

// The same, inside a blocked send: what changed is shown, input waits.
void OnBlocked() {
  for (int round = 0; round < kMaxIdleRounds; ++round) {
    Display* d = Current().get();
    if (!d) return;
    if (d->m_dirty) Present(*d, false);
    if (!DrainWindowEvents(*d) && !d->m_dirty) return;
  }
}

bool FailAndQuitVideo(std::string* why, const std::string& reason) {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (why) *why = reason;
  return false;
}

// The first back end that starts, in the order to try; else every one's reason on one line.
bool StartAnyBackend(const std::string& requested, Backend* started, std::string* why) {
  std::string reason;
  std::vector<Backend> order = BackendsToTry(requested, &reason);
  std::string reasons;
  for (Backend b : order) {
    if (StartVideo(b, &reason)) {
      *started = b;
      return true;
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += std::string(TraitsOf(b).option) + ": " + reason;
  }
  if (why) *why = order.empty() ? reason : reasons;
  return false;
}

}  // namespace

bool OpenDisplay(const ScreenOptions& options, std::string* why) {
  auto d = std::make_unique<Display>();
  d->m_options = options;
  d->m_width = options.width;
  d->m_height = options.height;

  // Ctrl-C should end the process as usual, not become a window-close event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL drops a press that it reads within 10 ms of the window getting the focus; on a touch
  // screen that is the first tap after the window appears, or any tap while the loop was busy.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The names SDL would otherwise give the window system and the screensaver ("My SDL
  // application", "Playing a game").
  if (!options.appName.empty()) {
    SDL_SetHint(SDL_HINT_APP_NAME, options.appName.c_str());
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, (options.appName + ": factory settings shown").c_str());
  }
  EmptyComposeTable noCompose;
  if (!StartAnyBackend(options.video, &d->m_backend, why)) return false;
  const BackendTraits& traits = TraitsOf(d->m_backend);
  // Faces and fontconfig are ready before there is a window to wait for them.
  Fonts().Prepare();
  // Mapped only once its first frame is painted, so the window appears with its content; where
  // SDL draws the surface through a texture, shown at once, as that path expects.
  const bool showsWithFirstFrame = !traits.surfaceThroughTexture;
  Uint32 flags = showsWithFirstFrame ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (options.fullscreen) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0)
      return FailAndQuitVideo(why, std::string(traits.option) + ": no display size: " + SDL_GetError());
    // The display's size without a mode switch, so the first frame comes sooner.
    d->m_width = bounds.w;
    d->m_height = bounds.h;
    x = bounds.x;
    y = bounds.y;
    // Where windows cannot be placed, the compositor is asked for full screen instead.
    flags |= traits.placesWindows ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  SDL_Rect usable;
  if (!options.fullscreen && SDL_GetDisplayBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (d->m_width > usable.w || d->m_height > usable.h)) {
    const std::string asked = std::to_string(d->m_width) + "x" + std::to_string(d->m_height);
    d->m_width = std::min(d->m_width, usable.w);
    d->m_height = std::min(d->m_height, usable.h);
    if (options.onWarning)
      options.onWarning("screen " + asked + " is larger than the display; using " + std::to_string(d->m_width) + "x" +
                        std::to_string(d->m_height));
  }
  d->m_shown = !showsWithFirstFrame;
  d->m_window = SDL_CreateWindow("", x, y, d->m_width, d->m_height, flags);
  if (!d->m_window)
    return FailAndQuitVideo(why, std::string(traits.option) + ": cannot open a window: " + SDL_GetError());
  // A window with nothing to paint on would pass for a shown screen: refuse it here instead.
  std::string reason;
  if (!SDL_GetWindowSurface(d->m_window)) reason = std::string("no window surface: ") + SDL_GetError();
  if (reason.empty()) OpenWakeFds(d->m_window, d->m_backend, &d->m_wake, &reason);
  if (!reason.empty()) {
    CloseWakeFds(&d->m_wake);
    SDL_DestroyWindow(d->m_window);
    return FailAndQuitVideo(why, std::string(traits.option) + ": " + reason);
  }
  // No text entry here; keeps input-method connections from being set up.
  SDL_StopTextInput();
  SetScreenSize(d->m_width, d->m_height);
  // Which way the screen went is otherwise invisible: cage offers both Wayland and Xwayland.
  NKDbgPrintfW(u"screen: %s %dx%d %s\n", utf::FromUtf8(traits.option).c_str(), d->m_width, d->m_height,
               options.fullscreen ? u"full screen" : u"window");
  Current() = std::move(d);
  for (int fd : Current()->m_wake.fds) {
    AddWaitSource(fd, [fd] {
      if (Display* cur = Current().get()) {
        if (!DrainOwnedFd(cur->m_wake, fd)) RemoveWaitSource(fd);
        DrainEvents(*cur);
      }
    });
    AddBlockedWaitSource(fd, [fd] {
      if (Display* cur = Current().get()) {
        if (!DrainOwnedFd(cur->m_wake, fd)) RemoveBlockedWaitSource(fd);
        DrainWindowEvents(*cur);
      }
    });
  }
  SetChangeListener([](HWND hwnd) {
    if (Display* cur = Current().get()) {
      cur->m_damage.WindowChanged(hwnd);
      cur->m_dirty = true;
    }
  });
  SetIdleHook(OnIdle);
  SetBlockedHook(OnBlocked);
  if (Current()->m_shown && options.onWindowShown) options.onWindowShown();
  return true;
}

void CloseDisplay() {
  std::unique_ptr<Display> d = std::move(Current());
  if (!d) return;
  SetIdleHook(nullptr);
  SetBlockedHook(nullptr);
  SetChangeListener(nullptr);
  for (int fd : d->m_wake.fds) {
    RemoveWaitSource(fd);
    RemoveBlockedWaitSource(fd);
  }
  CloseWakeFds(&d->m_wake);
  SDL_DestroyWindow(d->m_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool DisplayIsOpen() { return Current() != nullptr; }

long DisplayPaintedPixels() { return Current() ? Current()->m_paintedPixels : 0; }

}  // namespace screen
