// The full-screen setup dialog: feature switches shown as exclusive check-box
// groups, the MCU-side settings, Apply and the machine-number entry.
#pragma once

#include <vector>

#include "platform/afx/afx.h"
#include "res/control_ids.h"
#include "res/debug_lines.h"
#include "res/resources.h"
#include "res/texts.h"
#include "setupdlg/apply_exchange.h"
#include "settings/settings_file.h"

// Where the handlers live:
//   fun_setup_dlg.cpp   the message map, the control table, construction, labels, status line
//   choice_groups.cpp   the click rules of the exclusive check-box groups (OnChoiceClick)
//   layout.cpp          the full-screen layout and the two page switches
//   init_apply.cpp      OnInitDialog and OnApplyButton
//   mcu_apply.cpp       Apply's MCU half: the planned sends and how Apply ends
//   mcu_link.cpp        the MCU window: lookup, queries, sensitivity buttons, replies
//   machine_number.cpp  the machine-number keypad
// One Apply's exchange with the MCU is m_apply (apply_exchange.h); handlers only feed it events.
class CFunSetupDlg : public CDialog {
 public:
  enum { IDD = IDD_FUNSETUP_DIALOG };

  explicit CFunSetupDlg(CWnd* parent = nullptr);
  ~CFunSetupDlg() override;

  // The member control bound to a template control number; nullptr for an unknown number.
  CWnd* Control(UINT id);
  CButton& Box(UINT id) { return static_cast<CButton&>(*Control(id)); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void SetLabels();
  void LayoutControls();
  void OnNextPage();
  void OnPrevPage();
  void OnApplyButton();
  void OnDestroy();
  // A click on any box of the check-box range; runs its group's rule, if it has one.
  void OnChoiceClick(UINT id);
  // The FM and AM plus and minus buttons, one map entry each.
  template <UINT kButton>
  void OnSensitivityButton() {
    StepSensitivity(kButton);
  }
  void StepSensitivity(UINT button);
  void OnMachineNumber();
  // MSG_MCUSETRETURN as it arrives, before we know whether it may count.
  LRESULT OnMcuReply(WPARAM item, LPARAM value);
  void OnMcuSetReturn(WPARAM item, LPARAM value);
  LRESULT OnRemoteWindowsChanged(WPARAM, LPARAM);

  // Every MSG_MCUSET the dialog sends (the start-up queries are posted) goes through here, so a
  // test sees what goes out. TRUE only when the MCU window handled it within the bus's bound.
  virtual BOOL SendToMcu(WPARAM item, LPARAM value);

  // Looks "DVDTransferMSGWND" up again when there is none or its process has left the bus; a
  // window found anew is printed and queried like the one found at start.
  void FindMcuWindow();
  void QueryMcu();

  // Apply's MCU half (mcu_apply.cpp): what to send, read from the boxes before the first send;
  // the sends under one bound, fed to m_apply.
  std::vector<ApplyExchange::Send> PlanMcuSends();
  void RunPlannedSends();

  // Check state as the rules and Apply read it: ticked only when get-check answers 1.
  bool IsTicked(UINT id);
  void SetCheck(UINT id, int state);
  // WM_COMMAND with the box's number and lParam 0, sent to ourselves: runs its rule like a click.
  void SimulateClick(UINT id);
  LPARAM EncoderWord(int encoder);
  void ShowNaviVoice();
  void SetStatus(const CString& text);
  void ShowStatus(ApplyExchange::Status status);

 public:
  // Control members, in binding order.
  CButton m_chkKeyLightOff;
  CButton m_chkKeyLightOn;
  CButton m_chkAmplifierOff;
  CButton m_chkAmplifierOn;
  CButton m_chkDvdOff;
  CButton m_chkDvdOn;
  CButton m_chkRadioOff;
  CButton m_chkRadioOn;
  CButton m_chkRdsOn;
  CButton m_chkRdsOff;
  CButton m_chkVoiceAdjustable;
  CButton m_chkVoiceFixed;
  CButton m_chkVoiceNormal;
  CStatic m_stcVoiceLabel;
  CButton m_chkUnlabelled;
  CButton m_chkMultiAngle;
  CButton m_chkTunerSanyo;
  CButton m_chkPoweroffDark;
  CButton m_chkPoweroffLit;
  CButton m_chkMa3TimeOff;
  CButton m_chkMa3TimeOn;
  CButton m_chkNaviKeyOn;
  CButton m_chkNaviKeyOff;
  CButton m_chkWheelLearnOff;
  CButton m_chkWheelLearnOn;
  CButton m_chkNaviOff;
  CButton m_chkNaviOn;
  CButton m_chkBluetoothOff;
  CButton m_chkBluetoothOn;
  CButton m_btnNextPage;
  CButton m_btnPrevPage;
  CButton m_chkMa6TimeOff;
  CButton m_chkMa6TimeOn;
  CButton m_chkReverseLinesOff;
  CButton m_chkReverseLinesOn;
  CButton m_chkLinesSame;
  CButton m_chkLinesDiffer;
  CButton m_chkUsbOff;
  CButton m_chkUsbOn;
  CButton m_chkSdOff;
  CButton m_chkSdOn;
  CButton m_chkIpodOff;
  CButton m_chkIpodOn;
  CButton m_chkCdcOff;
  CButton m_chkCdcOn;
  CButton m_chkTvCmmbHard;
  CButton m_chkLangMulti;
  CButton m_chkLangEnglishTraditional;
  CButton m_chkLangChinese;
  CButton m_btnMachineNumber;
  CButton m_chkRadioRegionOff;
  CButton m_chkTvOff;
  CButton m_chkTvAnalog;
  CButton m_chkTvDvb;
  CButton m_chkTvCmmbSoft;
  CButton m_chkRadioRegionOn;
  CButton m_chkTyrePressureOff;
  CButton m_chkTyrePressureOn;
  CButton m_chkSpeedCameraOff;
  CButton m_chkSpeedCameraOn;
  CButton m_btnAmMinus;
  CButton m_btnAmPlus;
  CEdit m_edtAmSens;
  CStatic m_stcStatus;
  CStatic m_stcSensLabel;
  CEdit m_edtFmSens;
  CButton m_btnFmMinus;
  CButton m_btnFmPlus;
  CButton m_chkTuner7540;
  CButton m_chkTuner7541;
  CButton m_chkTunerAuto;
  CStatic m_stcTunerLabel;
  CButton m_btnExit;
  CButton m_btnApply;
  CStatic m_stcPanelKeysLabel;
  CButton m_chkEncoderBoth;
  CButton m_chkEncoderDirection;
  CButton m_chkEncoderVolume;
  CButton m_chkEncoderNone;
  HICON m_hIcon;
  INT m_nFmSens;
  INT m_nAmSens;
  HWND m_hMcuWnd;
  CFont m_Font;
  BOOL m_bMultiAngle;
  BOOL m_bRear;
  BOOL m_bControlVol;
  CSettingsFile m_Settings;
  std::vector<CButton*> m_arrEncoderChecks;
  std::vector<CButton*> m_arrTunerChecks;
  // Items 4 and 5 go out only once the MCU reported them since its window was found, or the
  // user clicked a navigation-voice box: otherwise Apply would overwrite them with defaults.
  BOOL m_bRearKnown = 0;
  BOOL m_bControlVolKnown = 0;
  // The last Apply, from its sends to the replies that may still change its status line.
  ApplyExchange m_apply;
  // Where the status line's texts come from; a test may point it at texts of its own.
  const res::SetupStatusTexts* m_pStatusTexts = &res::kSetupStatusTexts;

  DECLARE_MESSAGE_MAP()
};
