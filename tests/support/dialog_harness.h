// Runs a real CFunSetupDlg modally on a temporary device root; the test body
// runs inside the modal loop, right after initialisation, and then the dialog ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/win/win.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "mcu/mcu_protocol.h"

class TestDlg : public CFunSetupDlg {
 public:
  std::function<void(TestDlg&)> body;

  using CFunSetupDlg::LayoutControls;
  using CFunSetupDlg::OnApplyButton;
  using CFunSetupDlg::OnNextPage;
  using CFunSetupDlg::OnPrevPage;

  HWND Hwnd(UINT id) { return Control(id)->m_hWnd; }
  bool Ticked(UINT id) { return ::SendMessageW(Hwnd(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Tick(UINT id, bool on) { ::SendMessageW(Hwnd(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
  void Click(UINT id) { ::ClickControl(Hwnd(id)); }
  void Simulate(UINT id) { ::SendMessageW(m_hWnd, WM_COMMAND, id, 0); }
  CString Text(UINT id) { return ::GetWindowTextW(Hwnd(id)); }
  // Handles what is queued, as the loop would between user actions.
  void Pump() {
    MSG m;
    while (::PeekMessageW(&m)) ::DispatchMessageW(&m);
  }

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CFunSetupDlg::OnInitDialog();
    if (body) body(*this);
    if (!exited_) EndDialog(IDCANCEL);
    return r;
  }
  void OnOK() override {
    exited_ = true;
    CFunSetupDlg::OnOK();
  }

 private:
  bool exited_ = false;
};

struct McuMessage {
  UINT msg;
  WPARAM item;
  LPARAM value;
  bool operator==(const McuMessage&) const = default;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    res::RegisterResources();
    char tmpl[] = "/tmp/funsetup-dlg-XXXXXX";
    root_ = mkdtemp(tmpl);
    std::filesystem::create_directories(root_ + "/NandFlash");
    fs::SetDeviceRoot(root_);
    dbg::SetSink([this](const std::u16string& s) { debug_.push_back(s); });
  }
  void TearDown() override {
    dbg::SetSink({});
    ResetWindowSystem();
    std::filesystem::remove_all(root_);
  }

  std::string SettingsPath() const { return root_ + "/NandFlash/VAQFuns/Settings.ini"; }
  std::string BackupPath() const { return SettingsPath() + ".bak"; }

  std::vector<unsigned char> ReadFile(const std::string& path) const {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  void WriteRecord(std::vector<unsigned char> record) const {
    record.resize(86);
    unsigned sum = 0;
    for (int i = 0; i < 85; ++i) sum += record[i];
    record[85] = static_cast<unsigned char>(sum);
    std::filesystem::create_directories(root_ + "/NandFlash/VAQFuns");
    for (const std::string& p : {SettingsPath(), BackupPath()}) {
      std::ofstream f(p, std::ios::binary);
      f.write(reinterpret_cast<const char*>(record.data()), 86);
    }
  }

  // A window of this process standing in for the MCU transfer process; it answers nothing.
  HWND CreateRecordingMcu() {
    return ::CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, MCU_WINDOW_NAME, 0, 0, 0, 0, 0, 0,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == MSG_MCUSET) mcu_.push_back({m, w, l});
                               if (m == MSG_SETUP_STARTED || m == MSG_RDS_CHANGED) broadcasts_.push_back({m, w, l});
                               return ::DefWindowProcW(h, m, w, l);
                             });
  }

  int Run(TestDlg& dlg, std::function<void(TestDlg&)> body) {
    dlg.body = std::move(body);
    return dlg.DoModal();
  }

  bool DebugContains(const std::u16string& line) const {
    for (const auto& d : debug_)
      if (d == line) return true;
    return false;
  }

  std::string root_;
  std::vector<std::u16string> debug_;
  std::vector<McuMessage> mcu_;
  std::vector<McuMessage> broadcasts_;
};
