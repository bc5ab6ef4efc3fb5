// The screen on a real X display (a private Xvfb): what is shown, input through the server,
// the window's icon, and an idle loop that blocks.
#include <signal.h>
#include <sys/resource.h>
#include <sys/timerfd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/bus/bus.h"
#include "platform/screen/display.h"
#include "tests/screen/screen_fixture.h"
#include "tests/support/private_bus.h"
#include "tests/support/run_loop.h"
#include "tests/support/x_readback.h"
#include "tests/support/xvfb_server.h"

using namespace screen_test;
using Clock = std::chrono::steady_clock;

// SDL's video start-up opens libdbus, which keeps some memory until process exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

constexpr int kBoxId = 200, kStatusId = 210, kButtonId = 211;

class DisplayTest : public ScreenTest {
 protected:
  static void SetUpTestSuite() {
    m_server = new XvfbServer;
    if (!m_server->Start("800x480x24", &m_startError)) return;
    setenv("DISPLAY", m_server->display().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete m_server;
    m_server = nullptr;
  }
  void SetUp() override {
    if (m_server->display().empty()) GTEST_SKIP() << m_startError;
    ScreenTest::SetUp();
  }

  void OpenScreen(screen::ScreenOptions opts = {}) {
    opts.onFramePresented = [this] {
      ++m_frames;
      if (m_onFrame) m_onFrame();
      PostMessageW(m_dialog, WM_NULL, 0, 0);  // wakes the loop so RunLoop sees the frame
    };
    std::string why;
    ASSERT_TRUE(screen::Open(opts, &why)) << why;
  }

  bool RunLoop(const std::function<bool()>& done, int ms) { return screen_test::RunLoopUntil(m_dialog, done, ms); }

  // Pixels that differ between the X server's screen and a software render of the same state.
  int DifferencesFromDisplay() {
    std::vector<std::uint32_t> shown = ReadRootPixels(m_server->display(), 800, 480);
    if (shown.empty()) return -1;
    Frame f = Render();
    int diff = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 800; ++x) diff += shown[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] != Pixel(f.get(), x, y) ? 1 : 0;
    return diff;
  }

  // A page like the setup dialog's: two boxes, a status line and a button.
  void AddPage() {
    m_box = Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"USB开启", {15, 16, 140, 30}, kBoxId);
    Add(WindowKind::CheckBox, WS_VISIBLE | BS_AUTOCHECKBOX, u"USB关闭", {170, 16, 140, 30}, kBoxId + 1);
    Add(WindowKind::Static, WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, u"设置成功,重启后生效", {540, 395, 260, 20},
        kStatusId);
    Add(WindowKind::PushButton, WS_VISIBLE, u"应用", {630, 430, 80, 40}, kButtonId);
  }

  // The page full screen, its first frame up.
  void ShowPageFullScreen() {
    screen::ScreenOptions opts;
    opts.fullscreen = true;
    OpenScreen(opts);
    AddPage();
    ASSERT_TRUE(RunLoop([&] { return m_frames >= 1; }, 5000));
  }

  static XvfbServer* m_server;
  static std::string m_startError;
  int m_frames = 0;
  std::function<void()> m_onFrame;
  HWND m_box = 0;
};

XvfbServer* DisplayTest::m_server = nullptr;
std::string DisplayTest::m_startError;

TEST_F(DisplayTest, FullscreenShowsExactlyTheRenderedFrame) {
  screen::ScreenOptions opts;
  opts.width = 320;  // ignored: fullscreen takes the display's size
  opts.fullscreen = true;
  OpenScreen(opts);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  AddPage();
  ASSERT_TRUE(RunLoop([&] { return m_frames >= 1; }, 5000));
  EXPECT_EQ(DifferencesFromDisplay(), 0);
}

TEST_F(DisplayTest, ClickOnTheDisplayTogglesTheBoxAndRepaints) {
  ASSERT_NO_FATAL_FAILURE(ShowPageFullScreen());
  int before = m_frames;
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
  // xdotool talks to the server; our events queue up there until the loop reads them.
  ASSERT_EQ(std::system("xdotool mousemove 20 30 click 1"), 0);
  ASSERT_TRUE(RunLoop([&] { return SendMessageW(m_box, BM_GETCHECK, 0, 0) == 1; }, 5000));
  EXPECT_EQ(m_commands, std::vector<int>{kBoxId});
  ASSERT_TRUE(RunLoop([&] { return m_frames > before; }, 5000));
  EXPECT_EQ(DifferencesFromDisplay(), 0);
}

