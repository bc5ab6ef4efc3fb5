// The real program on a virtual X display, used with the pointer as a person would.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/device_path.h"
#include "platform/screen/render.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/support/program_run.h"
#include "tests/support/x_pointer.h"
#include "tests/support/x_readback.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

using test_support::Geometry;

// The status line after a successful Apply, as the program's own renderer draws it.
class ApplyAndRender : public CFunSetupDlg {
 public:
  // Holds the status rectangle row by row, left to right, one 24-bit colour per pixel;
  // ShownStatusLine uses the same order, so the two vectors compare directly.
  std::vector<std::uint32_t> status;

 protected:
  // The base call comes first because the controls must exist before they are clicked. Everything
  // then happens inside initialisation: tick, Apply, render, copy the pixels, and end the dialog,
  // so DoModal returns without any user input.
  BOOL OnInitDialog() override {
    BOOL r = CFunSetupDlg::OnInitDialog();
    ::ClickControl(m_chkUsbOn.m_hWnd);
    ::ClickControl(m_btnApply.m_hWnd);
    SDL_Surface* frame = screen::RenderFrame();
    RECT s = ::GetWindowRect(m_stcStatus.m_hWnd);
    for (int y = s.top; y < s.bottom; ++y)
      for (int x = s.left; x < s.right; ++x) {
        // The pitch is in bytes and may exceed the width times four, so the row is found by byte
        // arithmetic before it is read as 32-bit pixels.
        auto* row = static_cast<std::uint8_t*>(frame->pixels) + y * frame->pitch;
        // The mask drops the top byte, which carries no colour, so it cannot make equal pixels
        // differ.
        status.push_back(reinterpret_cast<std::uint32_t*>(row)[x] & 0xFFFFFF);
      }
    SDL_FreeSurface(frame);
    EndDialog(IDCANCEL);
    return r;
  }
};

class DisplayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!m_server.Start("1024x768x24", &why)) GTEST_FAIL() << why;
  }
  void TearDown() override { m_server.Stop(); }

  void StartProgram() { ASSERT_TRUE(m_run.Start({}, m_server.display())); }

  Geometry FindWindow(std::chrono::milliseconds limit) { return Pointer().FindWindow("FunSetup", limit); }
  void ClickAt(const Geometry& g, int x, int y) { Pointer().ClickAt(g, x, y); }
  test_support::XPointer Pointer() const { return test_support::XPointer(m_server.display()); }

  // A missing file gives an empty vector instead of a failure, which lets the caller poll until
  // the file appears.
  std::vector<unsigned char> Settings() {
    std::ifstream f(m_root + "/NandFlash/VAQFuns/Settings.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  // Reads a 260 by 20 area of the window, 5200 pixels, out of the whole root image, whose rows are
  // 1024 pixels long. With the window at (112, 144), the first pixel is at index (144 + 395) *
  // 1024 + 112 + 540 = 552588. The window must lie fully on the display, and a failed readback
  // gives an empty vector.
  std::vector<std::uint32_t> ShownStatusLine(const Geometry& g) {
    auto all = screen_test::ReadRootPixels(m_server.display(), 1024, 768);
    std::vector<std::uint32_t> out;
    if (all.empty()) return out;
    for (int y = 395; y < 415; ++y)
      for (int x = 540; x < 800; ++x) out.push_back(all[static_cast<size_t>(g.y + y) * 1024 + static_cast<size_t>(g.x + x)]);
    return out;
  }

  screen_test::XvfbServer m_server;
  ProgramRun m_run;
  // These initialisers read m_run, so it has to stay declared before them.
  std::string m_dir = m_run.Dir(), m_root = m_run.Root();
};

TEST_F(DisplayEndToEnd, PointerTicksUsbAndApplyWritesItAndShowsSuccess) {
  StartProgram();
  Geometry g = FindWindow(std::chrono::seconds(15));
  ASSERT_GT(g.width, 0) << "no window titled FunSetup";
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 480);
  // Taken before any click, so the last check can prove that the line changed.
  auto emptyStatus = ShownStatusLine(g);

  ClickAt(g, 535 + 50, 62 + 15);  // "USB开启"
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ClickAt(g, 630 + 40, 430 + 20);  // "应用"
  std::vector<unsigned char> saved;
  // Polls for up to 10 s, since Apply runs in another process; a file that is absent or not yet 86
  // bytes long just means another round.
  for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && saved.size() != 86;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    saved = Settings();
  }
  ASSERT_EQ(saved.size(), 86u);
  EXPECT_EQ(saved[34], 1);
  EXPECT_EQ(saved[33], 0);  // SD stays off

  // What the display shows in the status line is exactly the success text as we render it.
  fs::SetDeviceRoot(m_dir + "/local");
  // The dialog run inside the test gets a device root of its own, so its Apply does not touch the
  // file the program under test has written.
  std::filesystem::create_directories(m_dir + "/local/NandFlash");
  res::RegisterResources();
  SetScreenSize(800, 480);
  ApplyAndRender expected;
  expected.DoModal();
  ASSERT_FALSE(expected.status.empty());
  std::vector<std::uint32_t> shown;
  // The saved file does not prove that the screen is already redrawn, so the pixels are polled as
  // well. On a timeout the last reading stays in shown and the comparison below fails on it.
  for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
    shown = ShownStatusLine(g);
    if (shown == expected.status) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(shown, expected.status);
  EXPECT_NE(shown, emptyStatus);
}

}  // namespace

namespace {

// "退出" ends the modal run, and with it the process: the application starts no loop of its own.
// A size larger than the display is cut to it, with one line saying so.
TEST_F(DisplayEndToEnd, ASizeLargerThanTheDisplayIsClampedWithOneWarning) {
  ASSERT_TRUE(m_run.Start({"--screen", "1920x1080"}, m_server.display()));
  Geometry g = FindWindow(std::chrono::seconds(15));
  ASSERT_GT(g.width, 0) << "no window titled FunSetup";
  EXPECT_EQ(g.width, 1024);
  EXPECT_EQ(g.height, 768);
  const std::string line = "funsetup: screen 1920x1080 is larger than the display; using 1024x768\n";
  const std::string err = m_run.Stderr();
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // The first and the last match coincide only if the line occurs once.
  EXPECT_EQ(err.find(line), err.rfind(line));
}

TEST_F(DisplayEndToEnd, ExitButtonEndsTheProgramWithStatusZeroAndWritesNothing) {
  StartProgram();
  Geometry g = FindWindow(std::chrono::seconds(15));
  ASSERT_GT(g.width, 0) << "no window titled FunSetup";
  // Works out to (760, 450) in the 800 by 480 window.
  ClickAt(g, 800 - 80 + 40, 480 - 50 + 20);  // "退出", bottom right
  std::optional<int> status = m_run.WaitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value()) << "still running 10 s after Exit";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // The folder's presence shows that start-up reached the device root, so the missing Settings.ini
  // below means that nothing was saved, not that the program never got that far.
  EXPECT_TRUE(std::filesystem::is_directory(m_root + "/NandFlash/VAQFuns"));
  EXPECT_FALSE(std::filesystem::exists(m_root + "/NandFlash/VAQFuns/Settings.ini"));
}

}  // namespace
