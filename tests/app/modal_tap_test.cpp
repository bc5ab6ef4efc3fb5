// Input only to the window in front: with the keypad modal over the setup page, a tap where the
// page's "应用" lies outside the keypad runs nothing and saves nothing; once the keypad has ended,
// the same tap applies. The taps take the screen's road: queued, hit-tested when the loop takes
// them, clicked by the control.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "res/texts.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/support/settings_record.h"

namespace {

struct Point {
  int x, y;
};

HWND FrontWindow() {
  std::vector<HWND> all = GetTopLevelWindows();
  return all.empty() ? 0 : all.back();
}

// The screen point in the middle of a dialog's control.
Point CentreOf(HWND dialog, unsigned id) {
  HWND c = GetDlgItem(dialog, static_cast<int>(id));
  RECT r = GetWindowRect(c);
  int x = r.Width() / 2, y = r.Height() / 2;
  ClientToScreen(c, &x, &y);
  return Point{x, y};
}

void Tap(Point at) {
  mouse_event(MOUSEEVENTF_LEFTDOWN, at.x, at.y, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, at.x, at.y, 0, 0);
}

bool Inside(HWND window, Point at) {
  RECT r = GetWindowRect(window);
  return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
}

class ModalTapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    SetPaintChangePolicy(PaintChangePolicy::kAbort);
    char tmpl[] = "/tmp/funsetup-modal-tap-XXXXXX";
    m_root = mkdtemp(tmpl);
    std::filesystem::create_directories(m_root + "/NandFlash");
    fs::SetDeviceRoot(m_root);
    res::RegisterResources();
    SetScreenSize(1024, 768);
    dbg::SetSink([](const std::u16string&) {});
  }
  void TearDown() override {
    SetIdleHook(nullptr);
    dbg::SetSink({});
    ResetWindowSystem();
    std::filesystem::remove_all(m_root);
  }

  // The setup dialog as the program runs it; each step once the loop is idle, in whichever loop
  // runs then (the keypad's own while it is open).
  void Run(std::vector<std::function<void(HWND front)>> steps) {
    size_t next = 0;
    SetIdleHook([&] {
      if (next < steps.size()) {
        steps[next++](FrontWindow());
        PostMessageW(FrontWindow(), WM_NULL, 0, 0);  // one more idle round for the next step
      } else {
        PostQuitMessage(0);
      }
    });
    CFunSetupDlg dlg;
    dlg.DoModal();
    SetIdleHook(nullptr);
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
  }

  bool Saved() const { return std::filesystem::exists(test_support::SettingsIni(m_root)); }

  std::string m_root;
};

TEST_F(ModalTapTest, ATapBehindTheKeypadDoesNothingAndAppliesOnceItHasEnded) {
  HWND page = 0, keypad = 0;
  Point apply{};
  std::u16string statusWhileKeypad = u"-";
  bool savedWhileKeypad = true;
  std::u16string statusAfter;
  Run({[&](HWND front) {
         page = front;
         apply = CentreOf(page, IDC_APPLY);
         // What loading wrote goes, so that a save shows.
         std::filesystem::remove(test_support::SettingsIni(m_root));
         std::filesystem::remove(test_support::SettingsBak(m_root));
         SendMessageW(page, WM_COMMAND, IDC_MACHINE_NUMBER, 0);  // the keypad's loop runs the next steps
       },
       [&](HWND front) {
         keypad = front;
         ASSERT_NE(keypad, page);
         ASSERT_NE(GetDlgItem(keypad, static_cast<int>(IDC_KEYPAD_SET)), 0u) << "the keypad is not in front";
         ASSERT_FALSE(Inside(keypad, apply)) << "the keypad covers Apply: the tap would prove nothing";
         Tap(apply);
       },
       [&](HWND) {
         statusWhileKeypad = GetWindowTextW(GetDlgItem(page, static_cast<int>(IDC_STATUS)));
         savedWhileKeypad = Saved();
         Tap(CentreOf(keypad, IDC_KEYPAD_EXIT));  // ends the keypad, the same road
       },
       [&](HWND front) {
         EXPECT_EQ(front, page) << "the keypad did not end";
         Tap(apply);
       },
       [&](HWND) { statusAfter = GetWindowTextW(GetDlgItem(page, static_cast<int>(IDC_STATUS))); }});
  EXPECT_EQ(statusWhileKeypad, u"") << "Apply ran behind the keypad";
  EXPECT_FALSE(savedWhileKeypad);
  EXPECT_TRUE(Saved()) << "the tap after the keypad did not apply";
  EXPECT_EQ(statusAfter, res::kTextSavedMcuSilent);  // no MCU transfer window here
}

}  // namespace
