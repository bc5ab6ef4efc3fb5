// The MCU side: sensitivity buttons, the encoder word and the replies of the
// MCU transfer process, which update the boxes through simulated clicks.
#include "setupdlg/fun_setup_dlg.h"
#include "mcu/mcu_protocol.h"

namespace {

struct SensitivityButton {
  UINT button;
  WPARAM item;
  INT CFunSetupDlg::*value;  // the last value the MCU reported
  int delta;
};

// Both buttons of a pair name the same item and field and differ only in the sign of the step.
constexpr SensitivityButton kSensitivityButtons[] = {
    {IDC_FM_PLUS, MCU_ITEM_FM_SENS, &CFunSetupDlg::m_nFmSens, 1},
    {IDC_FM_MINUS, MCU_ITEM_FM_SENS, &CFunSetupDlg::m_nFmSens, -1},
    {IDC_AM_PLUS, MCU_ITEM_AM_SENS, &CFunSetupDlg::m_nAmSens, 1},
    {IDC_AM_MINUS, MCU_ITEM_AM_SENS, &CFunSetupDlg::m_nAmSens, -1},
};

// Sensitivities wrap like the device's 32-bit registers instead of overflowing.
LPARAM Stepped(INT value, int delta) {
  // Unsigned addition is defined on overflow, signed is not. A delta of -1 becomes 4294967295, and
  // 5 plus that wraps to 4.
  return static_cast<LPARAM>(static_cast<UINT>(value) + static_cast<UINT>(delta));
}

// The navigation-voice box that m_bRear and m_bControlVol select, and the other two.
struct NaviVoiceView {
  UINT shown;
  UINT hidden[2];
};

// These undo the coding in PlanMcuSends, which gives m_bRear and m_bControlVol as 0,1 for normal,
// 1,0 for fixed and 1,1 for adjustable.
constexpr NaviVoiceView kConventional{IDC_VOICE_NORMAL, {IDC_VOICE_ADJUSTABLE, IDC_VOICE_FIXED}};
constexpr NaviVoiceView kAdjustable{IDC_VOICE_ADJUSTABLE, {IDC_VOICE_NORMAL, IDC_VOICE_FIXED}};
constexpr NaviVoiceView kFixed{IDC_VOICE_FIXED, {IDC_VOICE_NORMAL, IDC_VOICE_ADJUSTABLE}};

}  // namespace

// TRUE means only that the window handled the message; its result is dropped. Values come back as
// separate messages through OnMcuReply, possibly while this call is still waiting.
BOOL CFunSetupDlg::SendToMcu(WPARAM item, LPARAM value) {
  LRESULT result = 0;
  return ::SendMessageTimeoutW(m_hMcuWnd, MSG_MCUSET, item, value, SMTO_NORMAL, 0, &result) ? TRUE : FALSE;
}

void CFunSetupDlg::FindMcuWindow() {
  if (m_hMcuWnd && ::IsWindow(m_hMcuWnd)) return;
  m_hMcuWnd = ::FindWindowW(nullptr, MCU_WINDOW_NAME);
  if (!m_hMcuWnd) {
    m_apply.WindowMissing();
    return;
  }
  NKDbgPrintfW(kDbgMcuWindow, static_cast<int>(m_hMcuWnd));
  QueryMcu();
}

void CFunSetupDlg::QueryMcu() {
  // What the boxes showed came from another window, or from nobody; and it has answered nothing.
  m_apply.WindowFound();
  m_bRearKnown = 0;
  m_bControlVolKnown = 0;
  for (size_t i = 0; i <= 6; ++i) {
    if (i < 6) ::PostMessageW(m_hMcuWnd, MSG_MCUSET, static_cast<WPARAM>(i), MCU_QUERY);
    if (i < 4) m_arrTunerChecks[i]->SetFont(&m_Font, TRUE);
    m_arrEncoderChecks[i]->SetFont(&m_Font, TRUE);
  }
}

LRESULT CFunSetupDlg::OnRemoteWindowsChanged(WPARAM, LPARAM) {
  FindMcuWindow();
  return 0;
}

void CFunSetupDlg::StepSensitivity(UINT button) {
  // Without the MCU there is no value to step from.
  if (!m_hMcuWnd) return;
  // The field is not changed here, only by the MCU's report. With 20 reported, two presses before
  // the next report both send 21.
  for (const SensitivityButton& b : kSensitivityButtons)
    if (b.button == button) SendToMcu(b.item, Stepped(this->*b.value, b.delta));
}

