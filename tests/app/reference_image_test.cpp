// The program's screens against committed reference images, rendered in-process with the real
// dialogs on a temporary device root (the rule and the blessing: reference_images.h).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/screen/render.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/app/reference_images.h"
#include "tests/support/png_image.h"

namespace {

using test_support::RgbImage;

HWND FrontWindow() {
  std::vector<HWND> all = GetTopLevelWindows();
  return all.empty() ? 0 : all.back();
}

// What is done to the front window, once the loop is idle, before the screen is taken.
using Step = std::function<void(HWND front)>;

Step Click(unsigned id) {
  return [id](HWND front) { ClickControl(GetDlgItem(front, static_cast<int>(id))); };
}
// Keys as the keyboard driver reports them; the dialog's loop handles them before the next step.
Step Press(BYTE vk, int times = 1) {
  return [vk, times](HWND) {
    for (int i = 0; i < times; ++i) {
      keybd_event(vk, 0, 0, 0);
      keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
    }
  };
}
// Runs the keypad's own modal loop; the next step happens inside it.
Step OpenKeypad() {
  return [](HWND front) { SendMessageW(front, WM_COMMAND, IDC_MACHINE_NUMBER, 0); };
}

struct Screen {
  const char* name;  // also the reference's file name
  int width, height;
  std::vector<Step> steps;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// The setup dialog as the program starts it, steps taken one per idle round, then the frame.
RgbImage RenderScreen(const Screen& s) {
  ResetWindowSystem();
  char tmpl[] = "/tmp/funsetup-reference-XXXXXX";
  std::string root = mkdtemp(tmpl);
  std::filesystem::create_directories(root + "/NandFlash");
  fs::SetDeviceRoot(root);
  res::RegisterResources();
  SetScreenSize(s.width, s.height);
  dbg::SetSink([](const std::u16string&) {});

  RgbImage shot;
  size_t next = 0;
  SetIdleHook([&] {
    HWND front = FrontWindow();
    if (next < s.steps.size()) {
      s.steps[next++](front);
      PostMessageW(FrontWindow(), WM_NULL, 0, 0);  // one more idle round for the next step
    } else if (shot.Empty()) {
      screen::SurfacePtr frame(screen::RenderFrame());
      if (frame) shot = reference::FromSurface(frame.get());
      PostQuitMessage(0);  // ends the keypad's loop and the dialog's
    }
  });
  {
    CFunSetupDlg dlg;
    dlg.DoModal();
  }
  SetIdleHook(nullptr);
  dbg::SetSink({});
  ResetWindowSystem();
  std::filesystem::remove_all(root);
  return shot;
}

class ReferenceImageTest : public ::testing::TestWithParam<Screen> {};

TEST_P(ReferenceImageTest, ScreenMatchesItsReference) {
  const Screen& s = GetParam();
  RgbImage actual = RenderScreen(s);
  ASSERT_FALSE(actual.Empty()) << "no frame rendered";
  ASSERT_EQ(actual.width, s.width);
  ASSERT_EQ(actual.height, s.height);

  if (reference::Blessing()) {
    ASSERT_TRUE(test_support::WritePng(actual, reference::PathOf(s.name))) << reference::PathOf(s.name);
    std::printf("blessed %s\n", reference::PathOf(s.name).c_str());
    return;
  }
  EXPECT_TRUE(reference::Matches(s.name, actual));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ReferenceImageTest,
    ::testing::Values(
        Screen{"setup_800x480", 800, 480, {}},
        Screen{"setup_1024x768", 1024, 768, {}},
        Screen{"keypad_number_typed", 800, 480,
               {OpenKeypad(), Click(IDC_FIRST_LETTER_KEY + ('K' - 'A')), Click(IDC_FIRST_DIGIT_KEY + 2),
                Click(IDC_KEY_0), Click(IDC_FIRST_DIGIT_KEY + 6)}},
        // USB on and off are one choice: the click ticks one and clears the other.
        Screen{"usb_on_clicked", 800, 480, {Click(IDC_USB_ON)}},
        Screen{"status_after_apply", 800, 480, {Click(IDC_APPLY)}},
        // From "退出", the first stop, on to USB on, ticked with Space: the focus mark shows.
        Screen{"keyboard_usb_on_focused", 800, 480, {Press(VK_TAB, 15), Press(VK_SPACE)}}),
    [](const auto& p) { return std::string(p.param.name); });

// The comparison itself: shade noise passes, moved ink does not wherever it is, nor another size.
TEST(ReferenceCompare, ToleratesShadesNotMovedInk) {
  RgbImage base;
  base.width = 64;
  base.height = 32;
  base.rgb.assign(64 * 32 * 3, 0xC0);
  auto block = [](RgbImage img, int x0) {
    for (int y = 5; y < 15; ++y)
      for (int x = x0; x < x0 + 6; ++x) img.At(x, y)[0] = img.At(x, y)[1] = img.At(x, y)[2] = 0;
    return img;
  };
  RgbImage ink = block(base, 10);
  RgbImage shaded = ink;
  for (std::uint8_t& c : shaded.rgb) c = static_cast<std::uint8_t>(c > 0x20 ? c - 0x20 : c + 0x20);
  EXPECT_EQ(test_support::Compare(ink, shaded, reference::kChannelTolerance, reference::kWindow).differing, 0);

  test_support::ImageDifference moved = test_support::Compare(ink, block(base, 15), reference::kChannelTolerance, reference::kWindow);
  EXPECT_EQ(moved.differing, 2 * 5 * 10);
  EXPECT_EQ(moved.densest, 2 * 5 * 10);
  EXPECT_EQ(moved.largest, 0xC0);
  EXPECT_EQ(moved.picture.At(10, 5)[0], 0xFF);  // marked red
  EXPECT_EQ(moved.picture.At(10, 5)[1], 0x00);
  EXPECT_NE(moved.picture.At(0, 0)[1], 0x00);  // unchanged pixels are not

  // As many changed pixels spread out are no dense change.
  RgbImage speckled = base;
  for (int i = 0; i < 8; ++i) speckled.At(i * 8, (i % 2) * 16)[1] = 0;
  test_support::ImageDifference spread = test_support::Compare(base, speckled, reference::kChannelTolerance, reference::kWindow);
  EXPECT_EQ(spread.differing, 8);
  EXPECT_EQ(spread.densest, 1);

  RgbImage wider = base;
  wider.width = 65;
  wider.rgb.resize(65 * 32 * 3, 0xC0);
  EXPECT_EQ(test_support::Compare(base, wider, reference::kChannelTolerance, reference::kWindow).differing, 65 * 32);
}

}  // namespace
