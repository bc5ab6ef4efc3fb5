// The program used from a keyboard: in-process through the screen's own key translation, and the
// real program on a virtual X display with xdotool keys.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machineno/machine_no_dlg.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/screen/keyboard.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_pointer.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kUsbOnByte = 34;

std::vector<unsigned char> ReadSettings(const std::string& root) {
  std::ifstream f(root + "/NandFlash/VAQFuns/Settings.ini", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

HWND FrontWindow() {
  std::vector<HWND> all = GetTopLevelWindows();
  return all.empty() ? 0 : all.back();
}

// A key as SDL reports it, pressed and released.
void Type(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  EXPECT_TRUE(screen::TranslateKeyEvent(e));
  e.type = SDL_KEYUP;
  EXPECT_TRUE(screen::TranslateKeyEvent(e));
}

int FocusId() { return GetDlgCtrlID(GetFocus()); }

// The setup dialog on a temporary root, with steps taken one per idle round of whichever loop
// runs (the keypad's own loop inside a step that opens it); the loops end after the last step.
class KeyboardInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    std::filesystem::create_directories(m_root + "/NandFlash");
    fs::SetDeviceRoot(m_root);
    res::RegisterResources();
    SetScreenSize(800, 480);
    dbg::SetSink([](const std::u16string&) {});
  }
  void TearDown() override {
    SetIdleHook(nullptr);
    dbg::SetSink({});
    ResetWindowSystem();
  }

  // A step returns false to run again in the next round (at most kMaxRounds rounds in all).
  using Step = std::function<bool()>;
  static constexpr int kMaxRounds = 200;

  void Run(std::vector<Step> steps) {
    size_t next = 0;
    int rounds = 0;
    SetIdleHook([&] {
      if (next < steps.size() && ++rounds < kMaxRounds) {
        // Moved on first: a step may run the next ones inside a loop of its own.
        size_t now = next++;
        if (!steps[now]()) next = now;
        if (HWND front = FrontWindow()) PostMessageW(front, WM_NULL, 0, 0);
      } else {
        m_quitNeeded = true;
        PostQuitMessage(0);
      }
    });
    {
      CFunSetupDlg dlg;
      dlg.DoModal();
    }
    SetIdleHook(nullptr);
    EXPECT_EQ(next, steps.size()) << "the dialog ended before its last step";
  }

  static Step Do(std::function<void()> f) {
    return [f] {
      f();
      return true;
    };
  }
  // One Tab a round until the control has the focus.
  static Step TabTo(unsigned id) {
    return [id] {
      if (FocusId() == static_cast<int>(id)) return true;
      Type(SDLK_TAB);
      return false;
    };
  }

  // The steps ran out with the dialog still open.
  bool m_quitNeeded = false;
  TempDir m_temp{"funsetup-keys"};
  std::string m_root = m_temp.str();
};

TEST_F(KeyboardInProcess, TabSpaceAndEnterOnApplySaveTheBox) {
  Run({Do([] { SendMessageW(GetDlgItem(FrontWindow(), IDC_USB_OFF), BM_SETCHECK, BST_CHECKED, 0); }),
       TabTo(IDC_USB_ON), Do([] { Type(SDLK_SPACE); }),
       Do([] {
         EXPECT_EQ(SendMessageW(GetDlgItem(FrontWindow(), IDC_USB_ON), BM_GETCHECK, 0, 0), 1);
         // USB on and off are one choice: the key ran the box's rule like a touch.
         EXPECT_EQ(SendMessageW(GetDlgItem(FrontWindow(), IDC_USB_OFF), BM_GETCHECK, 0, 0), 0);
       }),
       TabTo(IDC_APPLY), Do([] { Type(SDLK_RETURN); })});
  std::vector<unsigned char> saved = ReadSettings(m_root);
  ASSERT_EQ(saved.size(), 86u);
  EXPECT_EQ(saved[kUsbOnByte], 1);
}

TEST_F(KeyboardInProcess, EnterOnABoxAndEscapeSaveNothing) {
  std::vector<unsigned char> before;
  Run({Do([&] { before = ReadSettings(m_root); }), TabTo(IDC_USB_ON),
       Do([] {
         Type(SDLK_SPACE);
         Type(SDLK_RETURN);  // no default button: Enter on a box leaves the dialog as it is
       }),
       Do([] {
         EXPECT_EQ(SendMessageW(GetDlgItem(FrontWindow(), IDC_USB_ON), BM_GETCHECK, 0, 0), 1);
         Type(SDLK_ESCAPE);
       })});
  EXPECT_FALSE(m_quitNeeded) << "Escape did not end the dialog";
  EXPECT_EQ(ReadSettings(m_root), before);
}

