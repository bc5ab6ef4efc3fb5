#include "platform/screen/screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <memory>

#include "platform/base/utf.h"
#include "platform/screen/painter.h"
#include "platform/screen/pointer.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/render.h"
#include "platform/win/win.h"

namespace screen {

namespace {

constexpr int kIconResource = 128;
constexpr int kIconSize = 32;
// Enough rounds for a click that repaints and the events that painting itself pulls in.
constexpr int kMaxIdleRounds = 64;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct Display {
  ScreenOptions options;
  int width = 0, height = 0;
  SDL_Window* window = nullptr;
  int fd = -1;
  bool dirty = true;
  bool screenshotTaken = false;
  PointerTracker pointer;
  HICON icon = 0;
  std::u16string title;
  bool titleSet = false;
};

std::unique_ptr<FontCache>& FontSlot() {
  static std::unique_ptr<FontCache> fonts;
  return fonts;
}

std::unique_ptr<Display>& Current() {
  static std::unique_ptr<Display> display;
  return display;
}

int g_frames = 0;

SDL_Surface* NewFrame(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888); }

// The window the user is looking at: the topmost visible top-level one.
HWND FrontWindow() {
  std::vector<HWND> order = TopLevelZOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (IsWindowVisible(*it)) return *it;
  return 0;
}

SurfacePtr IconSurface(HICON icon) {
  const IconGroup* group = GetIconInfo(icon);
  if (!group || group->images.empty()) return nullptr;
  const IconImage* best = &group->images.front();
  for (const IconImage& img : group->images)
    if (img.width == kIconSize || (best->width != kIconSize && img.width > best->width)) best = &img;
  if (!best->pixels || !best->palette || best->width <= 0 || best->height <= 0) return nullptr;
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, best->width, best->height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!s) return nullptr;
  for (int y = 0; y < best->height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < best->width; ++x) {
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(best->width) + static_cast<size_t>(x);
      bool clear = best->mask && best->mask[i];
      row[x] = clear ? 0u : 0xFF000000u | (best->palette[best->pixels[i] & 0x0F] & 0xFFFFFFu);
    }
  }
  return s;
}

void UpdateWindowDecoration(Display& d) {
  HWND front = FrontWindow();
  if (!front) return;
  std::u16string title = GetWindowTextW(front);
  if (!d.titleSet || title != d.title) {
    d.title = title;
    d.titleSet = true;
    SDL_SetWindowTitle(d.window, utf::ToUtf8(title).c_str());
  }
  HICON icon = GetWindowIcon(front, ICON_BIG);
  if (!icon) icon = LoadIconW(GetModuleInstance(), kIconResource);
  if (icon && icon != d.icon) {
    d.icon = icon;
    if (SurfacePtr s = IconSurface(icon)) SDL_SetWindowIcon(d.window, s.get());
  }
}

void Present(Display& d) {
  d.dirty = false;
  SDL_Surface* target = SDL_GetWindowSurface(d.window);
  if (!target) return;
  // Painted on our own RGB888 frame, the same path as a screenshot, so both show the same pixels.
  SurfacePtr frame(RenderFrame(d.pointer.Pressed()));
  if (!frame) return;
  UpdateWindowDecoration(d);
  SDL_BlitSurface(frame.get(), nullptr, target, nullptr);
  SDL_UpdateWindowSurface(d.window);
  ++g_frames;
  if (d.options.onFramePresented) d.options.onFramePresented();
}

// Handles every event SDL has or Xlib has buffered. True when there was any.
bool DrainEvents(Display& d) {
  bool any = false;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    any = true;
    if (e.type == SDL_QUIT) {
      PostQuitMessage(0);  // the window was closed: every modal loop ends
    } else if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED)
        d.dirty = true;
    } else if (TranslateEvent(d.pointer, e, d.width, d.height)) {
      d.dirty = true;
    }
    if (!Current()) return any;  // a click closed the screen
    SDL_PumpEvents();
  }
  return any;
}

