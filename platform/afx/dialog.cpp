#include <vector>

#include "platform/afx/afx.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  {WM_INITDIALOG, 0, 0, AfxSig_bv, nullptr, static_cast<AFX_PMSG_B>(&CDialog::HandleInitDialog), nullptr, nullptr, 0},
  ON_BN_CLICKED(IDOK, &CDialog::OnOK)
  ON_BN_CLICKED(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

// Without a parent, a dialog belongs to the application's main window, or to the one in front.
static HWND SafeOwner(CWnd* parent) {
  if (parent && parent->m_hWnd) return parent->m_hWnd;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd) return app->m_pMainWnd->m_hWnd;
  return ::GetActiveWindow();
}

namespace {

// The dialogs running modally, innermost last.
std::vector<CDialog*>& ModalDialogs() {
  static std::vector<CDialog*> dialogs;
  return dialogs;
}

// Offers a message to the innermost modal dialog whose window it is for, or one of its controls.
BOOL PreTranslateForModal(MSG* msg, int) {
  std::vector<CDialog*> dialogs = ModalDialogs();
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
    HWND dlg = (*it)->m_hWnd;
    if (dlg && (msg->hwnd == dlg || ::GetParent(msg->hwnd) == dlg)) return (*it)->PreTranslateMessage(msg);
  }
  return FALSE;
}

}  // namespace

int CDialog::DoModal() {
  ModalDialogs().push_back(this);
  ::SetMessageFilterHook(PreTranslateForModal);
  int result = ::DialogBoxParamW(
      static_cast<int>(m_nIDTemplate), SafeOwner(m_pParentWnd),
      [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); },
      [this](HWND hwnd) { m_hWnd = hwnd; });
  std::erase(ModalDialogs(), this);
  m_hWnd = 0;
  return result;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

BOOL CDialog::HandleInitDialog() { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