// Each change paints and uploads its own areas only, and the display ends up as a full render.
TEST_F(DisplayTest, ChangesRepaintOnlyTheirAreasAndTheDisplayMatches) {
  ASSERT_NO_FATAL_FAILURE(ShowPageFullScreen());
  RunLoop([] { return false; }, 200);  // let the first map and expose settle
  HWND status = GetDlgItem(m_dialog, kStatusId), button = GetDlgItem(m_dialog, kButtonId);
  HWND popup = 0;
  struct Step {
    const char* name;
    std::function<void()> change;
    long painted;  // pixels; -1: not checked
  };
  const Step steps[] = {
      {"tick", [&] { ClickControl(m_box); }, 140 * 30},
      {"move the status", [&] { MoveWindow(status, 300, 300, 260, 20, TRUE); }, 2 * 260 * 20},
      {"hide the button", [&] { ShowWindow(button, SW_HIDE); }, 80 * 40},
      {"a window above", [&] {
         popup = CreateWindowExW(WindowKind::Dialog, WS_POPUP | WS_VISIBLE, 0, u"", 100, 100, 200, 100, 0, 0, nullptr);
       }, 200 * 100},
      {"the window gone", [&] { DestroyWindow(popup); }, -1},
      {"untick", [&] { ClickControl(m_box); }, 140 * 30},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    int before = m_frames;
    step.change();
    ASSERT_TRUE(RunLoop([&] { return m_frames > before; }, 5000));
    if (step.painted >= 0) {
      EXPECT_EQ(screen::DisplayPaintedPixels(), step.painted);
    }
    EXPECT_EQ(DifferencesFromDisplay(), 0);
  }
}

TEST_F(DisplayTest, IdleLoopBlocksYetWakesForOtherSources) {
  ASSERT_NO_FATAL_FAILURE(ShowPageFullScreen());
  RunLoop([] { return false; }, 200);  // let the first map and expose settle

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  Clock::time_point written{}, woken{};
  AddWaitSource(pipeFds[0], [&] {
    char c;
    if (read(pipeFds[0], &c, 1) == 1) woken = Clock::now();
  });
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    written = Clock::now();
    if (write(pipeFds[1], "x", 1) != 1) return;
  });

  int framesBefore = m_frames;
  rusage r0{}, r1{};
  getrusage(RUSAGE_SELF, &r0);
  RunLoop([] { return false; }, 1000);
  getrusage(RUSAGE_SELF, &r1);
  writer.join();
  RemoveWaitSource(pipeFds[0]);
  close(pipeFds[0]);
  close(pipeFds[1]);

  auto us = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
  long cpuUs = us(r1.ru_utime) - us(r0.ru_utime) + us(r1.ru_stime) - us(r0.ru_stime);
  EXPECT_LT(cpuUs, 20000) << "CPU while idle";
  EXPECT_EQ(m_frames, framesBefore) << "repainted without a change";
  ASSERT_NE(woken, Clock::time_point{});
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(woken - written).count(), 100);
}

// The window appears with its content: it is mapped only once the first frame is painted.
TEST_F(DisplayTest, TheWindowIsMappedWithItsFirstFrame) {
  screen::ScreenOptions opts;
  long paintedAtShow = -1;
  int framesAtShow = -1;
  opts.onWindowShown = [&] {
    paintedAtShow = screen::DisplayPaintedPixels();
    framesAtShow = m_frames;
  };
  OpenScreen(opts);
  AddPage();
  EXPECT_EQ(MappedTopLevelWindows(m_server->display()), 0) << "mapped before anything was painted";
  ASSERT_TRUE(RunLoop([&] { return m_frames >= 1; }, 5000));
  EXPECT_EQ(MappedTopLevelWindows(m_server->display()), 1);
  EXPECT_EQ(framesAtShow, 0) << "shown once, before the first frame went up";
  EXPECT_EQ(paintedAtShow, 800 * 480) << "the whole first frame painted before the window was shown";
  EXPECT_EQ(DifferencesFromDisplay(), 0);
}

