// `funsetup --keypad`: the machine-number keypad as the real program shows it, on its own.
// On a private X display it is used with the pointer at the keys' laid-out places, against
// the AreaCode test builds; its first screen as a PNG is checked against the reference.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machineno/machine_no_dlg.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/screen/render.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "res/texts.h"
#include "tests/app/reference_images.h"
#include "tests/support/png_image.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_pointer.h"
#include "tests/support/x_readback.h"
#include "tests/support/xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::Geometry;
using test_support::RgbImage;

constexpr int kScreenW = 1024, kScreenH = 768;
constexpr char kRecordEnv[] = "AREACODE_RECORD_FILE";  // where the records build writes its call

// The keypad as this process renders it with the given texts, and where its controls lie.
struct RenderedKeypad {
  RgbImage frame;
  std::map<UINT, RECT> rects;
};

class RenderingKeypad : public CMachineNoDlg {
 public:
  std::u16string number, status;

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CMachineNoDlg::OnInitDialog();
    m_stcNumber.SetWindowText(number);
    m_stcStatus.SetWindowText(status);
    return r;
  }
};

RenderedKeypad Render(const std::u16string& number, const std::u16string& status) {
  TempDir root("keypad-render");
  std::filesystem::create_directories(root / "NandFlash");
  fs::SetDeviceRoot(root.str());
  res::RegisterResources();
  SetScreenSize(800, 480);
  dbg::SetSink([](const std::u16string&) {});
  RenderingKeypad k;
  k.number = number;
  k.status = status;
  RenderedKeypad out;
  // Taken once the keypad is shown and its loop is idle, as the screen would paint it.
  ::SetIdleHook([&] {
    if (!out.frame.Empty()) return;
    screen::SurfacePtr s(screen::RenderFrame());
    if (s) out.frame = reference::FromSurface(s.get());
    for (HWND child : ::GetChildWindows(k.m_hWnd))
      out.rects[static_cast<UINT>(::GetDlgCtrlID(child))] = ::GetWindowRect(child);
    k.EndDialog(IDCANCEL);
  });
  k.DoModal();
  ::SetIdleHook(nullptr);
  dbg::SetSink({});
  return out;
}

// The pixels of r in an image of the keypad.
std::vector<std::uint32_t> Region(const RgbImage& img, const RECT& r) {
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::uint8_t* p = img.At(x, y);
      out.push_back(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
    }
  return out;
}

// The key that types c.
UINT KeyFor(char c) {
  if (c >= 'A') return IDC_FIRST_LETTER_KEY + static_cast<UINT>(c - 'A');
  return c == '0' ? IDC_KEY_0 : IDC_FIRST_DIGIT_KEY + static_cast<UINT>(c - '1');
}

class KeypadOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!m_server.Start(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24", &why)) GTEST_FAIL() << why;
    // The child inherits it; the records build writes the call it got there.
    setenv(kRecordEnv, m_record.c_str(), 1);
    m_empty = Render(u"", u"");
    m_layout = m_empty.rects;
    ASSERT_EQ(m_layout.size(), 41u);
  }
  void TearDown() override {
    unsetenv(kRecordEnv);
    m_server.Stop();
  }

  // Starts the keypad with the library folder and finds its window (the template has no caption).
  void Start(const std::string& libDir) {
    ASSERT_TRUE(m_run.Start({"--keypad", "--lib-dir", libDir}, m_server.display()));
    m_window = FindProgramWindow(std::chrono::seconds(15));
    ASSERT_EQ(m_window.width, 800) << "no keypad window";
    ASSERT_EQ(m_window.height, 480);
    // Clicks count once the keypad is painted: its loop is running then.
    EXPECT_EQ(WaitForShown(m_empty, IDC_KEYPAD_EXIT), Region(m_empty.frame, m_layout.at(IDC_KEYPAD_EXIT)));
  }

  // The program's visible window; by its process, since the keypad's has no title.
  Geometry FindProgramWindow(std::chrono::milliseconds limit) {
    test_support::XPointer x(m_server.display());
    Geometry g;
    for (auto end = Clock::now() + limit; Clock::now() < end && g.width == 0; ) {
      const std::string id = x.Xdotool("search --onlyvisible --pid " + std::to_string(m_run.Pid()));
      if (!id.empty()) {
        std::istringstream in(x.Xdotool("getwindowgeometry --shell " + id.substr(0, id.find('\n'))));
        for (std::string line; std::getline(in, line);) {
          const size_t eq = line.find('=');
          if (eq == std::string::npos) continue;
          const int v = std::atoi(line.c_str() + eq + 1);
          const std::string k = line.substr(0, eq);
          if (k == "X") g.x = v;
          if (k == "Y") g.y = v;
          if (k == "WIDTH") g.width = v;
          if (k == "HEIGHT") g.height = v;
        }
      }
      if (g.width == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return g;
  }

  // A click in the middle of the control, where the keypad's layout put it.
  void Press(UINT id) {
    const RECT& r = m_layout.at(id);
    test_support::XPointer(m_server.display())
        .ClickAt(m_window, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // One click at a time: the program handles each before the next comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  void Type(const std::string& keys) {
    for (char c : keys) Press(KeyFor(c));
  }

  // The keypad's window as the X server shows it.
  RgbImage Shown() {
    std::vector<std::uint32_t> all = screen_test::ReadRootPixels(m_server.display(), kScreenW, kScreenH);
    RgbImage img;
    if (all.empty()) return img;
    img.width = 800;
    img.height = 480;
    img.rgb.resize(800 * 480 * 3);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 800; ++x) {
        const std::uint32_t p = all[static_cast<size_t>(m_window.y + y) * kScreenW + static_cast<size_t>(m_window.x + x)];
        std::uint8_t* q = img.At(x, y);
        q[0] = static_cast<std::uint8_t>(p >> 16);
        q[1] = static_cast<std::uint8_t>(p >> 8);
        q[2] = static_cast<std::uint8_t>(p);
      }
    return img;
  }

  // Waits until the control shows what the in-process render shows there; the last seen pixels.
  std::vector<std::uint32_t> WaitForShown(const RenderedKeypad& expected, UINT id) {
    const std::vector<std::uint32_t> want = Region(expected.frame, m_layout.at(id));
    std::vector<std::uint32_t> shown;
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end; ) {
      RgbImage img = Shown();
      if (!img.Empty()) shown = Region(img, m_layout.at(id));
      if (shown == want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shown;
  }

  // "退出", then the exit status once the program has ended by itself.
  void ExitEndsTheProgramWithZero() {
    Press(IDC_KEYPAD_EXIT);
    const std::optional<int> status = m_run.WaitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running 10 s after 退出";
    ASSERT_TRUE(WIFEXITED(*status)) << *status << "\n" << m_run.Stderr();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << m_run.Stderr();
  }

  screen_test::XvfbServer m_server;
  ProgramRun m_run;
  std::string m_record = m_run.Dir() + "/record";
  RenderedKeypad m_empty;
  std::map<UINT, RECT> m_layout;
  Geometry m_window;
};

TEST_F(KeypadOnDisplay, TypedNumberReachesTheLibraryWithItsLengthAndSuccessIsShown) {
  Start(std::string(BIN_DIR) + "/testlibs/records");
  // Eight keys fill the number; the ninth is ignored; "清除" takes the last one back.
  Type("12345678");
  Type("9");
  Press(IDC_KEYPAD_CLEAR);
  Type("A");
  Press(IDC_KEYPAD_SET);

  // The status shows once the call is over, so the record is complete by then.
  const RenderedKeypad expected = Render(u"1234567A", res::kTextNumberSet);
  EXPECT_EQ(WaitForShown(expected, IDC_KEYPAD_STATUS), Region(expected.frame, m_layout.at(IDC_KEYPAD_STATUS)))
      << m_run.Stderr();
  EXPECT_EQ(WaitForShown(expected, IDC_KEYPAD_NUMBER), Region(expected.frame, m_layout.at(IDC_KEYPAD_NUMBER)));
  ASSERT_TRUE(std::filesystem::exists(m_record)) << "SetAreaCode was not called\n" << m_run.Stderr();
  EXPECT_EQ(test_support::ReadText(m_record), std::string("8\n1234567A\0", 11)) << "the length, then the bytes with their NUL";
  EXPECT_NE(m_run.Stderr().find("Length = 9\n"), std::string::npos) << m_run.Stderr();
  ExitEndsTheProgramWithZero();
  // The setup dialog was never made: it would have created its settings folder.
  EXPECT_FALSE(std::filesystem::exists(m_run.Root() + "/NandFlash/VAQFuns"));
}

struct LibraryCase {
  const char* name;
  const char* libDir;  // under the build's bin folder; "" = a folder without the library
  const char16_t* status;
};
void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class KeypadLibrary : public KeypadOnDisplay, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(KeypadLibrary, StatusTellsTheLibrarysAnswer) {
  const LibraryCase& c = GetParam();
  TempDir empty("keypad-nolib");
  Start(*c.libDir ? std::string(BIN_DIR) + "/" + c.libDir : empty.str());
  Type("A");
  Press(IDC_KEYPAD_SET);
  const RenderedKeypad expected = Render(u"A", c.status);
  EXPECT_EQ(WaitForShown(expected, IDC_KEYPAD_STATUS), Region(expected.frame, m_layout.at(IDC_KEYPAD_STATUS)))
      << m_run.Stderr();
  EXPECT_FALSE(std::filesystem::exists(m_record));
  ExitEndsTheProgramWithZero();
}

INSTANTIATE_TEST_SUITE_P(Libraries, KeypadLibrary,
                         ::testing::Values(LibraryCase{"fails", "testlibs/fails", res::kTextNumberFailed},
                                           LibraryCase{"missing", "", res::kTextFileMissing}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same screen as the reference the in-process keypad was blessed from.
TEST_F(KeypadOnDisplay, TypedNumberLooksLikeItsReference) {
  Start(std::string(BIN_DIR) + "/testlibs/records");
  Type("K307");
  const RenderedKeypad expected = Render(u"K307", u"");
  WaitForShown(expected, IDC_KEYPAD_NUMBER);
  RgbImage shown = Shown();
  ASSERT_FALSE(shown.Empty());
  EXPECT_TRUE(reference::Matches("keypad_number_typed", shown, "keypad_number_typed.x11"));
  ExitEndsTheProgramWithZero();
}

TEST(KeypadScreenshot, HelpNamesTheKeypadOption) {
  EXPECT_NE(test_support::Shell(std::string(FUNSETUP_BIN) + " --help").find("\n  --keypad "), std::string::npos);
}

// --screenshot through --keypad: the reference, but with the empty number a fresh keypad shows.
TEST(KeypadScreenshot, FirstScreenIsTheReferenceWithAnEmptyNumber) {
  ProgramRun run;
  const std::string png = run.Dir() + "/keypad.png";
  ASSERT_TRUE(run.Start({"--keypad", "--screenshot", png}));
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run.Stderr();
  RgbImage shot = test_support::ReadPng(png);
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 480);
  EXPECT_FALSE(std::filesystem::exists(run.Root() + "/NandFlash/VAQFuns")) << "the setup dialog was made";

  // Where the reference shows its typed number, the screenshot shows what an empty keypad does.
  const RenderedKeypad empty = Render(u"", u"");
  const RECT number = empty.rects.at(IDC_KEYPAD_NUMBER);
  EXPECT_EQ(Region(shot, number), Region(empty.frame, number));
  RgbImage reference = test_support::ReadPng(reference::PathOf("keypad_number_typed"));
  ASSERT_FALSE(reference.Empty());
  for (int y = number.top; y < number.bottom; ++y)
    for (int x = number.left; x < number.right; ++x)
      for (int i = 0; i < 3; ++i) shot.At(x, y)[i] = reference.At(x, y)[i];
  EXPECT_TRUE(reference::Matches("keypad_number_typed", shot, "keypad_number_typed.screenshot"));
}

}  // namespace