void OnIdle() {
  for (int round = 0; round < kMaxIdleRounds; ++round) {
    Display* d = Current().get();
    if (!d) return;
    if (d->dirty) Present(*d);
    // Painting talks to the X server, which may leave events in Xlib's buffer where poll cannot
    // see them: drain after the last paint, before the loop blocks.
    bool events = DrainEvents(*d);
    if (!Current() || (!events && !Current()->dirty)) return;
  }
}

void OnScreenshotIdle() {
  Display* d = Current().get();
  if (!d || d->screenshotTaken) return;
  d->screenshotTaken = true;
  std::string why;
  bool ok = RenderToPng(d->options.screenshotPath, &why);
  ++g_frames;
  auto done = d->options.onScreenshot;
  if (done)
    done(ok, why);
  else
    PostQuitMessage(ok ? 0 : 1);
}

bool Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

FontCache& Fonts() {
  if (!FontSlot()) FontSlot() = std::make_unique<FontCache>();
  return *FontSlot();
}

SDL_Surface* RenderFrame(HWND pressed) {
  SDL_Surface* frame = NewFrame(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (!frame) return nullptr;
  Painter(Fonts()).Paint(frame, pressed);
  return frame;
}

HWND PressedControl() { return Current() ? Current()->pointer.Pressed() : 0; }

bool RenderToPng(const std::string& path, std::string* why) {
  SurfacePtr frame(RenderFrame(PressedControl()));
  if (!frame) return Fail(why, "out of memory");
  return WritePng(frame.get(), path, why);
}

bool Open(const ScreenOptions& options, std::string* why) {
  if (Current()) Close();
  if (options.width <= 0 || options.height <= 0) return Fail(why, "screen size must be positive");
  auto d = std::make_unique<Display>();
  d->options = options;
  d->width = options.width;
  d->height = options.height;

  if (!options.screenshotPath.empty() || options.headless) {
    SetScreenSize(d->width, d->height);
    bool shot = !options.screenshotPath.empty();
    Current() = std::move(d);
    if (shot) SetIdleHook(OnScreenshotIdle);
    return true;
  }

  // Ctrl-C should end the process as usual, not become a window-close event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface straight through X (no OpenGL texture behind it): no GL driver to load,
  // and the pixels on the display are exactly those of the frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(why, std::string("no display: ") + SDL_GetError());
  Uint32 flags = SDL_WINDOW_SHOWN;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (options.fullscreen) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return Fail(why, std::string("no display size: ") + SDL_GetError());
    }
    // Borderless at the origin rather than a fullscreen mode: no mode switch, first frame sooner.
    d->width = bounds.w;
    d->height = bounds.h;
    x = bounds.x;
    y = bounds.y;
    flags |= SDL_WINDOW_BORDERLESS;
  }
  d->window = SDL_CreateWindow("", x, y, d->width, d->height, flags);
  if (!d->window) {
    std::string reason = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Fail(why, reason);
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(d->window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SDL_DestroyWindow(d->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Fail(why, "only an X11 display is supported");
  }
  // No text entry here; keeps input-method connections from being set up.
  SDL_StopTextInput();
  d->fd = ConnectionNumber(info.info.x11.display);
  SetScreenSize(d->width, d->height);
  Current() = std::move(d);
  AddWaitSource(Current()->fd, [] {
    if (Display* cur = Current().get()) DrainEvents(*cur);
  });
  SetChangeListener([](HWND) {
    if (Display* cur = Current().get()) cur->dirty = true;
  });
  SetIdleHook(OnIdle);
  return true;
}

void Close() {
  std::unique_ptr<Display> d = std::move(Current());
  if (!d) return;
  SetIdleHook(nullptr);
  if (d->window) {
    SetChangeListener(nullptr);
    RemoveWaitSource(d->fd);
    SDL_DestroyWindow(d->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  FontSlot().reset();
}

bool IsOpen() { return Current() != nullptr; }

int FramesPresented() { return g_frames; }

}  // namespace screen