LPARAM CFunSetupDlg::EncoderWord(int encoder) {
  LPARAM word = encoder;
  if (IsTicked(IDC_LINES_DIFFER)) word += BMQ_LINES_DIFFER;
  if (IsTicked(IDC_MULTI_ANGLE)) word += BMQ_MULTI_ANGLE;
  if (IsTicked(IDC_NAVI_KEY_ON)) {
    NKDbgPrintfW(kDbgNaviKeyFlag);
    word += BMQ_NAVI_KEY;
  }
  NKDbgPrintfW(kDbgEncoderWord, word);
  return word;
}

LRESULT CFunSetupDlg::OnMcuReply(WPARAM item, LPARAM value) {
  // Replies from another process count only when they come from the MCU window's owner.
  DWORD source = ::GetMessageSource();
  if (source != 0 && (m_hMcuWnd == 0 || source != ::GetWindowProcess(m_hMcuWnd)))
    NKDbgPrintfW(kDbgForeignReply, static_cast<int>(source));
  else
    OnMcuSetReturn(item, value);
  return 0;
}

void CFunSetupDlg::ShowNaviVoice() {
  const NaviVoiceView& view = m_bRear == 0 ? kConventional : m_bControlVol != 0 ? kAdjustable : kFixed;
  SetCheck(view.shown, BST_CHECKED);
  for (UINT id : view.hidden) SetCheck(id, BST_UNCHECKED);
}

void CFunSetupDlg::OnMcuSetReturn(WPARAM item, LPARAM value) {
  NKDbgPrintfW(kDbgMcuReply, static_cast<int>(item), value);
  // A tuner reply is judged on the boxes as they are before its own click.
  const bool tunerBoxTicked = item == MCU_ITEM_TUNER && value >= 0 &&
                              static_cast<size_t>(value) < m_arrTunerChecks.size() &&
                              m_arrTunerChecks[static_cast<size_t>(value)]->GetCheck() == BST_CHECKED;
  if (std::optional<ApplyExchange::Status> status = m_apply.Reply(item, value, tunerBoxTicked)) ShowStatus(*status);
  switch (item) {
    case MCU_ITEM_TUNER: {
      if (value >= 0 && value <= 2) SimulateClick(IDC_FIRST_TUNER + static_cast<UINT>(value));
      else if (value == 3) SimulateClick(IDC_TUNER_SANYO);
      break;
    }
    case MCU_ITEM_PANEL_KEYS: {
      SimulateClick(IDC_FIRST_ENCODER + static_cast<UINT>(value & BMQ_ENCODER_MASK));
      SimulateClick((value & BMQ_LINES_DIFFER) ? IDC_LINES_DIFFER : IDC_LINES_SAME);
      SimulateClick((value & BMQ_NAVI_KEY) ? IDC_NAVI_KEY_ON : IDC_NAVI_KEY_OFF);
      if (value & BMQ_MULTI_ANGLE) {
        m_bMultiAngle = 1;
        SetCheck(IDC_MULTI_ANGLE, BST_CHECKED);
      }
      NKDbgPrintfW(kDbgEncoderReply, value & BMQ_ENCODER_MASK, (value & BMQ_LINES_DIFFER) ? 1 : 0,
                   (value & BMQ_NAVI_KEY) ? 1 : 0, value);
      break;
    }
    case MCU_ITEM_FM_SENS:
    case MCU_ITEM_AM_SENS: {
      (item == MCU_ITEM_FM_SENS ? m_nFmSens : m_nAmSens) = value;
      CString text = dbg::Format(u"%d", value);
      NKDbgPrintfW(kDbgSensitivity, text.c_str());
      (item == MCU_ITEM_FM_SENS ? m_edtFmSens : m_edtAmSens).SetWindowText(text);
      break;
    }
    case MCU_ITEM_REAR:
    case MCU_ITEM_CONTROL_VOL:
      (item == MCU_ITEM_REAR ? m_bRear : m_bControlVol) = value;
      (item == MCU_ITEM_REAR ? m_bRearKnown : m_bControlVolKnown) = 1;
      ShowNaviVoice();
      break;
    default:
      break;
  }
}
