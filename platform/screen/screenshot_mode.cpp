/*
 * Runs the screen without a display, its state in one static slot that is filled while open. With
 * a screenshot path, the idle hook writes one frame and then tells the observer or, without one,
 * quits the loop.
 */
#include "platform/screen/screenshot_mode.h"

#include <memory>
#include <string>

#include "platform/win/win.h"

namespace screen {

namespace {

struct Unseen {
  ScreenOptions m_options;
  bool m_shotTaken = false;
};

std::unique_ptr<Unseen>& Current() {
  static std::unique_ptr<Unseen> unseen;
  return unseen;
}

void OnScreenshotIdle() {
  Unseen* u = Current().get();
  if (!u || u->m_shotTaken) return;
  // Set before the observer or a nested loop can run, so another idle call takes no second shot.
  u->m_shotTaken = true;
  std::string why;
  bool ok = RenderToPng(u->m_options.screenshotPath, &why);
  // A copy: the observer may close the screen.
  auto done = u->m_options.onScreenshot;
  if (done)
    done(ok, why);
  else
    PostQuitMessage(ok ? 0 : 1);
}

}  // namespace

void OpenUnseen(const ScreenOptions& options) {
  SetScreenSize(options.width, options.height);
  Current() = std::make_unique<Unseen>(Unseen{options});
  if (!options.screenshotPath.empty()) SetIdleHook(OnScreenshotIdle);
}

void CloseUnseen() {
  if (!Current()) return;
  if (!Current()->m_options.screenshotPath.empty()) SetIdleHook(nullptr);
  Current().reset();
}

bool UnseenIsOpen() { return Current() != nullptr; }

}  // namespace screen
