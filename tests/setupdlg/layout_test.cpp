/*
 * Checks where the setup dialog puts its controls on different screens and which of them each page
 * shows. The screen size must be set before Run, because the dialog is already laid out when the
 * test body starts. The page test sorts the child windows by visibility and size, then turns the
 * page and comes back to see that the same sets return.
 */
#include <ostream>
#include <set>

#include "tests/support/dialog_harness.h"

namespace {

// rows holds the expected top edges of the four button rows for this size; the columns do not move
// with the screen.
struct Screen {
  int cx, cy;
  int rows[4];
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.cx << "x" << s.cy; }

class Layout : public DialogTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(Layout, RowsAndBottomRightFollowTheScreen) {
  const Screen s = GetParam();
  SetScreenSize(s.cx, s.cy);
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    EXPECT_EQ(::GetWindowRect(d.m_hWnd), (RECT{0, 0, s.cx, s.cy}));
    // These three hang on the bottom right corner. On 800 by 480 Exit spans 720 to 800 across and
    // 430 to 470 down, Apply ends 10 pixels to its left, and the status line ends 15 pixels above
    // both.
    EXPECT_EQ(::GetWindowRect(d.Hwnd(IDC_EXIT)), (RECT{s.cx - 80, s.cy - 50, s.cx, s.cy - 10}));
    EXPECT_EQ(::GetWindowRect(d.Hwnd(IDC_APPLY)), (RECT{s.cx - 170, s.cy - 50, s.cx - 90, s.cy - 10}));
    EXPECT_EQ(::GetWindowRect(d.Hwnd(IDC_STATUS)), (RECT{s.cx - 260, s.cy - 85, s.cx, s.cy - 65}));
    struct Cell {
      UINT id;
      int row, x, width;
    };
    const Cell cells[] = {
        {IDC_TV_CMMB_SOFT, 0, 15, 140},
        {IDC_TV_DVB, 0, 170, 80},
        {IDC_TV_ANALOG, 0, 255, 80},
        {IDC_SPEED_CAMERA_ON, 1, 15, 150},
        {IDC_SPEED_CAMERA_OFF, 1, 170, 150},
        {IDC_CDC_ON, 1, 325, 100},
        {IDC_CDC_OFF, 1, 430, 100},
        {IDC_USB_ON, 1, 535, 100},
        {IDC_USB_OFF, 1, 640, 100},
        {IDC_TYRE_PRESSURE_ON, 2, 15, 150},
        {IDC_TYRE_PRESSURE_OFF, 2, 170, 150},
        {IDC_IPOD_ON, 2, 325, 100},
        {IDC_IPOD_OFF, 2, 430, 100},
        {IDC_SD_ON, 2, 535, 100},
        {IDC_SD_OFF, 2, 640, 100},
        {IDC_WHEEL_LEARN_ON, 3, 15, 150},
        {IDC_WHEEL_LEARN_OFF, 3, 170, 150},
        {IDC_KEY_LIGHT_ON, 3, 325, 100},
        {IDC_KEY_LIGHT_OFF, 3, 430, 100},
    };
    for (const Cell& c : cells) {
      int y = s.rows[c.row];
      EXPECT_EQ(::GetWindowRect(d.Hwnd(c.id)), (RECT{c.x, y, c.x + c.width, y + 30})) << c.id;
    }
    // Controls that got no place have an empty rectangle at the origin.
    for (UINT id : {IDC_TV_CMMB_HARD, IDC_POWEROFF_LIT, IDC_POWEROFF_DARK, IDC_TV_OFF, IDC_NEXT_PAGE, IDC_PREV_PAGE,
                    IDC_MACHINE_NUMBER})
      EXPECT_EQ(::GetWindowRect(d.Hwnd(id)), (RECT{0, 0, 0, 0})) << id;
  });
}

