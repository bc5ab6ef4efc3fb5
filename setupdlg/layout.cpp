// Full-screen layout of the visible page, and the two page switches.
#include "setupdlg/fun_setup_dlg.h"

namespace {

enum class Y { Fixed, Row0, Row1, Row2, Row3, Bottom50, Bottom85 };
enum class X { Fixed, Right80, Right170, Right260 };

struct Move {
  UINT id;  // 0: the dialog itself
  X xFrom;
  int x;
  Y yFrom;
  int y;
  int width, height;  // -1: the screen's width or height
};

constexpr Move kMoves[] = {
    {0, X::Fixed, 0, Y::Fixed, 0, -1, -1},
    {1, X::Right80, 0, Y::Bottom50, 0, 80, 40},
    {1006, X::Right170, 0, Y::Bottom50, 0, 80, 40},
    {1019, X::Right260, 0, Y::Bottom85, 0, 260, 20},
    {1027, X::Fixed, 15, Y::Row0, 0, 140, 30},
    {1076, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {1028, X::Fixed, 170, Y::Row0, 0, 80, 30},
    {1103, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {1029, X::Fixed, 255, Y::Row0, 0, 80, 30},
    {1104, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {1030, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {1017, X::Fixed, 15, Y::Row1, 0, 150, 30},
    {1018, X::Fixed, 170, Y::Row1, 0, 150, 30},
    {1077, X::Fixed, 325, Y::Row1, 0, 100, 30},
    {1078, X::Fixed, 430, Y::Row1, 0, 100, 30},
    {1083, X::Fixed, 535, Y::Row1, 0, 100, 30},
    {1084, X::Fixed, 640, Y::Row1, 0, 100, 30},
    {1023, X::Fixed, 15, Y::Row2, 0, 150, 30},
    {1024, X::Fixed, 170, Y::Row2, 0, 150, 30},
    {1079, X::Fixed, 325, Y::Row2, 0, 100, 30},
    {1080, X::Fixed, 430, Y::Row2, 0, 100, 30},
    {1081, X::Fixed, 535, Y::Row2, 0, 100, 30},
    {1082, X::Fixed, 640, Y::Row2, 0, 100, 30},
    {1097, X::Fixed, 15, Y::Row3, 0, 150, 30},
    {1098, X::Fixed, 170, Y::Row3, 0, 150, 30},
    {1120, X::Fixed, 325, Y::Row3, 0, 100, 30},
    {1121, X::Fixed, 430, Y::Row3, 0, 100, 30},
    {1091, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {1092, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {1031, X::Fixed, 0, Y::Fixed, 0, 0, 0},
};

constexpr UINT kNextHideFirst[] = {1093, 1094, 1095, 1096, 1103, 1104, 1112, 1113, 1118, 1119, 1099,
                                   1100, 1111, 1108, 1109, 1110, 1101, 1102, 1114, 1115, 1116, 1117};
constexpr UINT kNextShow[] = {1017, 1018, 1023, 1024, 1027, 1028, 1029, 1030, 1076,
                              1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084};
constexpr UINT kNextHideThen[] = {1072, 1073, 1074, 1025, 1026, 1087, 1088, 1089, 1090, 1004,
                                  1000, 1001, 1002, 1003, 1105, 1085, 1086, 1106, 1007, 1008,
                                  1009, 1010, 1107, 1011, 1014, 1016, 1015, 1020, 1022, 1021};

constexpr UINT kPrevHideFirst[] = {1093, 1094, 1095, 1096, 1103, 1104, 1112, 1113, 1118, 1119};
constexpr UINT kPrevShowFirst[] = {1025, 1026};
constexpr UINT kPrevHideThen[] = {1099, 1100, 1111, 1108, 1109, 1110, 1114, 1115, 1116, 1117};
constexpr UINT kPrevShowThen[] = {1017, 1018, 1023, 1024, 1027, 1028, 1029, 1030, 1076, 1072, 1073,
                                  1074, 1077, 1078, 1087, 1088, 1079, 1080, 1081, 1082, 1083, 1084,
                                  1089, 1090, 1004, 1000, 1001, 1002, 1003, 1105, 1085, 1086, 1007,
                                  1008, 1009, 1010, 1107, 1011, 1014, 1016, 1015, 1020, 1022, 1021};

}  // namespace

void CFunSetupDlg::LayoutControls() {
  const INT cx = ::GetSystemMetrics(SM_CXSCREEN);
  const INT cy = ::GetSystemMetrics(SM_CYSCREEN);
  // Signed 32-bit: on small screens the step and remainder go negative and
  // truncate toward zero, which the row positions rely on.
  const INT step = (cy - 330) / 9;
  const INT y0 = step + ((cy - 480) % 9) / 2;
  auto rowY = [&](INT n) { return y0 + n * (step + 30); };

  for (const Move& m : kMoves) {
    INT x = m.x;
    switch (m.xFrom) {
      case X::Fixed: break;
      case X::Right80: x = cx - 80; break;
      case X::Right170: x = cx - 170; break;
      case X::Right260: x = cx - 260; break;
    }
    INT y = m.y;
    switch (m.yFrom) {
      case Y::Fixed: break;
      case Y::Row0: y = rowY(0); break;
      case Y::Row1: y = rowY(1); break;
      case Y::Row2: y = rowY(2); break;
      case Y::Row3: y = rowY(3); break;
      case Y::Bottom50: y = cy - 50; break;
      case Y::Bottom85: y = cy - 85; break;
    }
    INT w = m.width < 0 ? cx : m.width;
    INT h = m.height < 0 ? cy : m.height;
    if (m.id == 0) MoveWindow(x, y, w, h, TRUE);
    else Control(m.id)->MoveWindow(x, y, w, h, TRUE);
  }
  OnNextPage();
}

void CFunSetupDlg::OnNextPage() {
  m_Ctl1091.EnableWindow(FALSE);
  m_Ctl1092.EnableWindow(TRUE);
  for (UINT id : kNextHideFirst) Control(id)->ShowWindow(SW_HIDE);
  for (UINT id : kNextShow) Control(id)->ShowWindow(SW_SHOWNORMAL);
  for (UINT id : kNextHideThen) Control(id)->ShowWindow(SW_HIDE);
}

void CFunSetupDlg::OnPrevPage() {
  m_Ctl1091.EnableWindow(TRUE);
  m_Ctl1092.EnableWindow(FALSE);
  for (UINT id : kPrevHideFirst) Control(id)->ShowWindow(SW_HIDE);
  for (UINT id : kPrevShowFirst) Control(id)->ShowWindow(SW_SHOWNORMAL);
  for (UINT id : kPrevHideThen) Control(id)->ShowWindow(SW_HIDE);
  for (UINT id : kPrevShowThen) Control(id)->ShowWindow(SW_SHOWNORMAL);
}
