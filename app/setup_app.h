// The application object: runs the setup dialog once and ends the process.
#pragma once

#include "platform/afx/afx.h"

class CSetupApp : public CWinApp {
 public:
  CSetupApp();
  ~CSetupApp() override;
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
