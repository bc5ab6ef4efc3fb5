#include "machineno/MachineNoDlg.h"
#include "setupdlg/FunSetupDlg.h"

void CFunSetupDlg::OnMachineNumber() {
  // A fresh keypad each time: every opening starts with an empty number and status.
  CMachineNoDlg dlg(nullptr);
  dlg.DoModal();
}
