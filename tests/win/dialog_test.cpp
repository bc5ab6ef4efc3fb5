/*
 * Runs modal dialogs from a registered template and checks their life from first message to
 * destruction. A dialog procedure given to DialogBoxParamW does the work from inside the loop,
 * ends it with EndDialog, and the value passed there becomes the call's result. Handles and
 * rectangles are copied out through captured locals, because the window is gone once the call
 * returns. The fixture must register the template after its reset, or the runs would find none.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/win/win.h"

namespace {

constexpr int kTemplateId = 900;
constexpr int kExitId = IDOK;
constexpr int kBoxId = 1083;
constexpr int kStaticId = 1019;

// Positions and sizes are in dialog units, not pixels. The items are id, kind, style, text, then
// x, y, width and height.
const DialogTemplate kTemplate{
    kTemplateId, WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, u"System", 8, 0, 0, 100, 80,
    {
        {kExitId, ControlKind::PushButton, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, u"EXIT", 10, 20, 50, 14},
        {kBoxId, ControlKind::CheckBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, u"Check28", 7, 90, 43, 10},
        {kStaticId, ControlKind::Static, WS_CHILD | SS_CENTER, u"Static", 0, 0, 4, 8},
    }};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    RegisterDialogTemplate(&kTemplate);
  }
  void TearDown() override { ResetWindowSystem(); }
};

TEST_F(DialogTest, ControlOneEndsTheModalRunWithResultOne) {
  std::vector<UINT> seen;
  HWND dialog = 0;
  auto proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(m);
    if (m == WM_INITDIALOG) {
      // Every control exists by now.
      EXPECT_NE(GetDlgItem(h, kBoxId), 0u);
      EXPECT_FALSE(IsWindowVisible(h));
      // The dialog is still hidden here, so the click is posted as work for the modal loop instead
      // of being made during initialisation.
      PostMessageW(h, WM_APP, 0, 0);
      return TRUE;
    }
    if (m == WM_APP) ClickControl(GetDlgItem(h, kExitId));
    // Comparing the whole of w works because BN_CLICKED is 0, which leaves the high word empty.
    if (m == WM_COMMAND && w == IDOK) EndDialog(h, IDOK);
    return DefWindowProcW(h, m, w, l);
  };
  // The callback hands out the window's handle, so the test can ask after the run whether it still
  // exists.
  int result = DialogBoxParamW(kTemplateId, 0, proc, [&](HWND h) { dialog = h; });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(seen.front(), WM_SETFONT);
  EXPECT_EQ(seen.back(), WM_DESTROY);
}

TEST_F(DialogTest, TemplateUnitsBecomePixelsThroughTheFontsBaseUnits) {
  DialogBaseUnits b = GetDialogBaseUnits(u"System", 8);
  RECT box{}, dlgRect{};
  HFONT boxFont = 0, dlgFont = 0;
  auto proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_INITDIALOG) {
      box = GetWindowRect(GetDlgItem(h, kBoxId));
      dlgRect = GetWindowRect(h);
      boxFont = GetWindowFont(GetDlgItem(h, kBoxId));
      dlgFont = GetWindowFont(h);
      EndDialog(h, 5);
    }
    return DefWindowProcW(h, m, w, l);
  };
  EXPECT_EQ(DialogBoxParamW(kTemplateId, 0, proc), 5);
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height,
  // rounded to nearest by adding half the divisor. With base units 6 x 13, left is (42 + 2) / 4 =
  // 11 and top is (1170 + 4) / 8 = 146.
  EXPECT_EQ(box.left, (7 * b.x + 2) / 4);
  EXPECT_EQ(box.top, (90 * b.y + 4) / 8);
  EXPECT_EQ(box.Width(), (43 * b.x + 2) / 4);
  EXPECT_EQ(dlgRect.Width(), (100 * b.x + 2) / 4);
  EXPECT_EQ(boxFont, dlgFont);
  EXPECT_NE(boxFont, 0u);
  // The template's font goes with the dialog.
  EXPECT_EQ(GetFontInfo(boxFont), nullptr);
}

// The stand-in font's metrics are what every dialog's layout (and the reference images) rest on;
// the test above derives its pixels from them, so pin them here.
TEST(DialogBaseUnitsTest, StandInFontMetricsByPointSize) {
  struct Case {
    int pointSize;
    DialogBaseUnits expected;
  };
  const Case cases[] = {{8, {6, 13}}, {9, {6, 14}}, {10, {7, 16}}, {12, {8, 18}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointSize);
    DialogBaseUnits b = GetDialogBaseUnits(u"System", c.pointSize);
    EXPECT_EQ(b.x, c.expected.x);
    EXPECT_EQ(b.y, c.expected.y);
  }
}

TEST_F(DialogTest, UnknownTemplateFails) { EXPECT_EQ(DialogBoxParamW(12345, 0, nullptr), -1); }

TEST_F(DialogTest, QuitEndsNestedModalLoopsFromTheInside) {
  int outerResult = 0, innerResult = 0;
  auto inner = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_INITDIALOG) PostMessageW(h, WM_APP, 0, 0);
    if (m == WM_APP) PostQuitMessage(0);
    return DefWindowProcW(h, m, w, l);
  };
  auto outer = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_INITDIALOG) PostMessageW(h, WM_APP, 0, 0);
    // The inner run blocks inside the outer dialog's handler, so one quit has to end the inner
    // loop first and then still reach the outer one.
    if (m == WM_APP) innerResult = DialogBoxParamW(kTemplateId, h, inner);
    return DefWindowProcW(h, m, w, l);
  };
  outerResult = DialogBoxParamW(kTemplateId, 0, outer);
  EXPECT_EQ(innerResult, IDCANCEL);
  EXPECT_EQ(outerResult, IDCANCEL);
  EXPECT_TRUE(GetTopLevelWindows().empty());
}

TEST_F(DialogTest, EndDialogFromAWaitSourceEndsTheLoopWithoutAnotherMessage) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  HWND dialog = 0;
  AddWaitSource(fds[0], [&] {
    char c;
    // The byte has to be taken out, or the pipe would stay readable. A failed ASSERT leaves only
    // this lambda, and then EndDialog is not reached.
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    EndDialog(dialog, 9);
  });
  auto proc = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_INITDIALOG) {
      // The pipe becomes readable before the loop first waits, and no message is posted, so only
      // the wait source can end the run.
      EXPECT_EQ(write(fds[1], "x", 1), 1);
    }
    return DefWindowProcW(h, m, w, l);
  };
  EXPECT_EQ(DialogBoxParamW(kTemplateId, 0, proc, [&](HWND h) { dialog = h; }), 9);
  // Removed before the close, so the window system is not left watching a closed descriptor.
  RemoveWaitSource(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
