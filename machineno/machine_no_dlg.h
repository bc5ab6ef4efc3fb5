// The machine-number keypad: up to eight characters 0-9 and A-Z, handed to
// the outside AreaCode library.
#pragma once

#include <vector>

#include "machineno/machine_number_rules.h"
#include "platform/afx/afx.h"
#include "res/control_ids.h"
#include "res/resources.h"

class CMachineNoDlg : public CDialog {
 public:
  enum { IDD = IDD_MACHINENO_DIALOG };
  static constexpr size_t kMaxLength = machineno::kMaxNumberLength;

  explicit CMachineNoDlg(CWnd* parent = nullptr);
  ~CMachineNoDlg() override;

  CWnd* Control(UINT id);

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A keyboard types on the keypad: digits and letters press their keys, Backspace "清除".
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetNumber();
  void OnDestroy();

 public:
  // Control members, in binding order.
  CStatic m_stcStatus;
  CStatic m_stcNumber;
  CButton m_btnExit;
  CButton m_btnSet;
  CButton m_btnClear;
  CButton m_btnKeyZ;
  CButton m_btnKeyY;
  CButton m_btnKeyX;
  CButton m_btnKeyW;
  CButton m_btnKeyV;
  CButton m_btnKeyU;
  CButton m_btnKeyT;
  CButton m_btnKeyS;
  CButton m_btnKeyR;
  CButton m_btnKeyQ;
  CButton m_btnKeyP;
  CButton m_btnKeyO;
  CButton m_btnKeyN;
  CButton m_btnKeyM;
  CButton m_btnKeyL;
  CButton m_btnKeyK;
  CButton m_btnKeyJ;
  CButton m_btnKeyI;
  CButton m_btnKeyH;
  CButton m_btnKeyG;
  CButton m_btnKeyF;
  CButton m_btnKeyE;
  CButton m_btnKeyD;
  CButton m_btnKeyC;
  CButton m_btnKeyB;
  CButton m_btnKeyA;
  CButton m_btnKey9;
  CButton m_btnKey8;
  CButton m_btnKey7;
  CButton m_btnKey6;
  CButton m_btnKey5;
  CButton m_btnKey4;
  CButton m_btnKey3;
  CButton m_btnKey2;
  CButton m_btnKey0;
  CButton m_btnKey1;

  std::vector<CButton*> m_arrKeys;
  CString m_strNumber;
  char m_chLetters[26];
  CFont m_Font;

  DECLARE_MESSAGE_MAP()
};