// A send that waits on another process while the dialog initialises, before any window is in
// front, leaves the window unmapped: it would appear empty.
TEST_F(DisplayTest, ASendBeforeAnyWindowIsInFrontDoesNotMapTheWindow) {
  ShowWindow(m_dialog, SW_HIDE);
  OpenScreen();
  WaitWhileBlocked(-1, 0, 0);  // the wait of a blocked send
  EXPECT_EQ(MappedTopLevelWindows(m_server->display()), 0);
  ShowWindow(m_dialog, SW_SHOW);
  WaitWhileBlocked(-1, 0, 0);
  EXPECT_EQ(MappedTopLevelWindows(m_server->display()), 1);
  EXPECT_EQ(DifferencesFromDisplay(), 0);
}

// A touch that arrives together with the window's focus (a busy start, a quick finger) is a
// click like any other; nothing on a kiosk screen asks to be focused first.
TEST_F(DisplayTest, AClickThatComesWithTheFocusCounts) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
  screen::ScreenOptions opts;
  opts.fullscreen = true;
  // Without a window manager, showing the window gives it the focus; the click is queued
  // behind that before the loop reads either.
  opts.onWindowShown = [] { EXPECT_EQ(std::system("xdotool mousemove 20 30 click 1"), 0); };
  OpenScreen(opts);
  AddPage();
  ASSERT_TRUE(RunLoop([&] { return SendMessageW(m_box, BM_GETCHECK, 0, 0) == 1; }, 5000)) << "the click was dropped";
  EXPECT_EQ(m_commands, std::vector<int>{kBoxId});
}

// The input method gets an empty Compose table while the screen opens; the programs started
// afterwards see the environment as it was, and a table the user names is left alone.
TEST_F(DisplayTest, OpeningLeavesTheComposeTableSettingAsItWas) {
  for (const char* before : {static_cast<const char*>(nullptr), "/tmp/my-compose"}) {
    SCOPED_TRACE(before ? before : "unset");
    if (before) setenv("XCOMPOSEFILE", before, 1);
    else unsetenv("XCOMPOSEFILE");
    std::string why;
    ASSERT_TRUE(screen::Open({}, &why)) << why;
    const char* after = std::getenv("XCOMPOSEFILE");
    EXPECT_EQ(after ? std::string(after) : "unset", before ? std::string(before) : "unset");
    screen::Close();
  }
  unsetenv("XCOMPOSEFILE");
}

TEST_F(DisplayTest, DesktopWindowHasTheRequestedSize) {
  screen::ScreenOptions opts;
  opts.width = 640;
  opts.height = 400;
  OpenScreen(opts);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 400);
  AddPage();
  EXPECT_TRUE(RunLoop([&] { return m_frames >= 1; }, 5000));
}

