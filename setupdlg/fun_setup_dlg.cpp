/*
 * Binds the setup dialog's member controls to their template numbers and routes its messages, and
 * supplies the small helpers its other handlers build on. One table, kControls, serves both
 * directions: DoDataExchange walks it to attach the members to their windows, and Control searches
 * it to get from a number back to a member. Labels, check states and simulated clicks all work by
 * number, so a control needs a row there before any of them can reach it. Binding happens inside
 * CDialog::OnInitDialog, which therefore has to run before labels, layout or check states are
 * touched. Simulated clicks go back through the message map and so meet the same rules as a user's
 * click.
 */
#include "setupdlg/fun_setup_dlg.h"

#include "mcu/mcu_protocol.h"
#include "platform/afx/control_table.h"
#include "res/resources.h"

namespace {

// The lambda captures nothing and receives the dialog as a parameter, which lets the table be
// constexpr and shared by every dialog object. The macro exists only for this table and is
// undefined right after it.
#define CTL(id, member) ControlMember<CFunSetupDlg>{id, [](CFunSetupDlg& d) -> CWnd& { return d.member; }}
// Declaration order of the members, which is also the binding order.
constexpr ControlMember<CFunSetupDlg> kControls[] = {
    CTL(IDC_KEY_LIGHT_OFF, m_chkKeyLightOff),
    CTL(IDC_KEY_LIGHT_ON, m_chkKeyLightOn),
    CTL(IDC_AMPLIFIER_OFF, m_chkAmplifierOff),
    CTL(IDC_AMPLIFIER_ON, m_chkAmplifierOn),
    CTL(IDC_DVD_OFF, m_chkDvdOff),
    CTL(IDC_DVD_ON, m_chkDvdOn),
    CTL(IDC_RADIO_OFF, m_chkRadioOff),
    CTL(IDC_RADIO_ON, m_chkRadioOn),
    CTL(IDC_RDS_ON, m_chkRdsOn),
    CTL(IDC_RDS_OFF, m_chkRdsOff),
    CTL(IDC_VOICE_ADJUSTABLE, m_chkVoiceAdjustable),
    CTL(IDC_VOICE_FIXED, m_chkVoiceFixed),
    CTL(IDC_VOICE_NORMAL, m_chkVoiceNormal),
    CTL(IDC_VOICE_LABEL, m_stcVoiceLabel),
    CTL(IDC_UNLABELLED, m_chkUnlabelled),
    CTL(IDC_MULTI_ANGLE, m_chkMultiAngle),
    CTL(IDC_TUNER_SANYO, m_chkTunerSanyo),
    CTL(IDC_POWEROFF_DARK, m_chkPoweroffDark),
    CTL(IDC_POWEROFF_LIT, m_chkPoweroffLit),
    CTL(IDC_MA3_TIME_OFF, m_chkMa3TimeOff),
    CTL(IDC_MA3_TIME_ON, m_chkMa3TimeOn),
    CTL(IDC_NAVI_KEY_ON, m_chkNaviKeyOn),
    CTL(IDC_NAVI_KEY_OFF, m_chkNaviKeyOff),
    CTL(IDC_WHEEL_LEARN_OFF, m_chkWheelLearnOff),
    CTL(IDC_WHEEL_LEARN_ON, m_chkWheelLearnOn),
    CTL(IDC_NAVI_OFF, m_chkNaviOff),
    CTL(IDC_NAVI_ON, m_chkNaviOn),
    CTL(IDC_BLUETOOTH_OFF, m_chkBluetoothOff),
    CTL(IDC_BLUETOOTH_ON, m_chkBluetoothOn),
    CTL(IDC_NEXT_PAGE, m_btnNextPage),
    CTL(IDC_PREV_PAGE, m_btnPrevPage),
    CTL(IDC_MA6_TIME_OFF, m_chkMa6TimeOff),
    CTL(IDC_MA6_TIME_ON, m_chkMa6TimeOn),
    CTL(IDC_REVERSE_LINES_OFF, m_chkReverseLinesOff),
    CTL(IDC_REVERSE_LINES_ON, m_chkReverseLinesOn),
    CTL(IDC_LINES_SAME, m_chkLinesSame),
    CTL(IDC_LINES_DIFFER, m_chkLinesDiffer),
    CTL(IDC_USB_OFF, m_chkUsbOff),
    CTL(IDC_USB_ON, m_chkUsbOn),
    CTL(IDC_SD_OFF, m_chkSdOff),
    CTL(IDC_SD_ON, m_chkSdOn),
    CTL(IDC_IPOD_OFF, m_chkIpodOff),
    CTL(IDC_IPOD_ON, m_chkIpodOn),
    CTL(IDC_CDC_OFF, m_chkCdcOff),
    CTL(IDC_CDC_ON, m_chkCdcOn),
    CTL(IDC_TV_CMMB_HARD, m_chkTvCmmbHard),
    CTL(IDC_LANG_MULTI, m_chkLangMulti),
    CTL(IDC_LANG_ENGLISH_TRADITIONAL, m_chkLangEnglishTraditional),
    CTL(IDC_LANG_CHINESE, m_chkLangChinese),
    CTL(IDC_MACHINE_NUMBER, m_btnMachineNumber),
    CTL(IDC_RADIO_REGION_OFF, m_chkRadioRegionOff),
    CTL(IDC_TV_OFF, m_chkTvOff),
    CTL(IDC_TV_ANALOG, m_chkTvAnalog),
    CTL(IDC_TV_DVB, m_chkTvDvb),
    CTL(IDC_TV_CMMB_SOFT, m_chkTvCmmbSoft),
    CTL(IDC_RADIO_REGION_ON, m_chkRadioRegionOn),
    CTL(IDC_TYRE_PRESSURE_OFF, m_chkTyrePressureOff),
    CTL(IDC_TYRE_PRESSURE_ON, m_chkTyrePressureOn),
    CTL(IDC_SPEED_CAMERA_OFF, m_chkSpeedCameraOff),
    CTL(IDC_SPEED_CAMERA_ON, m_chkSpeedCameraOn),
    CTL(IDC_AM_MINUS, m_btnAmMinus),
    CTL(IDC_AM_PLUS, m_btnAmPlus),
    CTL(IDC_AM_SENS, m_edtAmSens),
    CTL(IDC_STATUS, m_stcStatus),
    CTL(IDC_SENS_LABEL, m_stcSensLabel),
    CTL(IDC_FM_SENS, m_edtFmSens),
    CTL(IDC_FM_MINUS, m_btnFmMinus),
    CTL(IDC_FM_PLUS, m_btnFmPlus),
    CTL(IDC_TUNER_7540, m_chkTuner7540),
    CTL(IDC_TUNER_7541, m_chkTuner7541),
    CTL(IDC_TUNER_AUTO, m_chkTunerAuto),
    CTL(IDC_TUNER_LABEL, m_stcTunerLabel),
    CTL(IDC_EXIT, m_btnExit),
    CTL(IDC_APPLY, m_btnApply),
    CTL(IDC_PANEL_KEYS_LABEL, m_stcPanelKeysLabel),
    CTL(IDC_ENCODER_BOTH, m_chkEncoderBoth),
    CTL(IDC_ENCODER_DIRECTION, m_chkEncoderDirection),
    CTL(IDC_ENCODER_VOLUME, m_chkEncoderVolume),
    CTL(IDC_ENCODER_NONE, m_chkEncoderNone),
};
#undef CTL

}  // namespace

