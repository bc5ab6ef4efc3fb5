#include <errno.h>

#include <string>

#include "platform/afx/afx.h"
#include "platform/base/utf.h"

namespace {

CWinApp* g_app = nullptr;

// An application that names none takes its program's file name without the extension,
// as the class library does with the module name.
std::u16string ProgramName() {
  std::string name = program_invocation_short_name;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return utf::FromUtf8(name);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName ? std::u16string(appName) : ProgramName()) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  MSG msg;
  while (::GetMessageW(&msg)) ::DispatchMessageW(&msg);
  return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }

int AfxWinMain() {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
