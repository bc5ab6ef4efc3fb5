// The application object: runs the setup dialog (or only the machine-number keypad) once
// and ends the process.
#pragma once

#include "platform/afx/afx.h"

class CSetupApp : public CWinApp {
 public:
  CSetupApp();
  ~CSetupApp() override;
  BOOL InitInstance() override;

  // Only the keypad, run as the setup dialog's machine-number button runs it: the setup
  // dialog is never made, so no settings are loaded and the MCU is not asked.
  BOOL m_bKeypadOnly = FALSE;

  DECLARE_MESSAGE_MAP()
};
