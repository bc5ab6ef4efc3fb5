// Initialisation of the dialog and the Apply button.
#include "setupdlg/fun_setup_dlg.h"
#include "mcu/mcu_protocol.h"
#include "settings/option_catalogue.h"

namespace {

// m_arrEncoderChecks: the four encoders (indexed by the encoder value), then the flags of the word.
constexpr UINT kEncoderBoxes[] = {IDC_ENCODER_NONE, IDC_ENCODER_VOLUME, IDC_ENCODER_DIRECTION, IDC_ENCODER_BOTH,
                                  IDC_LINES_SAME,   IDC_LINES_DIFFER,   IDC_MULTI_ANGLE};
// m_arrTunerChecks: indexed by the tuner value the MCU reports.
constexpr UINT kTunerBoxes[] = {IDC_TUNER_AUTO, IDC_TUNER_7541, IDC_TUNER_7540, IDC_TUNER_SANYO};

}  // namespace

BOOL CFunSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SendMessage(WM_SETICON, ICON_BIG, static_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, static_cast<LPARAM>(m_hIcon));
  CenterWindow();

  LayoutControls();
  SetLabels();

  m_hMcuWnd = ::FindWindowW(nullptr, MCU_WINDOW_NAME);
  NKDbgPrintfW(kDbgMcuWindow, static_cast<int>(m_hMcuWnd));

  for (UINT id : kEncoderBoxes) m_arrEncoderChecks.push_back(&Box(id));
  for (UINT id : kTunerBoxes) m_arrTunerChecks.push_back(&Box(id));

  // The list boxes get the font only once the MCU is known to be there.
  auto inList = [](UINT id) {
    for (UINT e : kEncoderBoxes)
      if (e == id) return true;
    for (UINT t : kTunerBoxes)
      if (t == id) return true;
    return false;
  };
  for (HWND child : ::GetChildWindows(m_hWnd)) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
    if (id == IDC_UNLABELLED || inList(id)) continue;
    ::SendMessageW(child, WM_SETFONT, m_Font.GetSafeHandle(), TRUE);
  }

  if (m_hMcuWnd) QueryMcu();

  LoadOptionChecks(m_Settings, [this](UINT id) { SetCheck(id, BST_CHECKED); });

  SetWindowText(SETUP_WINDOW_TITLE);
  SetWindowPos(HWND_TOPMOST, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
               SWP_SHOWWINDOW);
  ::SendMessageW(HWND_BROADCAST, MSG_SETUP_STARTED, SETUP_STARTED_WPARAM, SETUP_STARTED_LPARAM);
  return TRUE;
}

void CFunSetupDlg::OnApplyButton() {
  // Shown while the sends wait; the screen repaints meanwhile.
  ShowStatus(m_apply.Begin());

  FindMcuWindow();
  m_apply.Plan(PlanMcuSends());
  RunPlannedSends();

  // The RDS broadcast goes out as soon as byte 62 is in the record, before the save.
  SaveOptionChecks([this](UINT id) { return IsTicked(id); }, m_Settings,
                   [](BYTE rds) { ::PostMessageW(HWND_BROADCAST, MSG_RDS_CHANGED, rds, RDS_CHANGED_LPARAM); });

  ShowStatus(m_apply.SaveEnded(m_Settings.Save()));
}
