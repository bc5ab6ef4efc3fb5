// The real program on a private Weston compositor: what it shows, what it costs when idle,
// pointer clicks, and a compositor it cannot use.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/weston_server.h"
#include "tests/support/x_pointer.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::RgbImage;

constexpr int kWidth = 800, kHeight = 480;

// Sets an environment variable for the programs started while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_old) setenv(m_name, m_old->c_str(), 1);
    else unsetenv(m_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// Weston as a window on a private X server: a compositor with a seat, so the X pointer clicks.
class WaylandEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!m_x.Start("1024x768x24", &why)) GTEST_FAIL() << why;
    if (!m_weston.Start(m_x.display(), kWidth, kHeight, &why)) GTEST_SKIP() << "no compositor: " << why;
  }

  // Only Wayland: the X server is Weston's, not the program's. The option overrules the environment.
  void StartProgram(std::vector<std::string> args) {
    ScopedEnv wayland("WAYLAND_DISPLAY", m_weston.socket());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    // In a sanitizer build: the GL driver behind SDL's Wayland window is unloaded before the exit's
    // leak check, so what it and SDL keep cannot be named in a suppression. Memory errors are still
    // caught here; the program's own leaks are checked on X by the display tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ScopedEnv noLeakCheck("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
    args.insert(args.begin(), {"--video", "wayland"});
    ASSERT_TRUE(m_run.Start(args));
  }

  // The first screen as the program renders it without any display.
  RgbImage Rendered() {
    ProgramRun render;
    const std::string png = render.Dir() + "/first.png";
    if (!render.Start({"--screenshot", png})) return {};
    render.Wait();
    return test_support::ReadPng(png);
  }

  // The compositor's output once it equals `want` (outside the pointer's sprite), else the last one.
  RgbImage ShownOnceItIs(const RgbImage& want, std::chrono::milliseconds limit) {
    RgbImage shown;
    for (auto end = Clock::now() + limit; Clock::now() < end;) {
      shown = WithoutPointer(m_weston.Screenshot(), want);
      if (!shown.Empty() && test_support::Compare(want, shown, 0).differing == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return shown;
  }

  // The compositor draws its pointer over the window; that square is taken from `want`.
  RgbImage WithoutPointer(RgbImage shown, const RgbImage& want) const {
    if (shown.width != want.width || shown.height != want.height) return shown;
    // The sprite's hot spot is a pixel or two inside it.
    for (int y = kPointerY - 8; y < kPointerY + kPointerBox; ++y)
      for (int x = kPointerX - 8; x < kPointerX + kPointerBox; ++x)
        for (int c = 0; c < 3; ++c) shown.At(x, y)[c] = want.At(x, y)[c];
    return shown;
  }

  // Weston's window is at the X server's origin, so its points are the compositor's.
  test_support::XPointer Pointer() const { return test_support::XPointer(m_x.display()); }
  void ClickAt(int x, int y) { Pointer().ClickAt({0, 0, kWidth, kHeight}, x, y); }
  // Weston moves its pointer by the X pointer's steps from where it last entered the window, so
  // the pointer enters anew from outside first; then a point there is the same point here.
  void ParkPointer() {
    Pointer().Xdotool("mousemove " + std::to_string(kWidth + 100) + " " + std::to_string(kHeight + 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Pointer().Xdotool("mousemove " + std::to_string(kPointerX) + " " + std::to_string(kPointerY));
  }

  std::vector<unsigned char> Settings() {
    std::ifstream f(m_run.Root() + "/NandFlash/VAQFuns/Settings.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  // A plain stretch of the dialog's face, where the pointer waits while the screen is read.
  static constexpr int kPointerX = 400, kPointerY = 300, kPointerBox = 48;

  screen_test::XvfbServer m_x;
  screen_test::WestonServer m_weston;
  ProgramRun m_run;
};

TEST_F(WaylandEndToEnd, FullScreenShowsExactlyTheRenderedFrameAndIdlesWithoutCpu) {
  RgbImage want = Rendered();
  ASSERT_EQ(want.width, kWidth);
  ASSERT_EQ(want.height, kHeight);
  ParkPointer();
  StartProgram({"--fullscreen"});
  RgbImage shown = ShownOnceItIs(want, std::chrono::seconds(15));
  ASSERT_FALSE(shown.Empty()) << "no screenshot from the compositor: " << m_weston.LogTail();
  test_support::ImageDifference diff = test_support::Compare(want, shown, 0);
  if (diff.differing != 0) test_support::WritePng(diff.picture, ::testing::TempDir() + "/wayland-diff.png");
  EXPECT_EQ(diff.differing, 0) << "largest channel difference " << diff.largest << "; " << m_run.Stderr();

  // Shown and nothing happening: the program sleeps on the compositor's connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double before = m_run.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LT(m_run.CpuSeconds() - before, 0.05) << "CPU seconds used while idle for 3 s";
}

TEST_F(WaylandEndToEnd, PointerTicksUsbAppliesAndExits) {
  RgbImage want = Rendered();
  ASSERT_FALSE(want.Empty());
  ParkPointer();
  StartProgram({"--fullscreen"});
  ASSERT_FALSE(ShownOnceItIs(want, std::chrono::seconds(15)).Empty());

  ClickAt(535 + 50, 62 + 15);  // "USB开启"
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ClickAt(630 + 40, 430 + 20);  // "应用"
  std::vector<unsigned char> saved;
  for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && saved.size() != 86;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    saved = Settings();
  }
  ASSERT_EQ(saved.size(), 86u) << m_run.Stderr() << m_weston.LogTail();
  EXPECT_EQ(saved[34], 1);
  EXPECT_EQ(saved[33], 0);  // SD stays off

  ClickAt(kWidth - 80 + 40, kHeight - 50 + 20);  // "退出"
  std::optional<int> status = m_run.WaitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value()) << "still running 10 s after Exit";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0) << m_run.Stderr();
}

// The compositor going away ends the program instead of leaving it spinning on a dead socket.
TEST_F(WaylandEndToEnd, CompositorEndingEndsTheProgram) {
  StartProgram({});
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_EQ(waitpid(m_run.Pid(), nullptr, WNOHANG), 0) << m_run.Stderr();
  m_weston.Stop();
  std::optional<int> status = m_run.WaitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value()) << "still running 10 s after the compositor ended";
  EXPECT_TRUE(WIFEXITED(*status)) << *status;
}

// A Wayland compositor the program cannot use: one line saying why, then the first screen goes to
// a PNG as with no display at all. A WAYLAND_DISPLAY with nothing behind it is not "no display"
// but a display asked for and missing: one line naming it, status 1, no PNG. Never a crash.
struct UnusableCase {
  const char* name;
  bool headlessCompositor;  // else no compositor at the socket
  const char* line;         // how the one line starts
  const char* reason;
  int status;
};
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class UnusableCompositor : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableCompositor, SaysWhyAndFallsBackToTheFirstScreenPng) {
  const UnusableCase& c = GetParam();
  screen_test::WestonServer weston;
  TempDir empty("funsetup-nowl");
  std::string socket = empty.str() + "/wayland-none";
  if (c.headlessCompositor) {
    std::string why;
    if (!weston.Start("", kWidth, kHeight, &why)) GTEST_SKIP() << "no compositor: " << why;
    socket = weston.socket();
  }
  TempDir state("funsetup-state");
  ProgramRun run;
  {
    ScopedEnv wayland("WAYLAND_DISPLAY", socket);
    ScopedEnv stateHome("XDG_STATE_HOME", state.str());
    ASSERT_TRUE(run.Start({"--video", "wayland"}));
  }
  std::optional<int> status = run.WaitForExit(std::chrono::seconds(15));
  ASSERT_TRUE(status.has_value()) << "still running: " << run.Stderr();
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WEXITSTATUS(*status), c.status) << run.Stderr();
  const std::string err = run.Stderr();
  size_t at = err.find(c.line);
  ASSERT_NE(at, std::string::npos) << err;
  std::string line = err.substr(at, err.find('\n', at) - at);
  EXPECT_NE(line.find(c.reason), std::string::npos) << line;
  const std::string png = state.str() + "/funsetup/first-screen.png";
  if (c.status == 0) {
    EXPECT_NE(line.find("goes to " + png), std::string::npos) << line;
    EXPECT_EQ(test_support::ReadPng(png).width, kWidth);
  } else {
    EXPECT_NE(line.find(socket + " cannot be reached"), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, UnusableCompositor,
    ::testing::Values(UnusableCase{"HeadlessWithoutSeat", true, "funsetup: no display (wayland: ", "no input seat", 0},
                      UnusableCase{"NoCompositor", false, "funsetup: WAYLAND_DISPLAY=", "no Wayland compositor at ", 1}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