// The rows are evenly spaced, by 46, 60, 78 and 24 pixels in the order listed. At a height of 272
// the step is smaller than the 30 pixel buttons, so rows overlap by 6 and the first starts at -6,
// with no clamp to 0.
INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(Screen{800, 480, {16, 62, 108, 154}}, Screen{800, 600, {31, 91, 151, 211}},
                                           Screen{1024, 768, {48, 126, 204, 282}}, Screen{480, 272, {-6, 18, 42, 66}}),
                         [](const auto& p) { return std::to_string(p.param.cx) + "x" + std::to_string(p.param.cy); });

using Pages = DialogTest;

// Returns the ids of the child windows that match. sized counts only for visible ones; hidden ones
// are taken whatever their size. Controls sharing an id appear once, so the size of the set is a
// count of ids.
std::set<UINT> Where(TestDlg& d, bool visible, bool sized) {
  std::set<UINT> out;
  for (HWND h : ::GetChildWindows(d.m_hWnd)) {
    RECT r = ::GetWindowRect(h);
    bool hasSize = r.Width() > 0 && r.Height() > 0;
    if ((::IsWindowVisible(h) != FALSE) == visible && (!visible || hasSize == sized))
      out.insert(static_cast<UINT>(::GetDlgCtrlID(h)));
  }
  return out;
}

TEST_F(Pages, InitialPageShowsTheLaidOutControlsOnly) {
  const std::set<UINT> laidOut{IDC_TV_CMMB_SOFT,
                               IDC_TV_DVB,
                               IDC_TV_ANALOG,
                               IDC_SPEED_CAMERA_ON,
                               IDC_SPEED_CAMERA_OFF,
                               IDC_CDC_ON,
                               IDC_CDC_OFF,
                               IDC_USB_ON,
                               IDC_USB_OFF,
                               IDC_TYRE_PRESSURE_ON,
                               IDC_TYRE_PRESSURE_OFF,
                               IDC_IPOD_ON,
                               IDC_IPOD_OFF,
                               IDC_SD_ON,
                               IDC_SD_OFF,
                               IDC_WHEEL_LEARN_ON,
                               IDC_WHEEL_LEARN_OFF,
                               IDC_KEY_LIGHT_ON,
                               IDC_KEY_LIGHT_OFF,
                               IDC_STATUS,
                               IDC_APPLY,
                               IDC_EXIT};
  // Visible but without area. The two IDC_POWEROFF controls have no area either, but they are
  // hidden and so belong to the last set.
  const std::set<UINT> zeroSize{IDC_TV_CMMB_HARD, IDC_TV_OFF, IDC_MACHINE_NUMBER, IDC_NEXT_PAGE, IDC_PREV_PAGE};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    EXPECT_EQ(Where(d, true, true), laidOut);
    EXPECT_EQ(Where(d, true, false), zeroSize);
    EXPECT_EQ(Where(d, false, false).size(), 52u);
    EXPECT_TRUE(::IsWindowEnabled(d.Hwnd(IDC_MACHINE_NUMBER)));

    // The handler is called directly; the page buttons have no area here.
    d.OnPrevPage();
    EXPECT_TRUE(::IsWindowEnabled(d.Hwnd(IDC_NEXT_PAGE)));
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(IDC_PREV_PAGE)));
    for (UINT id : {IDC_RADIO_REGION_ON, IDC_ENCODER_NONE, IDC_MULTI_ANGLE, IDC_FM_PLUS, IDC_FM_SENS})
      EXPECT_TRUE(::IsWindowVisible(d.Hwnd(id))) << id;
    for (UINT id : {IDC_MA3_TIME_ON, IDC_MA3_TIME_OFF, IDC_UNLABELLED, IDC_RDS_OFF, IDC_VOICE_NORMAL})
      EXPECT_FALSE(::IsWindowVisible(d.Hwnd(id))) << id;

    d.OnNextPage();
    // Equal sets mean that what the other page showed is hidden again.
    EXPECT_EQ(Where(d, true, true), laidOut);
    EXPECT_EQ(Where(d, true, false), zeroSize);
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(IDC_NEXT_PAGE)));
    // The one difference from the initial state.
    EXPECT_TRUE(::IsWindowEnabled(d.Hwnd(IDC_PREV_PAGE)));
  });
}

}  // namespace
