#include "app/setup_app.h"

#include "machineno/machine_no_dlg.h"
#include "setupdlg/fun_setup_dlg.h"

BEGIN_MESSAGE_MAP(CSetupApp, CWinApp)
END_MESSAGE_MAP()

CSetupApp::CSetupApp() : CWinApp(nullptr) {}
CSetupApp::~CSetupApp() = default;

BOOL CSetupApp::InitInstance() {
  if (m_bKeypadOnly) {
    // As OnMachineNumber does: a fresh keypad, no parent, modal; "退出" ends it and the process.
    CMachineNoDlg dlg(nullptr);
    dlg.DoModal();
    return FALSE;
  }
  // Constructing the dialog loads and repairs the settings files before any window exists.
  CFunSetupDlg dlg(nullptr);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // FALSE: no message loop of our own; the process ends once the dialog has closed.
  return FALSE;
}
