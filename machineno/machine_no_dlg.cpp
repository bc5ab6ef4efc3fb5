#include "machineno/machine_no_dlg.h"

#include <vector>

#include "machineno/area_code_call.h"
#include "machineno/machine_number_rules.h"
#include "platform/afx/control_table.h"
#include "platform/dll/dll.h"
#include "platform/text/codepage.h"
#include "res/debug_lines.h"
#include "res/texts.h"

namespace {

// A captureless lambda for each control lets the table be constexpr and serve whichever dialog
// instance is passed in.
#define CTL(id, member) ControlMember<CMachineNoDlg>{id, [](CMachineNoDlg& d) -> CWnd& { return d.member; }}
// Declaration order of the members, which is also the binding order.
constexpr ControlMember<CMachineNoDlg> kControls[] = {
    CTL(IDC_KEYPAD_STATUS, m_stcStatus),
    CTL(IDC_KEYPAD_NUMBER, m_stcNumber),
    CTL(IDC_KEYPAD_EXIT, m_btnExit),
    CTL(IDC_KEYPAD_SET, m_btnSet),
    CTL(IDC_KEYPAD_CLEAR, m_btnClear),
    CTL(IDC_KEY_Z, m_btnKeyZ),
    CTL(IDC_KEY_Y, m_btnKeyY),
    CTL(IDC_KEY_X, m_btnKeyX),
    CTL(IDC_KEY_W, m_btnKeyW),
    CTL(IDC_KEY_V, m_btnKeyV),
    CTL(IDC_KEY_U, m_btnKeyU),
    CTL(IDC_KEY_T, m_btnKeyT),
    CTL(IDC_KEY_S, m_btnKeyS),
    CTL(IDC_KEY_R, m_btnKeyR),
    CTL(IDC_KEY_Q, m_btnKeyQ),
    CTL(IDC_KEY_P, m_btnKeyP),
    CTL(IDC_KEY_O, m_btnKeyO),
    CTL(IDC_KEY_N, m_btnKeyN),
    CTL(IDC_KEY_M, m_btnKeyM),
    CTL(IDC_KEY_L, m_btnKeyL),
    CTL(IDC_KEY_K, m_btnKeyK),
    CTL(IDC_KEY_J, m_btnKeyJ),
    CTL(IDC_KEY_I, m_btnKeyI),
    CTL(IDC_KEY_H, m_btnKeyH),
    CTL(IDC_KEY_G, m_btnKeyG),
    CTL(IDC_KEY_F, m_btnKeyF),
    CTL(IDC_KEY_E, m_btnKeyE),
    CTL(IDC_KEY_D, m_btnKeyD),
    CTL(IDC_KEY_C, m_btnKeyC),
    CTL(IDC_KEY_B, m_btnKeyB),
    CTL(IDC_KEY_A, m_btnKeyA),
    CTL(IDC_KEY_9, m_btnKey9),
    CTL(IDC_KEY_8, m_btnKey8),
    CTL(IDC_KEY_7, m_btnKey7),
    CTL(IDC_KEY_6, m_btnKey6),
    CTL(IDC_KEY_5, m_btnKey5),
    CTL(IDC_KEY_4, m_btnKey4),
    CTL(IDC_KEY_3, m_btnKey3),
    CTL(IDC_KEY_2, m_btnKey2),
    CTL(IDC_KEY_0, m_btnKey0),
    CTL(IDC_KEY_1, m_btnKey1),
};
#undef CTL

}  // namespace

BEGIN_MESSAGE_MAP(CMachineNoDlg, CDialog)
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_KEYPAD_SET, &CMachineNoDlg::OnSetNumber)
END_MESSAGE_MAP()

CMachineNoDlg::CMachineNoDlg(CWnd* parent) : CDialog(IDD, parent) {
  // Index 0 is 'A' and 25 is 'Z', matching the letter key ids counted from IDC_FIRST_LETTER_KEY.
  for (int i = 0; i < 26; ++i) m_chLetters[i] = static_cast<char>('A' + i);
  m_Font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Tahoma");
}

// m_arrKeys only points at button members of this object, so clearing it deletes no button.
CMachineNoDlg::~CMachineNoDlg() { m_arrKeys.clear(); }

CWnd* CMachineNoDlg::Control(UINT id) {
  return FindControl<CMachineNoDlg>(kControls, *this, id);
}

void CMachineNoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  BindControls<CMachineNoDlg>(pDX, kControls, *this);
}