TEST_F(KeyboardInProcess, KeypadTypesLettersAndDigitsAndBackspaceClears) {
  HWND setup = 0;
  Run({Do([&] {
         setup = FrontWindow();
         SendMessageW(setup, WM_COMMAND, IDC_MACHINE_NUMBER, 0);  // its loop runs the next steps
       }),
       Do([] {
         Type(SDLK_a);  // lower case types the key's capital
         Type(SDLK_1);
         Type(SDLK_BACKSPACE);
         Type(SDLK_KP_2);
       }),
       Do([] {
         EXPECT_EQ(GetWindowTextW(GetDlgItem(FrontWindow(), IDC_KEYPAD_NUMBER)), u"A2");
         Type(SDLK_1, KMOD_LSHIFT);  // a shifted digit types nothing on an unknown layout
         Type(SDLK_b, KMOD_LSHIFT);
       }),
       Do([] {
         EXPECT_EQ(GetWindowTextW(GetDlgItem(FrontWindow(), IDC_KEYPAD_NUMBER)), u"A2B");
         Type(SDLK_ESCAPE);
       }),
       Do([&] { EXPECT_EQ(FrontWindow(), setup) << "Escape ended the keypad, as its exit does"; })});
}

// The setup dialog's tab stops from the first, as they stand once it is laid out.
std::vector<int> FirstPageTabOrder() {
  struct Order : CFunSetupDlg {
    std::vector<int> ids;
    BOOL OnInitDialog() override {
      BOOL r = CFunSetupDlg::OnInitDialog();
      HWND first = GetNextDlgTabItem(m_hWnd, 0, FALSE);
      for (HWND h = first; h && ids.size() < 100; h = GetNextDlgTabItem(m_hWnd, h, FALSE)) {
        ids.push_back(::GetDlgCtrlID(h));
        if (GetNextDlgTabItem(m_hWnd, h, FALSE) == first) break;
      }
      EndDialog(IDCANCEL);
      return r;
    }
  };
  TempDir t{"funsetup-order"};
  ResetWindowSystem();
  std::filesystem::create_directories(t.str() + "/NandFlash");
  fs::SetDeviceRoot(t.str());
  res::RegisterResources();
  SetScreenSize(800, 480);
  dbg::SetSink([](const std::u16string&) {});
  std::vector<int> ids;
  {
    Order order;
    order.DoModal();
    ids = order.ids;
  }
  dbg::SetSink({});
  ResetWindowSystem();
  return ids;
}

int IndexOf(const std::vector<int>& order, unsigned id) {
  auto at = std::find(order.begin(), order.end(), static_cast<int>(id));
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

std::string Tabs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += " Tab";
  return keys;
}

// The real program on a virtual X display, typed at through the X server.
class KeyboardOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
    std::string why;
    if (!m_server.Start("1024x768x24", &why)) GTEST_FAIL() << why;
  }
  void TearDown() override { m_server.Stop(); }

  test_support::Geometry Start() {
    EXPECT_TRUE(m_run.Start({}, m_server.display()));
    test_support::Geometry g = Pointer().FindWindow("FunSetup", std::chrono::seconds(15));
    // No window manager: the keyboard goes to the window under the pointer.
    if (g.width > 0) Pointer().Xdotool("mousemove " + std::to_string(g.x + 5) + " " + std::to_string(g.y + 5));
    return g;
  }
  void Keys(const std::string& keys) { Pointer().Xdotool("key --delay 30 " + keys); }
  test_support::XPointer Pointer() const { return test_support::XPointer(m_server.display()); }

  screen_test::XvfbServer m_server;
  ProgramRun m_run;
};

TEST_F(KeyboardOnDisplay, TabToUsbSpaceThenOnToApplyAndEnterSaves) {
  test_support::Geometry g = Start();
  ASSERT_GT(g.width, 0) << "no window titled FunSetup";
  std::vector<unsigned char> before = ReadSettings(m_run.Root());
  std::vector<int> order = FirstPageTabOrder();
  int usb = IndexOf(order, IDC_USB_ON), apply = IndexOf(order, IDC_APPLY);
  ASSERT_GE(usb, 0);
  ASSERT_GE(apply, 0);
  int n = static_cast<int>(order.size());
  // On to Apply wraps round the end of the order; Shift+Tab and back is checked on the way.
  Keys(Tabs(usb) + " space" + Tabs((apply - usb + n) % n) + " shift+Tab Tab Return");
  std::vector<unsigned char> saved;
  for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
    saved = ReadSettings(m_run.Root());
    if (saved.size() == 86 && saved != before) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(saved.size(), 86u);
  EXPECT_EQ(saved[kUsbOnByte], 1);
  EXPECT_FALSE(m_run.WaitForExit(std::chrono::milliseconds(200))) << "Apply keeps the dialog open";
}

TEST_F(KeyboardOnDisplay, EscapeEndsTheProgramWithoutSaving) {
  test_support::Geometry g = Start();
  ASSERT_GT(g.width, 0) << "no window titled FunSetup";
  std::vector<unsigned char> before = ReadSettings(m_run.Root());
  int usb = IndexOf(FirstPageTabOrder(), IDC_USB_ON);
  ASSERT_GE(usb, 0);
  Keys(Tabs(usb) + " space Escape");
  std::optional<int> status = m_run.WaitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "still running after Escape";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_EQ(ReadSettings(m_run.Root()), before);
}

}  // namespace
