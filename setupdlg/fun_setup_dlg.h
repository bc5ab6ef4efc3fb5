// The full-screen setup dialog: feature switches shown as exclusive check-box
// groups, the MCU-side settings, Apply and the machine-number entry.
#pragma once

#include <vector>

#include "platform/afx/afx.h"
#include "settings/settings_file.h"

class CFunSetupDlg : public CDialog {
 public:
  enum { IDD = 102 };

  explicit CFunSetupDlg(CWnd* parent = nullptr);
  ~CFunSetupDlg() override;

  // The member control bound to a template control number; nullptr for an unknown number.
  CWnd* Control(UINT id);
  CButton& Box(UINT id) { return static_cast<CButton&>(*Control(id)); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

  void SetLabels();
  void LayoutControls();
  void OnNextPage();
  void OnPrevPage();
  void OnApplyButton();
  void OnDestroy();
  void OnFmPlus();
  void OnFmMinus();
  void OnAmPlus();
  void OnAmMinus();
  void OnMachineNumber();
  void OnMcuSetReturn(WPARAM item, LPARAM value);

  // Check state as the rules and Apply read it: ticked only when get-check answers 1.
  bool IsTicked(UINT id);
  void SetCheck(UINT id, int state);
  // WM_COMMAND with the box's number and lParam 0, sent to ourselves: runs its rule like a click.
  void SimulateClick(UINT id);
  void SendEncoderWord(int encoder);
  void ShowNaviVoice();
  void SetStatus(const CString& text);

 public:
  // Control members, in binding order.
  CButton m_Ctl1121;
  CButton m_Ctl1120;
  CButton m_Ctl1119;
  CButton m_Ctl1118;
  CButton m_Ctl1117;
  CButton m_Ctl1116;
  CButton m_Ctl1115;
  CButton m_Ctl1114;
  CButton m_Ctl1113;
  CButton m_Ctl1112;
  CButton m_Ctl1110;
  CButton m_Ctl1109;
  CButton m_Ctl1108;
  CStatic m_Ctl1111;
  CButton m_Ctl1106;
  CButton m_Ctl1105;
  CButton m_Ctl1107;
  CButton m_Ctl1104;
  CButton m_Ctl1103;
  CButton m_Ctl1102;
  CButton m_Ctl1101;
  CButton m_Ctl1100;
  CButton m_Ctl1099;
  CButton m_Ctl1098;
  CButton m_Ctl1097;
  CButton m_Ctl1096;
  CButton m_Ctl1095;
  CButton m_Ctl1094;
  CButton m_Ctl1093;
  CButton m_Ctl1091;
  CButton m_Ctl1092;
  CButton m_Ctl1090;
  CButton m_Ctl1089;
  CButton m_Ctl1088;
  CButton m_Ctl1087;
  CButton m_Ctl1085;
  CButton m_Ctl1086;
  CButton m_Ctl1084;
  CButton m_Ctl1083;
  CButton m_Ctl1082;
  CButton m_Ctl1081;
  CButton m_Ctl1080;
  CButton m_Ctl1079;
  CButton m_Ctl1078;
  CButton m_Ctl1077;
  CButton m_Ctl1076;
  CButton m_Ctl1074;
  CButton m_Ctl1073;
  CButton m_Ctl1072;
  CButton m_Ctl1031;
  CButton m_Ctl1026;
  CButton m_Ctl1030;
  CButton m_Ctl1029;
  CButton m_Ctl1028;
  CButton m_Ctl1027;
  CButton m_Ctl1025;
  CButton m_Ctl1024;
  CButton m_Ctl1023;
  CButton m_Ctl1018;
  CButton m_Ctl1017;
  CButton m_Ctl1021;
  CButton m_Ctl1020;
  CEdit m_Ctl1022;
  CStatic m_Ctl1019;
  CStatic m_Ctl1011;
  CEdit m_Ctl1016;
  CButton m_Ctl1015;
  CButton m_Ctl1014;
  CButton m_Ctl1010;
  CButton m_Ctl1009;
  CButton m_Ctl1008;
  CStatic m_Ctl1007;
  CButton m_Ctl1;
  CButton m_Ctl1006;
  CStatic m_Ctl1004;
  CButton m_Ctl1003;
  CButton m_Ctl1002;
  CButton m_Ctl1001;
  CButton m_Ctl1000;
  HICON m_hIcon;
  INT m_nFmSens;
  INT m_nAmSens;
  HWND m_hMcuWnd;
  BOOL m_bWaitReply;
  CFont m_Font;
  BOOL m_bMultiAngle;
  BOOL m_bRear;
  BOOL m_bControlVol;
  CSettingsFile m_Settings;
  std::vector<CButton*> m_arrEncoderChecks;
  std::vector<CButton*> m_arrTunerChecks;

  DECLARE_MESSAGE_MAP()
};