BOOL CMachineNoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The keypad is laid out for the unit's 800 x 480 panel whatever the screen reports.
  MoveWindow(0, 0, 800, 480);

  // Grid order: "0", "1".."9", "A".."Z".
  m_arrKeys.push_back(&m_btnKey0);
  // Relies on the ids of "1" to "9" being consecutive with IDC_KEY_0 directly after them; "0" was
  // pushed first, by hand.
  for (UINT id = IDC_FIRST_DIGIT_KEY; id < IDC_KEY_0; ++id) m_arrKeys.push_back(static_cast<CButton*>(Control(id)));
  for (UINT id = IDC_FIRST_LETTER_KEY; id <= IDC_LAST_LETTER_KEY; ++id)
    m_arrKeys.push_back(static_cast<CButton*>(Control(id)));

  m_btnClear.MoveWindow(650, 10, 100, 50);
  m_btnSet.MoveWindow(650, 60, 100, 50);
  m_btnExit.MoveWindow(650, 110, 100, 50);
  m_stcStatus.MoveWindow(45, 60, 400, 40);
  m_stcNumber.MoveWindow(45, 100, 400, 40);
  for (CWnd* w : {static_cast<CWnd*>(&m_btnClear), static_cast<CWnd*>(&m_btnSet), static_cast<CWnd*>(&m_btnExit),
                  static_cast<CWnd*>(&m_stcStatus), static_cast<CWnd*>(&m_stcNumber)})
    w->SetFont(&m_Font);
  // Nine keys a row, so 36 keys fill four rows. "A" has index 10: column 1, row 1, placed at 112,
  // 246. "Z", index 35, lands at 714, 402 and ends at 774, 462, inside the panel.
  for (size_t i = 0; i < m_arrKeys.size(); ++i) {
    int col = static_cast<int>(i % 9), row = static_cast<int>(i / 9);
    m_arrKeys[i]->MoveWindow(26 + 86 * col, 168 + 78 * row, 60, 60);
    m_arrKeys[i]->SetFont(&m_Font);
  }

  m_btnClear.SetWindowText(res::kTextClear);
  m_btnSet.SetWindowText(res::kTextSetNumber);
  m_btnExit.SetWindowText(res::kTextExit);
  m_stcNumber.SetWindowText(u"");
  m_stcStatus.SetWindowText(u"");
  return TRUE;
}

LRESULT CMachineNoDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    auto type = [this](char16_t c) {
      // At eight characters the key is dropped and the label is rewritten unchanged.
      if (machineno::HasRoomForKey(m_strNumber)) m_strNumber += c;
      m_stcNumber.SetWindowText(m_strNumber);
    };
    // Whole-wParam match: only a click notification adds or removes a character.
    if (wParam >= IDC_FIRST_DIGIT_KEY && wParam <= IDC_LAST_DIGIT_KEY) {
      // "1".."9" then "0": the key's place after the first digit key, counted from 1, modulo 10.
      type(static_cast<char16_t>(u'0' + (wParam - IDC_FIRST_DIGIT_KEY + 1) % 10));
    } else if (wParam >= IDC_FIRST_LETTER_KEY && wParam <= IDC_LAST_LETTER_KEY) {
      type(static_cast<char16_t>(m_chLetters[wParam - IDC_FIRST_LETTER_KEY]));
    } else if (wParam == IDC_KEYPAD_CLEAR) {
      if (!m_strNumber.empty()) {
        m_strNumber.pop_back();
        m_stcNumber.SetWindowText(m_strNumber);
      }
    }
  }
  // The base class still gets each message, including the clicks handled above.
  return CDialog::DefWindowProc(message, wParam, lParam);
}

void CMachineNoDlg::OnSetNumber() {
  CString text = m_stcNumber.GetWindowText();
  // The helper loads the library, looks up the export and, for a number, makes the call;
  // the dialog then tells the outcome in the order a call in this process would have.
  machineno::MachineNumberCall call = machineno::SetMachineNumber(dll::LibraryFolder(), text);
  const machineno::AreaCodeOutcome& outcome = call.outcome;
  if (outcome.result == machineno::AreaCodeResult::kMissing) {
    m_stcStatus.SetWindowText(res::kTextFileMissing);
    return;
  }
  if (outcome.result == machineno::AreaCodeResult::kEmpty) return;
  if (!text.empty()) NKDbgPrintfW(kDbgNumberLength, call.bytes.size);
  if (!outcome.why.empty()) NKDbgPrintfW(u"%s", outcome.why.c_str());
  m_stcStatus.SetWindowText(machineno::AreaCodeResultText(outcome.result));
}

BOOL CMachineNoDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_CHAR) {
    // Lower case is folded first, as the keypad has capitals only: 'c' becomes 'C' and presses the
    // third letter key.
    WPARAM c = pMsg->wParam >= 'a' && pMsg->wParam <= 'z' ? pMsg->wParam - 'a' + 'A' : pMsg->wParam;
    CWnd* key = nullptr;
    if (c >= '1' && c <= '9') key = Control(IDC_FIRST_DIGIT_KEY + (c - '1'));
    else if (c == '0') key = &m_btnKey0;
    else if (c >= 'A' && c <= 'Z') key = Control(IDC_FIRST_LETTER_KEY + (c - 'A'));
    else if (c == '\b') key = &m_btnClear;
    // Pressed as a touch presses it, so the key's own click does the typing.
    if (key) {
      // Returning TRUE afterwards consumes the character, so the focused control does not receive
      // it too.
      key->SendMessage(BM_CLICK);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CMachineNoDlg::OnDestroy() {
  m_Font.DeleteObject();
  CDialog::OnDestroy();
}