// BN_CLICKED handlers get no control number, so the four sensitivity buttons pass theirs as a
// template argument to one shared handler. Choice boxes use a range entry instead, whose handler
// does receive the number.
BEGIN_MESSAGE_MAP(CFunSetupDlg, CDialog)
  ON_BN_CLICKED(IDC_FM_PLUS, &CFunSetupDlg::OnSensitivityButton<IDC_FM_PLUS>)
  ON_BN_CLICKED(IDC_FM_MINUS, &CFunSetupDlg::OnSensitivityButton<IDC_FM_MINUS>)
  ON_BN_CLICKED(IDC_APPLY, &CFunSetupDlg::OnApplyButton)
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_AM_PLUS, &CFunSetupDlg::OnSensitivityButton<IDC_AM_PLUS>)
  ON_BN_CLICKED(IDC_AM_MINUS, &CFunSetupDlg::OnSensitivityButton<IDC_AM_MINUS>)
  ON_BN_CLICKED(IDC_MACHINE_NUMBER, &CFunSetupDlg::OnMachineNumber)
  ON_BN_CLICKED(IDC_NEXT_PAGE, &CFunSetupDlg::OnNextPage)
  ON_BN_CLICKED(IDC_PREV_PAGE, &CFunSetupDlg::OnPrevPage)
  ON_MESSAGE(MSG_MCUSETRETURN, &CFunSetupDlg::OnMcuReply)
  ON_MESSAGE(WM_REMOTEWINDOWSCHANGED, &CFunSetupDlg::OnRemoteWindowsChanged)
  // Last: the buttons above lie inside this range and keep their own entries.
  ON_CONTROL_RANGE(BN_CLICKED, IDC_FIRST_CHOICE_BOX, IDC_LAST_CHOICE_BOX, &CFunSetupDlg::OnChoiceClick)
