// Full-screen layout of the visible page, and the two page switches.
#include "setupdlg/fun_setup_dlg.h"

namespace {

// Row0 to Row3 are worked out by rowY in LayoutControls from the screen height; Bottom50 and
// Bottom85 count pixels up from the lower screen edge.
enum class Y { Fixed, Row0, Row1, Row2, Row3, Bottom50, Bottom85 };
enum class X { Fixed, Right80, Right170, Right260 };

// Each axis has an anchor and a plain coordinate. The coordinate counts only when the anchor is
// Fixed; with another anchor the loop in LayoutControls overwrites it, so such entries carry 0.
struct Move {
  UINT id;  // 0: the dialog itself
  X xFrom;
  int x;
  Y yFrom;
  int y;
  int width, height;  // -1: the screen's width or height
};

// Entries sized 0 by 0 cover no pixels even when a page switch shows them: IDC_TV_OFF and
// IDC_TV_CMMB_HARD are in kNextShow and still take no room. Controls in one row need x ranges that
// do not overlap: in Row1 the box at 170 is 150 wide and ends at 320, just before the next one at
// 325.
constexpr Move kMoves[] = {
    {0, X::Fixed, 0, Y::Fixed, 0, -1, -1},
    {IDC_EXIT, X::Right80, 0, Y::Bottom50, 0, 80, 40},
    {IDC_APPLY, X::Right170, 0, Y::Bottom50, 0, 80, 40},
    {IDC_STATUS, X::Right260, 0, Y::Bottom85, 0, 260, 20},
    {IDC_TV_CMMB_SOFT, X::Fixed, 15, Y::Row0, 0, 140, 30},
    {IDC_TV_CMMB_HARD, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {IDC_TV_DVB, X::Fixed, 170, Y::Row0, 0, 80, 30},
    {IDC_POWEROFF_LIT, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {IDC_TV_ANALOG, X::Fixed, 255, Y::Row0, 0, 80, 30},
    {IDC_POWEROFF_DARK, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {IDC_TV_OFF, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {IDC_SPEED_CAMERA_ON, X::Fixed, 15, Y::Row1, 0, 150, 30},
    {IDC_SPEED_CAMERA_OFF, X::Fixed, 170, Y::Row1, 0, 150, 30},
    {IDC_CDC_ON, X::Fixed, 325, Y::Row1, 0, 100, 30},
    {IDC_CDC_OFF, X::Fixed, 430, Y::Row1, 0, 100, 30},
    {IDC_USB_ON, X::Fixed, 535, Y::Row1, 0, 100, 30},
    {IDC_USB_OFF, X::Fixed, 640, Y::Row1, 0, 100, 30},
    {IDC_TYRE_PRESSURE_ON, X::Fixed, 15, Y::Row2, 0, 150, 30},
    {IDC_TYRE_PRESSURE_OFF, X::Fixed, 170, Y::Row2, 0, 150, 30},
    {IDC_IPOD_ON, X::Fixed, 325, Y::Row2, 0, 100, 30},
    {IDC_IPOD_OFF, X::Fixed, 430, Y::Row2, 0, 100, 30},
    {IDC_SD_ON, X::Fixed, 535, Y::Row2, 0, 100, 30},
    {IDC_SD_OFF, X::Fixed, 640, Y::Row2, 0, 100, 30},
    {IDC_WHEEL_LEARN_ON, X::Fixed, 15, Y::Row3, 0, 150, 30},
    {IDC_WHEEL_LEARN_OFF, X::Fixed, 170, Y::Row3, 0, 150, 30},
    {IDC_KEY_LIGHT_ON, X::Fixed, 325, Y::Row3, 0, 100, 30},
    {IDC_KEY_LIGHT_OFF, X::Fixed, 430, Y::Row3, 0, 100, 30},
    {IDC_NEXT_PAGE, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {IDC_PREV_PAGE, X::Fixed, 0, Y::Fixed, 0, 0, 0},
    {IDC_MACHINE_NUMBER, X::Fixed, 0, Y::Fixed, 0, 0, 0},
};

// OnPrevPage hides these too, except the two MA3 time boxes. Those are in none of its lists, so
// neither switch shows them again.
constexpr UINT kNextHideFirst[] = {
    IDC_BLUETOOTH_ON, IDC_BLUETOOTH_OFF, IDC_NAVI_ON, IDC_NAVI_OFF, IDC_POWEROFF_LIT, IDC_POWEROFF_DARK,
    IDC_RDS_OFF, IDC_RDS_ON, IDC_AMPLIFIER_ON, IDC_AMPLIFIER_OFF, IDC_NAVI_KEY_OFF, IDC_NAVI_KEY_ON,
    IDC_VOICE_LABEL, IDC_VOICE_NORMAL, IDC_VOICE_FIXED, IDC_VOICE_ADJUSTABLE, IDC_MA3_TIME_ON,
    IDC_MA3_TIME_OFF, IDC_RADIO_ON, IDC_RADIO_OFF, IDC_DVD_ON, IDC_DVD_OFF
};
// OnPrevPage shows all of these as well. A control meant for both pages therefore belongs here and
// in kPrevShowThen.
constexpr UINT kNextShow[] = {
    IDC_SPEED_CAMERA_ON, IDC_SPEED_CAMERA_OFF, IDC_TYRE_PRESSURE_ON, IDC_TYRE_PRESSURE_OFF, IDC_TV_CMMB_SOFT,
    IDC_TV_DVB, IDC_TV_ANALOG, IDC_TV_OFF, IDC_TV_CMMB_HARD, IDC_CDC_ON, IDC_CDC_OFF, IDC_IPOD_ON,
    IDC_IPOD_OFF, IDC_SD_ON, IDC_SD_OFF, IDC_USB_ON, IDC_USB_OFF
};
// OnPrevPage brings these back, except IDC_UNLABELLED, which stays hidden after the first switch
// to this page.
constexpr UINT kNextHideThen[] = {
    IDC_LANG_CHINESE, IDC_LANG_ENGLISH_TRADITIONAL, IDC_LANG_MULTI, IDC_RADIO_REGION_ON, IDC_RADIO_REGION_OFF,
    IDC_REVERSE_LINES_ON, IDC_REVERSE_LINES_OFF, IDC_MA6_TIME_ON, IDC_MA6_TIME_OFF, IDC_PANEL_KEYS_LABEL,
    IDC_ENCODER_NONE, IDC_ENCODER_VOLUME, IDC_ENCODER_DIRECTION, IDC_ENCODER_BOTH, IDC_MULTI_ANGLE,
    IDC_LINES_SAME, IDC_LINES_DIFFER, IDC_UNLABELLED, IDC_TUNER_LABEL, IDC_TUNER_AUTO, IDC_TUNER_7541,
    IDC_TUNER_7540, IDC_TUNER_SANYO, IDC_SENS_LABEL, IDC_FM_PLUS, IDC_FM_SENS, IDC_FM_MINUS, IDC_AM_PLUS,
    IDC_AM_SENS, IDC_AM_MINUS
};

// The four lists of this switch share no id, so the order of the loops does not change what ends
// up visible. An id put in both a hide and a show list would take the state of the later loop.
constexpr UINT kPrevHideFirst[] = {
    IDC_BLUETOOTH_ON, IDC_BLUETOOTH_OFF, IDC_NAVI_ON, IDC_NAVI_OFF, IDC_POWEROFF_LIT, IDC_POWEROFF_DARK,
    IDC_RDS_OFF, IDC_RDS_ON, IDC_AMPLIFIER_ON, IDC_AMPLIFIER_OFF
};
constexpr UINT kPrevShowFirst[] = {
    IDC_RADIO_REGION_ON, IDC_RADIO_REGION_OFF
};
constexpr UINT kPrevHideThen[] = {
    IDC_NAVI_KEY_OFF, IDC_NAVI_KEY_ON, IDC_VOICE_LABEL, IDC_VOICE_NORMAL, IDC_VOICE_FIXED,
    IDC_VOICE_ADJUSTABLE, IDC_RADIO_ON, IDC_RADIO_OFF, IDC_DVD_ON, IDC_DVD_OFF
};
constexpr UINT kPrevShowThen[] = {
    IDC_SPEED_CAMERA_ON, IDC_SPEED_CAMERA_OFF, IDC_TYRE_PRESSURE_ON, IDC_TYRE_PRESSURE_OFF, IDC_TV_CMMB_SOFT,
    IDC_TV_DVB, IDC_TV_ANALOG, IDC_TV_OFF, IDC_TV_CMMB_HARD, IDC_LANG_CHINESE, IDC_LANG_ENGLISH_TRADITIONAL,
    IDC_LANG_MULTI, IDC_CDC_ON, IDC_CDC_OFF, IDC_REVERSE_LINES_ON, IDC_REVERSE_LINES_OFF, IDC_IPOD_ON,
    IDC_IPOD_OFF, IDC_SD_ON, IDC_SD_OFF, IDC_USB_ON, IDC_USB_OFF, IDC_MA6_TIME_ON, IDC_MA6_TIME_OFF,
    IDC_PANEL_KEYS_LABEL, IDC_ENCODER_NONE, IDC_ENCODER_VOLUME, IDC_ENCODER_DIRECTION, IDC_ENCODER_BOTH,
    IDC_MULTI_ANGLE, IDC_LINES_SAME, IDC_LINES_DIFFER, IDC_TUNER_LABEL, IDC_TUNER_AUTO, IDC_TUNER_7541,
    IDC_TUNER_7540, IDC_TUNER_SANYO, IDC_SENS_LABEL, IDC_FM_PLUS, IDC_FM_SENS, IDC_FM_MINUS, IDC_AM_PLUS,
    IDC_AM_SENS, IDC_AM_MINUS
};

}  // namespace

// With a screen of 800 by 480, step is 150 / 9 = 16 and the remainder is 0, so y0 is 16 and the
// rows start at 16, 62, 108 and 154. Exit lands at 720, 430.
void CFunSetupDlg::LayoutControls() {
  const INT cx = ::GetSystemMetrics(SM_CXSCREEN);
  const INT cy = ::GetSystemMetrics(SM_CYSCREEN);
  // Signed 32-bit: on small screens the step and remainder go negative and
  // truncate toward zero, which the row positions rely on.
  const INT step = (cy - 330) / 9;
  // Half the remainder moves the whole block of rows. For a height of 600, step is 30 and 120 % 9
  // is 3, which halves to 1, so the rows start at 31, 91, 151 and 211.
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
    // Only negative sizes are replaced; 0 passes through and gives the empty entries their size.
    INT w = m.width < 0 ? cx : m.width;
    INT h = m.height < 0 ? cy : m.height;
    if (m.id == 0) MoveWindow(x, y, w, h, TRUE);
    else Control(m.id)->MoveWindow(x, y, w, h, TRUE);
  }
  // The dialog opens on this page. OnInitDialog calls LayoutControls before it fills the encoder
  // and tuner arrays, so nothing on this path may use them.
  OnNextPage();
}

// Hiding a control does not take it out of use: PlanMcuSends still reads the encoder and tuner
// boxes that this page hides.
void CFunSetupDlg::OnNextPage() {
  m_btnNextPage.EnableWindow(FALSE);
  m_btnPrevPage.EnableWindow(TRUE);
  for (UINT id : kNextHideFirst) Control(id)->ShowWindow(SW_HIDE);
  for (UINT id : kNextShow) Control(id)->ShowWindow(SW_SHOWNORMAL);
  for (UINT id : kNextHideThen) Control(id)->ShowWindow(SW_HIDE);
}

// After either switch exactly one of the two page buttons is enabled, the one leading to the other
// page.
void CFunSetupDlg::OnPrevPage() {
  m_btnNextPage.EnableWindow(TRUE);
  m_btnPrevPage.EnableWindow(FALSE);
  for (UINT id : kPrevHideFirst) Control(id)->ShowWindow(SW_HIDE);
  for (UINT id : kPrevShowFirst) Control(id)->ShowWindow(SW_SHOWNORMAL);
  for (UINT id : kPrevHideThen) Control(id)->ShowWindow(SW_HIDE);
  for (UINT id : kPrevShowThen) Control(id)->ShowWindow(SW_SHOWNORMAL);
}
