#include <set>

#include "tests/support/dialog_harness.h"

namespace {

struct Screen {
  int cx, cy;
  int rows[4];
};

class Layout : public DialogTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(Layout, RowsAndBottomRightFollowTheScreen) {
  const Screen s = GetParam();
  SetScreenSize(s.cx, s.cy);
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    EXPECT_EQ(::GetWindowRect(d.m_hWnd), (RECT{0, 0, s.cx, s.cy}));
    EXPECT_EQ(::GetWindowRect(d.Hwnd(1)), (RECT{s.cx - 80, s.cy - 50, s.cx, s.cy - 10}));
    EXPECT_EQ(::GetWindowRect(d.Hwnd(1006)), (RECT{s.cx - 170, s.cy - 50, s.cx - 90, s.cy - 10}));
    EXPECT_EQ(::GetWindowRect(d.Hwnd(1019)), (RECT{s.cx - 260, s.cy - 85, s.cx, s.cy - 65}));
    struct Cell {
      UINT id;
      int row, x, width;
    };
    const Cell cells[] = {
        {1027, 0, 15, 140},  {1028, 0, 170, 80},  {1029, 0, 255, 80},  {1017, 1, 15, 150}, {1018, 1, 170, 150},
        {1077, 1, 325, 100}, {1078, 1, 430, 100}, {1083, 1, 535, 100}, {1084, 1, 640, 100}, {1023, 2, 15, 150},
        {1024, 2, 170, 150}, {1079, 2, 325, 100}, {1080, 2, 430, 100}, {1081, 2, 535, 100}, {1082, 2, 640, 100},
        {1097, 3, 15, 150},  {1098, 3, 170, 150}, {1120, 3, 325, 100}, {1121, 3, 430, 100},
    };
    for (const Cell& c : cells) {
      int y = s.rows[c.row];
      EXPECT_EQ(::GetWindowRect(d.Hwnd(c.id)), (RECT{c.x, y, c.x + c.width, y + 30})) << c.id;
    }
    for (UINT id : {1076u, 1103u, 1104u, 1030u, 1091u, 1092u, 1031u})
      EXPECT_EQ(::GetWindowRect(d.Hwnd(id)), (RECT{0, 0, 0, 0})) << id;
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(Screen{800, 480, {16, 62, 108, 154}}, Screen{800, 600, {31, 91, 151, 211}},
                                           Screen{1024, 768, {48, 126, 204, 282}},
                                           Screen{480, 272, {-6, 18, 42, 66}}));

using Pages = DialogTest;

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
  const std::set<UINT> laidOut{1027, 1028, 1029, 1017, 1018, 1077, 1078, 1083, 1084, 1023, 1024,
                               1079, 1080, 1081, 1082, 1097, 1098, 1120, 1121, 1019, 1006, 1};
  const std::set<UINT> zeroSize{1076, 1030, 1031, 1091, 1092};
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    EXPECT_EQ(Where(d, true, true), laidOut);
    EXPECT_EQ(Where(d, true, false), zeroSize);
    EXPECT_EQ(Where(d, false, false).size(), 52u);
    EXPECT_TRUE(::IsWindowEnabled(d.Hwnd(1031)));

    d.OnPrevPage();
    EXPECT_TRUE(::IsWindowEnabled(d.Hwnd(1091)));
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(1092)));
    for (UINT id : {1025u, 1000u, 1105u, 1014u, 1016u}) EXPECT_TRUE(::IsWindowVisible(d.Hwnd(id))) << id;
    for (UINT id : {1101u, 1102u, 1106u, 1112u, 1108u}) EXPECT_FALSE(::IsWindowVisible(d.Hwnd(id))) << id;

    d.OnNextPage();
    EXPECT_EQ(Where(d, true, true), laidOut);
    EXPECT_EQ(Where(d, true, false), zeroSize);
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(1091)));
    // The one difference from the initial state.
    EXPECT_TRUE(::IsWindowEnabled(d.Hwnd(1092)));
  });
}

}  // namespace
