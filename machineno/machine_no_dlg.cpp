#include "machineno/machine_no_dlg.h"

#include <vector>

#include "platform/afx/control_table.h"
#include "platform/dll/dll.h"
#include "platform/text/codepage.h"
#include "res/texts.h"

namespace {

#define CTL(n) ControlMember<CMachineNoDlg>{n, [](CMachineNoDlg& d) -> CWnd& { return d.m_Ctl##n; }}
constexpr ControlMember<CMachineNoDlg> kControls[] = {
  CTL(1070), CTL(1071), CTL(1), CTL(1042), CTL(1069), CTL(1068), CTL(1067), CTL(1066), CTL(1065), CTL(1064),
  CTL(1063), CTL(1062), CTL(1061), CTL(1060), CTL(1059), CTL(1058), CTL(1057), CTL(1056), CTL(1055),
  CTL(1054), CTL(1053), CTL(1052), CTL(1051), CTL(1050), CTL(1049), CTL(1048), CTL(1047), CTL(1046),
  CTL(1045), CTL(1044), CTL(1043), CTL(1040), CTL(1039), CTL(1038), CTL(1037), CTL(1036), CTL(1035),
  CTL(1034), CTL(1033), CTL(1041), CTL(1032),};
#undef CTL

using SetAreaCodeFn = int (*)(const char*, int);

constexpr UINT kFirstDigit = 1032, kLastDigit = 1041;
constexpr UINT kFirstLetter = 1043, kLastLetter = 1068;
constexpr UINT kClear = 1069;

}  // namespace

BEGIN_MESSAGE_MAP(CMachineNoDlg, CDialog)
  ON_WM_DESTROY()
  ON_BN_CLICKED(1042, &CMachineNoDlg::OnSetNumber)
END_MESSAGE_MAP()

CMachineNoDlg::CMachineNoDlg(CWnd* parent) : CDialog(IDD, parent) {
  for (int i = 0; i < 26; ++i) m_chLetters[i] = static_cast<char>('A' + i);
  m_Font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, u"Tahoma");
}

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

  m_arrKeys.push_back(&m_Ctl1041);
  for (UINT id = kFirstDigit; id < kLastDigit; ++id) m_arrKeys.push_back(static_cast<CButton*>(Control(id)));
  for (UINT id = kFirstLetter; id <= kLastLetter; ++id) m_arrKeys.push_back(static_cast<CButton*>(Control(id)));

  m_Ctl1069.MoveWindow(650, 10, 100, 50);
  m_Ctl1042.MoveWindow(650, 60, 100, 50);
  m_Ctl1.MoveWindow(650, 110, 100, 50);
  m_Ctl1070.MoveWindow(45, 60, 400, 40);
  m_Ctl1071.MoveWindow(45, 100, 400, 40);
  for (CWnd* w : {static_cast<CWnd*>(&m_Ctl1069), static_cast<CWnd*>(&m_Ctl1042), static_cast<CWnd*>(&m_Ctl1),
                  static_cast<CWnd*>(&m_Ctl1070), static_cast<CWnd*>(&m_Ctl1071)})
    w->SetFont(&m_Font);
  for (size_t i = 0; i < m_arrKeys.size(); ++i) {
    int col = static_cast<int>(i % 9), row = static_cast<int>(i / 9);
    m_arrKeys[i]->MoveWindow(26 + 86 * col, 168 + 78 * row, 60, 60);
    m_arrKeys[i]->SetFont(&m_Font);
  }

  m_Ctl1069.SetWindowText(res::kTextClear);
  m_Ctl1042.SetWindowText(res::kTextSetNumber);
  m_Ctl1.SetWindowText(res::kTextExit);
  m_Ctl1071.SetWindowText(u"");
  m_Ctl1070.SetWindowText(u"");
  return TRUE;
}

LRESULT CMachineNoDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Whole-wParam match: only a click notification adds or removes a character.
    if (wParam >= kFirstDigit && wParam <= kLastDigit) {
      if (m_strNumber.size() < kMaxLength) m_strNumber += static_cast<char16_t>(u'0' + (wParam - 1031) % 10);
      m_Ctl1071.SetWindowText(m_strNumber);
    } else if (wParam >= kFirstLetter && wParam <= kLastLetter) {
      if (m_strNumber.size() < kMaxLength) m_strNumber += static_cast<char16_t>(m_chLetters[wParam - kFirstLetter]);
      m_Ctl1071.SetWindowText(m_strNumber);
    } else if (wParam == kClear) {
      if (!m_strNumber.empty()) {
        m_strNumber.pop_back();
        m_Ctl1071.SetWindowText(m_strNumber);
      }
    }
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

void CMachineNoDlg::OnSetNumber() {
  HMODULE lib = ::LoadLibraryW(u"AreaCode.dll");
  if (!lib) {
    m_Ctl1070.SetWindowText(res::kTextFileMissing);
    return;
  }
  auto setAreaCode = reinterpret_cast<SetAreaCodeFn>(::GetProcAddressW(lib, u"SetAreaCode"));
  CString text = m_Ctl1071.GetWindowText();
  if (text.empty()) {
    ::FreeLibrary(lib);
    return;
  }
  int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  NKDbgPrintfW(u"Length = %d\n", n);
  std::vector<char> bytes(static_cast<size_t>(n > 0 ? n : 1), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), n, nullptr, nullptr);
  if (!setAreaCode) {
    m_Ctl1070.SetWindowText(res::kTextNullExport);
  } else {
    int ok = setAreaCode(bytes.data(), n - 1);
    m_Ctl1070.SetWindowText(ok ? res::kTextNumberSet : res::kTextNumberFailed);
  }
  ::FreeLibrary(lib);
}

void CMachineNoDlg::OnDestroy() {
  m_Font.DeleteObject();
  CDialog::OnDestroy();
}
