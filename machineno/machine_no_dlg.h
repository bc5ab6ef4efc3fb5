// The machine-number keypad: up to eight characters 0-9 and A-Z, handed to
// the outside AreaCode library.
#pragma once

#include <vector>

#include "platform/afx/afx.h"

class CMachineNoDlg : public CDialog {
 public:
  enum { IDD = 129 };
  static constexpr size_t kMaxLength = 8;

  explicit CMachineNoDlg(CWnd* parent = nullptr);
  ~CMachineNoDlg() override;

  CWnd* Control(UINT id);

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetNumber();
  void OnDestroy();

 public:
  CStatic m_Ctl1070;
  CStatic m_Ctl1071;
  CButton m_Ctl1;
  CButton m_Ctl1042;
  CButton m_Ctl1069;
  CButton m_Ctl1068;
  CButton m_Ctl1067;
  CButton m_Ctl1066;
  CButton m_Ctl1065;
  CButton m_Ctl1064;
  CButton m_Ctl1063;
  CButton m_Ctl1062;
  CButton m_Ctl1061;
  CButton m_Ctl1060;
  CButton m_Ctl1059;
  CButton m_Ctl1058;
  CButton m_Ctl1057;
  CButton m_Ctl1056;
  CButton m_Ctl1055;
  CButton m_Ctl1054;
  CButton m_Ctl1053;
  CButton m_Ctl1052;
  CButton m_Ctl1051;
  CButton m_Ctl1050;
  CButton m_Ctl1049;
  CButton m_Ctl1048;
  CButton m_Ctl1047;
  CButton m_Ctl1046;
  CButton m_Ctl1045;
  CButton m_Ctl1044;
  CButton m_Ctl1043;
  CButton m_Ctl1040;
  CButton m_Ctl1039;
  CButton m_Ctl1038;
  CButton m_Ctl1037;
  CButton m_Ctl1036;
  CButton m_Ctl1035;
  CButton m_Ctl1034;
  CButton m_Ctl1033;
  CButton m_Ctl1041;
  CButton m_Ctl1032;

  std::vector<CButton*> m_arrKeys;
  CString m_strNumber;
  char m_chLetters[26];
  CFont m_Font;

  DECLARE_MESSAGE_MAP()
};