END_MESSAGE_MAP()

CFunSetupDlg::CFunSetupDlg(CWnd* parent)
    : CDialog(IDD, parent),
      m_hIcon(0),
      m_nFmSens(0),
      m_nAmSens(0),
      m_hMcuWnd(0),
      m_bMultiAngle(0),
      m_bRear(0),
      m_bControlVol(1) {
  // The store has loaded and repaired the settings files by now, before any window exists.
  m_hIcon = ::LoadIconW(::GetModuleInstance(), IDI_APP_ICON);
  // One font serves the whole dialog: OnInitDialog gives it to most children, and QueryMcu gives
  // it to the encoder and tuner boxes later. It must therefore exist before the window does and
  // last until OnDestroy.
  m_Font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Tahoma");
}

CFunSetupDlg::~CFunSetupDlg() {
  // The lists only refer to members; the members themselves go in reverse order after this.
  m_arrEncoderChecks.clear();
  m_arrTunerChecks.clear();
}

// Box dereferences this result without a check, so numbers passed to Box, IsTicked or SetCheck
// must have a row in kControls.
CWnd* CFunSetupDlg::Control(UINT id) {
  return FindControl<CFunSetupDlg>(kControls, *this, id);
}

void CFunSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Until this has run the members have no window behind them, and setting a text or a check state
  // through them would reach nothing on the screen.
  BindControls<CFunSetupDlg>(pDX, kControls, *this);
}

// Each number in kSetupDialogTexts needs a row in kControls too, because the pointer from Control
// is used unchecked.
void CFunSetupDlg::SetLabels() {
  for (const res::ControlText& t : res::kSetupDialogTexts) {
    Control(t.id)->SetWindowText(t.text);
    // The previous-page button starts disabled: page 1 is reached only from the next page.
    if (t.id == IDC_PREV_PAGE) m_btnPrevPage.EnableWindow(FALSE);
  }
}

// A box in the indeterminate state counts as not ticked.
bool CFunSetupDlg::IsTicked(UINT id) { return Box(id).GetCheck() == BST_CHECKED; }

// Changes this one box and sends no click, so no group rule runs and the other boxes of its group
// keep their state. A caller that wants the group to stay exclusive must clear the others itself,
// as ShowNaviVoice does, or use SimulateClick.
void CFunSetupDlg::SetCheck(UINT id, int state) { Box(id).SetCheck(state); }

// BN_CLICKED is 0, so the bare number already equals MAKEWPARAM(id, BN_CLICKED) and matches the
// click entries of the map. The message is sent, not posted, so the handler has finished when this
// returns. No button window takes part, so an automatic check box does not toggle itself; a change
// of state has to come from the handler.
void CFunSetupDlg::SimulateClick(UINT id) { ::SendMessageW(m_hWnd, WM_COMMAND, id, 0); }

void CFunSetupDlg::SetStatus(const CString& text) { m_stcStatus.SetWindowText(text); }

// The texts are read through m_pStatusTexts at each call, so it must point at a valid set whenever
// a status is shown. The switch has no default; a new Status value needs its own case here, or the
// line keeps its previous text.
void CFunSetupDlg::ShowStatus(ApplyExchange::Status status) {
  const res::SetupStatusTexts& t = *m_pStatusTexts;
  switch (status) {
    case ApplyExchange::Status::Applying: SetStatus(t.applying); break;
    case ApplyExchange::Status::Saved: SetStatus(t.saved); break;
    case ApplyExchange::Status::TunerMatched: SetStatus(t.tunerMatched); break;
    case ApplyExchange::Status::TunerFailed: SetStatus(t.tunerFailed); break;
    case ApplyExchange::Status::SaveFailed: SetStatus(t.saveFailed); break;
    case ApplyExchange::Status::McuSilent: SetStatus(t.mcuSilent); break;
  }
}

// The font handle is released here, with the window, and not when the dialog object dies. The
// CFont destructor then finds no handle left to release.
void CFunSetupDlg::OnDestroy() {
  m_Font.DeleteObject();
  CDialog::OnDestroy();
}
