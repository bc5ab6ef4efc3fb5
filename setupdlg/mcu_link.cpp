// The MCU side: sensitivity buttons, the encoder word and the replies of the
// MCU transfer process, which update the boxes through simulated clicks.
#include "setupdlg/fun_setup_dlg.h"
#include "mcu/mcu_protocol.h"
#include "res/texts.h"

namespace {

// Sensitivities wrap like the device's 32-bit registers instead of overflowing.
LPARAM Step(INT value, int delta) {
  return static_cast<LPARAM>(static_cast<UINT>(value) + static_cast<UINT>(delta));
}

}  // namespace

void CFunSetupDlg::OnFmPlus() {
  if (m_hMcuWnd) ::SendMessageW(m_hMcuWnd, MSG_MCUSET, MCU_ITEM_FM_SENS, Step(m_nFmSens, 1));
}
void CFunSetupDlg::OnFmMinus() {
  if (m_hMcuWnd) ::SendMessageW(m_hMcuWnd, MSG_MCUSET, MCU_ITEM_FM_SENS, Step(m_nFmSens, -1));
}
void CFunSetupDlg::OnAmPlus() {
  if (m_hMcuWnd) ::SendMessageW(m_hMcuWnd, MSG_MCUSET, MCU_ITEM_AM_SENS, Step(m_nAmSens, 1));
}
void CFunSetupDlg::OnAmMinus() {
  if (m_hMcuWnd) ::SendMessageW(m_hMcuWnd, MSG_MCUSET, MCU_ITEM_AM_SENS, Step(m_nAmSens, -1));
}

void CFunSetupDlg::SendEncoderWord(int encoder) {
  LPARAM word = encoder;
  if (IsTicked(1086)) word += BMQ_LINES_DIFFER;
  if (IsTicked(1105)) word += BMQ_MULTI_ANGLE;
  if (IsTicked(1100)) {
    NKDbgPrintfW(u"m_NaviKyeCheck2\n");
    word += BMQ_NAVI_KEY;
  }
  NKDbgPrintfW(u"MSG_MCUSETRETURN  %d\n", word);
  ::SendMessageW(m_hMcuWnd, MSG_MCUSET, MCU_ITEM_PANEL_KEYS, word);
}

LRESULT CFunSetupDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MSG_MCUSETRETURN) {
    // Replies from another process count only when they come from the MCU window's owner.
    DWORD source = ::GetMessageSource();
    if (source != 0 && (m_hMcuWnd == 0 || source != ::GetWindowProcess(m_hMcuWnd)))
      NKDbgPrintfW(u"MSG_MCUSETRETURN from process %d ignored\n", static_cast<int>(source));
    else
      OnMcuSetReturn(wParam, lParam);
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CFunSetupDlg::ShowNaviVoice() {
  if (m_bRear == 0) {
    SetCheck(1108, BST_CHECKED);
    SetCheck(1110, BST_UNCHECKED);
    SetCheck(1109, BST_UNCHECKED);
  } else if (m_bControlVol != 0) {
    SetCheck(1110, BST_CHECKED);
    SetCheck(1108, BST_UNCHECKED);
    SetCheck(1109, BST_UNCHECKED);
  } else {
    SetCheck(1109, BST_CHECKED);
    SetCheck(1108, BST_UNCHECKED);
    SetCheck(1110, BST_UNCHECKED);
  }
}

void CFunSetupDlg::OnMcuSetReturn(WPARAM item, LPARAM value) {
  NKDbgPrintfW(u"MSG_MCUSETRETURN  %d,%d\n", static_cast<int>(item), value);
  switch (item) {
    case MCU_ITEM_TUNER: {
      if (m_bWaitReply == 1) {
        bool matches = value >= 0 && static_cast<size_t>(value) < m_arrTunerChecks.size() &&
                       m_arrTunerChecks[static_cast<size_t>(value)]->GetCheck() == BST_CHECKED;
        SetStatus(matches ? res::kTextSaved : res::kTextTunerFailed);
      }
      if (value >= 0 && value <= 2) SimulateClick(1008 + static_cast<UINT>(value));
      else if (value == 3) SimulateClick(1107);
      break;
    }
    case MCU_ITEM_PANEL_KEYS: {
      SimulateClick(1000 + static_cast<UINT>(value & BMQ_ENCODER_MASK));
      SimulateClick((value & BMQ_LINES_DIFFER) ? 1086 : 1085);
      SimulateClick((value & BMQ_NAVI_KEY) ? 1100 : 1099);
      if (value & BMQ_MULTI_ANGLE) {
        m_bMultiAngle = 1;
        SetCheck(1105, BST_CHECKED);
      }
      NKDbgPrintfW(u"BMQ = %d,%d,%d,%d\n", value & BMQ_ENCODER_MASK, (value & BMQ_LINES_DIFFER) ? 1 : 0,
                   (value & BMQ_NAVI_KEY) ? 1 : 0, value);
      break;
    }
    case MCU_ITEM_FM_SENS:
    case MCU_ITEM_AM_SENS: {
      (item == MCU_ITEM_FM_SENS ? m_nFmSens : m_nAmSens) = value;
      CString text = dbg::Format(u"%d", value);
      NKDbgPrintfW(u"%s\n", text.c_str());
      (item == MCU_ITEM_FM_SENS ? m_Ctl1016 : m_Ctl1022).SetWindowText(text);
      break;
    }
    case MCU_ITEM_REAR:
    case MCU_ITEM_CONTROL_VOL:
      (item == MCU_ITEM_REAR ? m_bRear : m_bControlVol) = value;
      ShowNaviVoice();
      break;
    default:
      break;
  }
  m_bWaitReply = 0;
}
