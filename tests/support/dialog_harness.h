// Runs a real CFunSetupDlg modally on a temporary device root; the test body
// runs inside the modal loop, right after initialisation, and then the dialog ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/device_path.h"
#include "platform/win/win.h"
#include "res/control_ids.h"
#include "res/resources.h"
#include "setupdlg/fun_setup_dlg.h"
#include "tests/support/settings_record.h"

// One message as a test sees it. The defaulted equality compares all three fields, so whole
// vectors of these can be matched in one expectation.
struct McuMessage {
  UINT msg;
  WPARAM item;
  LPARAM value;
  bool operator==(const McuMessage&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints {msg 5, item
// 2, value 1} in place of raw bytes.
inline void PrintTo(const McuMessage& m, std::ostream* os) {
  *os << "{msg " << m.msg << ", item " << m.item << ", value " << m.value << "}";
}

// The real dialog with two hooks: the end of initialisation, where the test body runs, and the
// sending of MCU settings, which is recorded. The using lines make the named handlers public here
// so that a body can call them directly.
class TestDlg : public CFunSetupDlg {
 public:
  std::function<void(TestDlg&)> body;
  // Every MSG_MCUSET the dialog meant to send, whether or not an MCU window was there.
  std::vector<McuMessage> sentToMcu;

  using CFunSetupDlg::LayoutControls;
  using CFunSetupDlg::OnApplyButton;
  using CFunSetupDlg::OnNextPage;
  using CFunSetupDlg::OnPrevPage;

  // The control is dereferenced unchecked, so id must belong to one the dialog has; the helpers
  // below that go through here share that condition.
  HWND Hwnd(UINT id) { return Control(id)->m_hWnd; }
  bool Ticked(UINT id) { return ::SendMessageW(Hwnd(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Tick(UINT id, bool on) { ::SendMessageW(Hwnd(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
  void Click(UINT id) { ::ClickControl(Hwnd(id)); }
  // Sends the command straight to the dialog without going through the control, unlike Click.
  void Simulate(UINT id) { ::SendMessageW(m_hWnd, WM_COMMAND, id, 0); }
  CString Text(UINT id) { return ::GetWindowTextW(Hwnd(id)); }
  // Handles what is queued, as the loop would between user actions.
  void Pump() {
    MSG m;
    while (::PeekMessageW(&m)) ::DispatchMessageW(&m);
  }

 protected:
  // The base class runs first so that the body finds an initialised dialog. Ending it here keeps
  // DoModal from waiting for a user.
  BOOL OnInitDialog() override {
    BOOL r = CFunSetupDlg::OnInitDialog();
    if (body) body(*this);
    // Skipped once OnOK has run, so a body that confirms the dialog does not have that ending
    // followed by a cancel.
    if (!m_exited) EndDialog(IDCANCEL);
    return r;
  }
  void OnOK() override {
    m_exited = true;
    CFunSetupDlg::OnOK();
  }
  BOOL SendToMcu(WPARAM item, LPARAM value) override {
    sentToMcu.push_back({MSG_MCUSET, item, value});
    return CFunSetupDlg::SendToMcu(item, value);
  }

 private:
  // Set by OnOK and not reset, so use a new TestDlg for each run.
  bool m_exited = false;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    SetPaintChangePolicy(PaintChangePolicy::kAbort);
    res::RegisterResources();
    // mkdtemp writes the final name over the X characters, so this must be a writable array, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/funsetup-dlg-XXXXXX";
    m_root = mkdtemp(tmpl);
    std::filesystem::create_directories(m_root + "/NandFlash");
    fs::SetDeviceRoot(m_root);
    dbg::SetSink([this](const std::u16string& s) { m_debug.push_back(s); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it is removed before the fixture goes away.
    dbg::SetSink({});
    ResetWindowSystem();
    std::filesystem::remove_all(m_root);
  }

  std::string SettingsPath() const { return test_support::SettingsIni(m_root).string(); }
  std::string BackupPath() const { return test_support::SettingsBak(m_root).string(); }

  std::vector<unsigned char> ReadFile(const std::string& path) const {
    return test_support::ReadHostFile(path).value_or(test_support::Bytes{});
  }
  // Both copies of a record with these 85 option bytes (fewer are padded with 0).
  void WriteRecord(std::vector<unsigned char> options) const {
    // Pads or cuts: 3 bytes given become those 3 and 82 zeros, and surplus bytes are dropped
    // before they could reach the checksum.
    options.resize(OPTION_COUNT);
    SettingsRecord r = test_support::MakeRecord(0);
    std::copy(options.begin(), options.end(), r.begin());
    // MakeRecord summed an all-zero record, so the checksum is taken again over the copied
    // options.
    r[CHECKSUM_OFFSET] = ChecksumOf(r);
    ASSERT_TRUE(test_support::WriteSettingsCopies(m_root, r));
  }

  // A window of this process standing in for the MCU transfer process; it answers nothing.
  HWND CreateRecordingMcu() {
    // The window procedure captures this fixture. Create the window before the dialog sends, since
    // m_mcu holds what arrived here while sentToMcu holds what was attempted.
    return ::CreateWindowExW(WindowKind::Generic, WS_POPUP, 0, MCU_WINDOW_NAME, 0, 0, 0, 0, 0, 0,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == MSG_MCUSET) m_mcu.push_back({m, w, l});
                               if (m == MSG_SETUP_STARTED || m == MSG_RDS_CHANGED) m_broadcasts.push_back({m, w, l});
                               return ::DefWindowProcW(h, m, w, l);
                             });
  }

  int Run(TestDlg& dlg, std::function<void(TestDlg&)> body) {
    dlg.body = std::move(body);
    return dlg.DoModal();
  }

  // Matches a whole line, not a part of one.
  bool DebugContains(const std::u16string& line) const {
    for (const auto& d : m_debug)
      if (d == line) return true;
    return false;
  }

  std::string m_root;
  std::vector<std::u16string> m_debug;
  std::vector<McuMessage> m_mcu;
  std::vector<McuMessage> m_broadcasts;
};
