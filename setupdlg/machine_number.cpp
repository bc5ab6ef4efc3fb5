#include "machineno/machine_no_dlg.h"
#include "setupdlg/fun_setup_dlg.h"

void CFunSetupDlg::OnMachineNumber() {
  // A fresh keypad each time: every opening starts with an empty number and status.
  CMachineNoDlg dlg(nullptr);
  dlg.DoModal();
}