// The dialog's Apply in small: the button sets the status text, then sends to another process that
// is stopped, so the send waits out its whole bound.
TEST_F(DisplayTest, WhileASendWaitsTheScreenRepaintsAndInputWaitsForTheLoop) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
  std::string error;
  std::unique_ptr<bustest::PrivateBus> daemon = bustest::PrivateBus::Start(&error);
  ASSERT_TRUE(daemon) << error;
  ASSERT_TRUE(bus::ConnectTo(daemon->Address()));
  struct Leave {
    ~Leave() { bus::Disconnect(); }
  } leave;
  constexpr int kBoundMs = 1500;
  bus::SetSendTimeoutMs(kBoundMs);
  auto peer = bustest::Child::Start({BUS_PEER_HELPER, "--title", "Stopped"}, daemon->Address());
  ASSERT_EQ(peer->ReadLine(5000).rfind("ready ", 0), 0u);
  HWND stopped = FindWindowW(nullptr, u"Stopped");
  ASSERT_NE(stopped, 0u);
  peer->Signal(SIGSTOP);

  screen::ScreenOptions opts;
  opts.fullscreen = true;
  OpenScreen(opts);
  AddPage();
  HWND status = GetDlgItem(m_dialog, kStatusId);
  bool inSend = false, sendDone = false;
  LRESULT handled = -1;
  int framesInSend = 0, diffInSend = -1, diffAtReturn = -1, commandsAtReturn = -1;
  LRESULT boxAtReturn = -1;
  SetWindowProc(m_dialog, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COMMAND) m_commands.push_back(LOWORD(w));
    if (m == WM_COMMAND && LOWORD(w) == kButtonId) {
      SetWindowTextW(status, u"正在设置...");
      inSend = true;
      LRESULT r = 0;
      handled = SendMessageTimeoutW(stopped, WM_APP, 0, 0, SMTO_NORMAL, 0, &r);
      inSend = false;
      sendDone = true;
      commandsAtReturn = static_cast<int>(m_commands.size());
      diffAtReturn = DifferencesFromDisplay();
      boxAtReturn = SendMessageW(m_box, BM_GETCHECK, 0, 0);
    }
    return DefWindowProcW(h, m, w, l);
  });
  std::thread tapper;
  m_onFrame = [&] {
    if (!inSend || framesInSend++ > 0) return;
    // The frame now on the display, painted inside the send. Then, while the send sleeps, the
    // screen is exposed, which must be repainted, and the box is tapped, which must wait for the loop.
    diffInSend = DifferencesFromDisplay();
    tapper = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(CoverAndUncover(m_server->display(), 800, 480));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(std::system("xdotool mousemove 20 30 click 1"), 0);
    });
  };
  ASSERT_TRUE(RunLoop([&] { return m_frames >= 1; }, 5000));
  ASSERT_EQ(std::system("xdotool mousemove 660 450 click 1"), 0);
  ASSERT_TRUE(RunLoop([&] { return sendDone; }, kBoundMs + 5000));
  if (tapper.joinable()) tapper.join();

  EXPECT_EQ(handled, 0) << "a stopped process does not handle the message";
  EXPECT_GE(framesInSend, 1) << "the status change was painted while the send waited";
  EXPECT_EQ(diffInSend, 0) << "the display showed the new status and the button held down";
  EXPECT_GE(framesInSend, 2) << "the exposed screen was repainted inside the send";
  EXPECT_EQ(diffAtReturn, 0) << "nothing left white by the exposure";
  EXPECT_EQ(commandsAtReturn, 1) << "the tap on the box was not handled inside the send";
  EXPECT_EQ(boxAtReturn, BST_UNCHECKED);
  ASSERT_TRUE(RunLoop([&] { return SendMessageW(m_box, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000))
      << "the tap was kept for the loop";
  EXPECT_EQ(m_commands, (std::vector<int>{kButtonId, kBoxId}));
}

// The desktop window's icon: the front window's own, else the program's group from the options.
struct IconCase {
  const char* name;
  bool programIcon;  // ScreenOptions::iconResource names a registered group
  bool windowIcon;   // the dialog set its own with WM_SETICON
  std::vector<std::uint32_t> argb;  // on the X window; empty: no icon
};
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint32_t kPalette[16] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::uint8_t kProgramPixels[4] = {1, 2, 3, 0}, kWindowPixels[4] = {3, 3, 3, 3};
constexpr std::uint8_t kMask[4] = {0, 0, 0, 1};
const IconGroup kProgramIcon{901, {IconImage{2, 2, kPalette, kProgramPixels, kMask}}};
const IconGroup kWindowIcon{902, {IconImage{2, 2, kPalette, kWindowPixels, nullptr}}};

class DisplayIconTest : public DisplayTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(DisplayIconTest, DesktopWindowCarriesTheIcon) {
  const IconCase& c = GetParam();
  RegisterIconGroup(&kProgramIcon);
  RegisterIconGroup(&kWindowIcon);
  if (c.windowIcon) SendMessageW(m_dialog, WM_SETICON, ICON_BIG, LoadIconW(GetModuleInstance(), 902));
  screen::ScreenOptions opts;
  opts.iconResource = c.programIcon ? 901 : 0;
  OpenScreen(opts);
  AddPage();
  ASSERT_TRUE(RunLoop([&] { return m_frames >= 1; }, 5000));
  WindowIcon icon = ReadWindowIcon(m_server->display());
  EXPECT_EQ(icon.argb, c.argb);
  EXPECT_EQ(icon.width * icon.height, static_cast<int>(c.argb.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Icons, DisplayIconTest,
    // The program's icon masks its last pixel: transparent.
    ::testing::Values(IconCase{"ProgramIcon", true, false, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0}},
                      IconCase{"WindowIconWins", true, true, std::vector<std::uint32_t>(4, 0xFF0000FFu)},
                      IconCase{"WindowIconAlone", false, true, std::vector<std::uint32_t>(4, 0xFF0000FFu)},
                      IconCase{"None", false, false, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DisplayMissing, OpenFailsWithAOneLineReason) {
  const char* saved = std::getenv("DISPLAY");
  std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  std::string why;
  EXPECT_FALSE(screen::Open({}, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(why.find('\n'), std::string::npos);
  EXPECT_FALSE(screen::IsOpen());
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
}

}  // namespace
