#include <filesystem>
#include <fstream>

#include "machineno/machine_no_dlg.h"
#include "platform/dll/dll.h"
#include "tests/support/dialog_harness.h"

namespace {

class TestKeypad : public CMachineNoDlg {
 public:
  std::function<void(TestKeypad&)> body;
  void Key(UINT id) { ::SendMessageW(m_hWnd, WM_COMMAND, id, 0); }
  void Press(UINT id) { ::ClickControl(Control(id)->m_hWnd); }
  CString Text(UINT id) { return ::GetWindowTextW(Control(id)->m_hWnd); }

 protected:
  BOOL OnInitDialog() override {
    BOOL r = CMachineNoDlg::OnInitDialog();
    if (body) body(*this);
    EndDialog(IDCANCEL);
    return r;
  }
};

class MachineNumber : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    savedLibDir_ = dll::LibraryFolder();
    setenv("FUNSETUP_DEVICE_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    dll::SetLibraryFolder(savedLibDir_);
    DialogTest::TearDown();
  }
  void RunKeypad(std::function<void(TestKeypad&)> body) {
    TestKeypad k;
    k.body = std::move(body);
    k.DoModal();
  }
  std::string savedLibDir_;
};

TEST_F(MachineNumber, KeysAppendByControlNumberUpToEightCharacters) {
  RunKeypad([](TestKeypad& k) {
    EXPECT_EQ(k.Text(1071), u"");
    EXPECT_EQ(k.Text(1070), u"");
    EXPECT_EQ(k.Text(1042), u"设置编号");
    // The character comes from the control number, not the caption.
    ::SetWindowTextW(k.Control(1032)->m_hWnd, u"X");
    for (UINT id : {1032u, 1040u, 1041u, 1043u, 1068u, 1033u, 1044u, 1067u}) k.Press(id);
    EXPECT_EQ(k.Text(1071), u"190AZ2BY");
    k.Press(1035);
    EXPECT_EQ(k.Text(1071), u"190AZ2BY");
    k.Press(1069);
    EXPECT_EQ(k.Text(1071), u"190AZ2B");
    k.Press(1035);
    EXPECT_EQ(k.Text(1071), u"190AZ2B4");
    // Only a click notification counts.
    ::SendMessageW(k.m_hWnd, WM_COMMAND, MAKEWPARAM(1069, 1), 0);
    EXPECT_EQ(k.Text(1071), u"190AZ2B4");
    for (int i = 0; i < 10; ++i) k.Press(1069);
    EXPECT_EQ(k.Text(1071), u"");
    EXPECT_EQ(k.m_strNumber, u"");
  });
}

TEST_F(MachineNumber, KeypadLayoutIsFourRowsOfNine) {
  RunKeypad([](TestKeypad& k) {
    EXPECT_EQ(::GetWindowRect(k.m_hWnd), (RECT{0, 0, 800, 480}));
    EXPECT_EQ(::GetWindowRect(k.Control(1041)->m_hWnd), (RECT{26, 168, 86, 228}));     // "0" first
    EXPECT_EQ(::GetWindowRect(k.Control(1040)->m_hWnd), (RECT{26, 246, 86, 306}));     // "9" starts row 2
    EXPECT_EQ(::GetWindowRect(k.Control(1068)->m_hWnd), (RECT{714, 402, 774, 462}));   // "Z" last
    EXPECT_EQ(::GetWindowRect(k.Control(1070)->m_hWnd), (RECT{45, 60, 445, 100}));
    EXPECT_EQ(::GetWindowRect(k.Control(1)->m_hWnd), (RECT{650, 110, 750, 160}));
  });
}

struct Outcome {
  const char* name;
  std::string libDir;  // under the build's library folder; "-" = an empty folder
  const char16_t* number;
  const char16_t* status;
};

class SetNumber : public MachineNumber, public ::testing::WithParamInterface<Outcome> {};

TEST_P(SetNumber, StatusTellsTheOutcome) {
  const Outcome& o = GetParam();
  std::string dir = o.libDir == "-" ? root_ : std::string(AREACODE_LIB_DIR) + o.libDir;
  dll::SetLibraryFolder(dir);
  RunKeypad([&](TestKeypad& k) {
    for (const char16_t* c = o.number; *c; ++c)
      k.Key(*c >= u'A' ? 1043u + static_cast<UINT>(*c - u'A') : (*c == u'0' ? 1041u : 1031u + static_cast<UINT>(*c - u'0')));
    k.Press(1042);
    EXPECT_EQ(k.Text(1070), o.status);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, SetNumber,
    ::testing::Values(Outcome{"missing", "-", u"A1", u"文件缺失,设置失败!"},
                      Outcome{"missing_empty_number", "-", u"", u"文件缺失,设置失败!"},
                      Outcome{"no_export", "/testlibs/noexport", u"A1", u"NULL!"},
                      Outcome{"no_export_empty_number", "/testlibs/noexport", u"", u""},
                      Outcome{"export_fails", "/testlibs/fails", u"A1", u"设置机器编码失败!"},
                      Outcome{"success", "", u"A1", u"设置机器编码成功!"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MachineNumber, NumberReachesTheLibraryAsCodePageTextWithItsLength) {
  dll::SetLibraryFolder(AREACODE_LIB_DIR);
  RunKeypad([](TestKeypad& k) {
    k.Key(1043);
    k.Key(1032);
    k.Press(1042);
    EXPECT_EQ(k.Text(1070), u"设置机器编码成功!");
  });
  EXPECT_TRUE(DebugContains(u"Length = 3\n"));
  std::ifstream f(root_ + "/NandFlash/AreaCode/MachineNo.txt");
  std::string stored;
  std::getline(f, stored);
  EXPECT_EQ(stored, "A1");
}

// The "success" row above needs the real library in the program's folder.
TEST_F(MachineNumber, SuccessRowUsesTheRealLibrary) {
  EXPECT_TRUE(std::filesystem::exists(std::string(AREACODE_LIB_DIR) + "/libAreaCode.so"));
}

TEST_F(MachineNumber, SetupDialogOpensAFreshKeypadOnEveryClickCommand) {
  dll::SetLibraryFolder(root_);
  std::vector<std::pair<CString, CString>> seenOnOpen;
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    // The keypad's loop runs this each time it is about to wait: look, type, press Exit.
    ::SetIdleHook([&] {
      HWND keypad = ::GetTopLevelWindows().back();
      if (keypad == d.m_hWnd) return;
      seenOnOpen.emplace_back(::GetWindowTextW(::GetDlgItem(keypad, 1071)), ::GetWindowTextW(::GetDlgItem(keypad, 1070)));
      ::ClickControl(::GetDlgItem(keypad, 1035));
      ::ClickControl(::GetDlgItem(keypad, 1042));
      ::ClickControl(::GetDlgItem(keypad, 1));
    });
    d.Simulate(1031);
    d.Simulate(1031);
    ::SetIdleHook({});
  });
  ASSERT_EQ(seenOnOpen.size(), 2u);
  for (const auto& [number, status] : seenOnOpen) {
    EXPECT_EQ(number, u"");
    EXPECT_EQ(status, u"");
  }
}

}  // namespace
