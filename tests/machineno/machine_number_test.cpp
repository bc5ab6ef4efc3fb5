#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include "machineno/area_code_call.h"
#include "machineno/machine_no_dlg.h"
#include "peers/areacode/areacode.h"
#include "platform/base/utf.h"
#include "platform/dll/dll.h"
#include "tests/support/dialog_harness.h"
#include "tests/machineno/host_support.h"
#include "tests/support/spawn_outcome.h"
#include "tests/support/temp_dir.h"

namespace {

class TestKeypad : public CMachineNoDlg {
 public:
  std::function<void(TestKeypad&)> body;
  // The high word of the WPARAM is 0, which is BN_CLICKED, so the dialog takes this as a click
  // although the button itself gets no message.
  void Key(UINT id) { ::SendMessageW(m_hWnd, WM_COMMAND, id, 0); }
  void Press(UINT id) { ::ClickControl(Control(id)->m_hWnd); }
  CString Text(UINT id) { return ::GetWindowTextW(Control(id)->m_hWnd); }

 protected:
  // The base runs first so that the body finds the controls ready. EndDialog follows the body at
  // once, so DoModal returns without waiting for input.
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
    // Remembered before a test body can change it, because the folder setting outlives this
    // fixture.
    m_savedLibDir = dll::LibraryFolder();
    setenv(areacode::kRootEnv, m_root.c_str(), 1);
  }
  void TearDown() override {
    dll::SetLibraryFolder(m_savedLibDir);
    DialogTest::TearDown();
  }
  void RunKeypad(std::function<void(TestKeypad&)> body) {
    TestKeypad k;
    // DoModal returns only after the body has run, so lambdas may capture the caller's locals by
    // reference.
    k.body = std::move(body);
    k.DoModal();
  }
  std::string m_savedLibDir;
};

TEST_F(MachineNumber, KeysAppendByControlNumberUpToEightCharacters) {
  RunKeypad([](TestKeypad& k) {
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"");
    EXPECT_EQ(k.Text(IDC_KEYPAD_STATUS), u"");
    EXPECT_EQ(k.Text(IDC_KEYPAD_SET), u"设置编号");
    // The character comes from the control number, not the caption.
    ::SetWindowTextW(k.Control(IDC_KEY_1)->m_hWnd, u"X");
    // Eight keys fill the number exactly. The relabelled first key must still add "1", so the text
    // starts "19" and not "X9".
    for (UINT id : {IDC_KEY_1, IDC_KEY_9, IDC_KEY_0, IDC_KEY_A, IDC_KEY_Z, IDC_KEY_2, IDC_KEY_B, IDC_KEY_Y})
      k.Press(id);
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"190AZ2BY");
    // A ninth character is dropped: it neither replaces the last one nor pushes out the first.
    k.Press(IDC_KEY_4);
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"190AZ2BY");
    k.Press(IDC_KEY_C);  // letters stop at eight too
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"190AZ2BY");
    // Clear takes off one character, the last, which makes room for one more key.
    k.Press(IDC_KEYPAD_CLEAR);
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"190AZ2B");
    k.Press(IDC_KEY_4);
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"190AZ2B4");
    // Only a click notification counts.
    ::SendMessageW(k.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_KEYPAD_CLEAR, 1), 0);
    // The notification code sent was 1, not BN_CLICKED's 0, so the "4" must still be there.
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"190AZ2B4");
    // Ten presses for eight characters: the last two meet an empty number and must leave it empty.
    for (int i = 0; i < 10; ++i) k.Press(IDC_KEYPAD_CLEAR);
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"");
    EXPECT_EQ(k.m_strNumber, u"");
  });
}

TEST_F(MachineNumber, KeypadLayoutIsFourRowsOfNine) {
  RunKeypad([](TestKeypad& k) {
    EXPECT_EQ(::GetWindowRect(k.m_hWnd), (RECT{0, 0, 800, 480}));
    // Keys are 60 by 60, with rows 78 apart and columns 86 apart. "Z" is the 36th key, in row 4
    // and column 9, so it starts at 26 + 8 * 86 = 714 and 168 + 3 * 78 = 402.
    EXPECT_EQ(::GetWindowRect(k.Control(IDC_KEY_0)->m_hWnd), (RECT{26, 168, 86, 228}));    // "0" first
    EXPECT_EQ(::GetWindowRect(k.Control(IDC_KEY_9)->m_hWnd), (RECT{26, 246, 86, 306}));    // "9" starts row 2
    EXPECT_EQ(::GetWindowRect(k.Control(IDC_KEY_Z)->m_hWnd), (RECT{714, 402, 774, 462}));  // "Z" last
    EXPECT_EQ(::GetWindowRect(k.Control(IDC_KEYPAD_STATUS)->m_hWnd), (RECT{45, 60, 445, 100}));
    EXPECT_EQ(::GetWindowRect(k.Control(IDC_KEYPAD_EXIT)->m_hWnd), (RECT{650, 110, 750, 160}));
  });
}

// What a key shows is what it types, and each template control has a member of its own.
TEST_F(MachineNumber, EveryKeyTypesItsCaption) {
  RunKeypad([](TestKeypad& k) {
    std::set<CWnd*> members;
    int keys = 0;
    for (const DialogItemTemplate& item : res::MachineNoDialogTemplate().items) {
      const UINT id = static_cast<UINT>(item.id);
      CWnd* member = k.Control(id);
      ASSERT_NE(member, nullptr) << id;
      // insert reports false when the pointer is already in the set, which means two control ids
      // lead to one member.
      EXPECT_TRUE(members.insert(member).second) << id << " shares a member";
      EXPECT_EQ(member->m_hWnd, ::GetDlgItem(k.m_hWnd, item.id)) << id;
      const std::u16string caption = k.Text(id);
      // A one-character caption is what marks a key here; other controls are checked for their
      // member only.
      if (caption.size() != 1) continue;
      ++keys;
      k.Key(id);
      EXPECT_EQ(k.m_strNumber, caption) << "key " << id;
      // Empties the number again, so the next key's result can be compared with its caption alone.
      k.Key(IDC_KEYPAD_CLEAR);
    }
    // Ten digits and 26 letters.
    EXPECT_EQ(keys, 36);
  });
}

struct Outcome {
  const char* name;
  std::string libDir;  // under the build's library folder; "-" = an empty folder
  const char16_t* number;
  const char16_t* status;
};

void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

// The key that types c: "A".."Z", "1".."9", or "0" after "9".
UINT KeyFor(char16_t c) {
  // Takes only the digits and capitals. "C" gives the first letter key plus 2 and "7" the first
  // digit key plus 6; "0" needs its own branch because the subtraction would give -1.
  if (c >= u'A') return IDC_FIRST_LETTER_KEY + static_cast<UINT>(c - u'A');
  return c == u'0' ? IDC_KEY_0 : IDC_FIRST_DIGIT_KEY + static_cast<UINT>(c - u'1');
}

class SetNumber : public MachineNumber, public ::testing::WithParamInterface<Outcome> {};

TEST_P(SetNumber, StatusTellsTheOutcome) {
  const Outcome& o = GetParam();
  // An empty libDir leaves the build's library folder itself, which holds the working library.
  std::string dir = o.libDir == "-" ? m_root : std::string(AREACODE_LIB_DIR) + o.libDir;
  dll::SetLibraryFolder(dir);
  RunKeypad([&](TestKeypad& k) {
    for (const char16_t* c = o.number; *c; ++c) k.Key(KeyFor(*c));
    k.Press(IDC_KEYPAD_SET);
    EXPECT_EQ(k.Text(IDC_KEYPAD_STATUS), o.status);
  });
}

// The empty-number rows pin the order of the checks. A missing library is reported even when
// nothing was typed, so it is looked for first; with a library that lacks the export, an empty
// number gives an empty status instead of "NULL!", so the number is looked at before the export.
INSTANTIATE_TEST_SUITE_P(Libraries, SetNumber,
                         ::testing::Values(Outcome{"missing", "-", u"A1", u"文件缺失,设置失败!"},
                                           Outcome{"missing_empty_number", "-", u"", u"文件缺失,设置失败!"},
                                           Outcome{"no_export", "/testlibs/noexport", u"A1", u"NULL!"},
                                           Outcome{"no_export_empty_number", "/testlibs/noexport", u"", u""},
                                           Outcome{"export_fails", "/testlibs/fails", u"A1", u"设置机器编码失败!"},
                                           Outcome{"success", "", u"A1", u"设置机器编码成功!"}),
                         [](const auto& param) { return std::string(param.param.name); });

struct Misbehaviour {
  const char* name;
  const char* libDir;  // under the build's library folder; "" = a copy of the stand-in in a world-writable folder
  const char* helper;  // "" = the real helper
  const char16_t* status;
  std::vector<std::string> debug;  // each line starts so; the why-line need not end the text
  bool needsAddressSpaceLimit = false;  // succeeds where RLIMIT_AS is not kept (an emulator)
  int boundMs = 1000;                    // shorter than the keypad's own, for the hang
};

void PrintTo(const Misbehaviour& m, std::ostream* os) { *os << m.name; }

class Misbehaving : public MachineNumber, public ::testing::WithParamInterface<Misbehaviour> {
 protected:
  void TearDown() override {
    // The bound and the helper are kept outside the fixture, so they are reset here or the next
    // test would run with them.
    machineno::SetAreaCodeBoundMs(0);
    machineno::SetAreaCodeHelper("");
    MachineNumber::TearDown();
  }
};

// What goes wrong in or around the library shows as a failure and the keypad carries on:
// it still types, and with a good library its next press stores the number.
TEST_P(Misbehaving, FailureIsShownAndTheKeypadCarriesOn) {
  const Misbehaviour& m = GetParam();
  // Where the host keeps no address-space limit (qemu-user applies none), the hog sees none and
  // succeeds without allocating; the keypad must carry on all the same.
  const bool unlimited = m.needsAddressSpaceLimit && !AddressSpaceLimitHolds();
  const char16_t* status = unlimited ? u"设置机器编码成功!" : m.status;
  machineno::SetAreaCodeBoundMs(m.boundMs);
  TempDir open("keypad-lib");
  std::string dir = std::string(AREACODE_LIB_DIR) + m.libDir;
  if (!*m.libDir) {
    std::filesystem::copy_file(std::string(AREACODE_LIB_DIR) + "/libAreaCode.so", open / "libAreaCode.so");
    ASSERT_EQ(chmod(open.path().c_str(), 0777), 0);
    dir = open.str();
  }
  dll::SetLibraryFolder(dir);
  machineno::SetAreaCodeHelper(m.helper);
  std::chrono::steady_clock::duration took{};
  RunKeypad([&](TestKeypad& k) {
    k.Key(IDC_KEY_A);
    k.Key(IDC_KEY_1);
    auto start = std::chrono::steady_clock::now();
    k.Press(IDC_KEYPAD_SET);
    took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(k.Text(IDC_KEYPAD_STATUS), status);

    k.Press(IDC_KEY_5);
    EXPECT_EQ(k.Text(IDC_KEYPAD_NUMBER), u"A15");
    dll::SetLibraryFolder(AREACODE_LIB_DIR);
    machineno::SetAreaCodeHelper("");
    k.Press(IDC_KEYPAD_SET);
    EXPECT_EQ(k.Text(IDC_KEYPAD_STATUS), u"设置机器编码成功!");
  });
  chmod(open.path().c_str(), 0700);
  EXPECT_LT(took, std::chrono::seconds(20)) << "a hung library held the keypad";
  std::ifstream f(m_root + "/NandFlash/AreaCode/MachineNo.txt");
  std::string stored;
  std::getline(f, stored);
  EXPECT_EQ(stored, "A15");

  // The first press's lines, then the second's "Length = 4".
  ASSERT_EQ(m_debug.size(), m.debug.size() + 1);
  for (size_t i = 0; i < m.debug.size(); ++i) {
    std::string line = utf::ToUtf8(m_debug[i]);
    if (m.debug[i].find("cannot run ") == std::string::npos || !test_support::HelperExecFailedInChild(line)) {
      EXPECT_EQ(line.rfind(m.debug[i], 0), 0u) << line;
    }
    EXPECT_EQ(line.back(), '\n') << line;
  }
  EXPECT_EQ(m_debug.back(), u"Length = 4\n");
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, Misbehaving,
    ::testing::Values(
        Misbehaviour{"crashes", "/testlibs/crashes", "", u"设置机器编码失败!",
                     {"Length = 3", "AreaCode.dll: funsetup-areacode ended by signal 11"}},
        Misbehaviour{"exits", "/testlibs/exits", "", u"设置机器编码失败!",
                     {"Length = 3", "AreaCode.dll: funsetup-areacode ended with exit status 3"}},
        Misbehaviour{"hangs", "/testlibs/hangs", "", u"设置机器编码失败!",
                     {"Length = 3", "AreaCode.dll: funsetup-areacode gave no answer within 1000 ms"}},
        // Within the keypad's own bound: mapping up to the limit takes a moment on a loaded machine.
        Misbehaviour{"takes_all_memory", "/testlibs/hog", "", u"设置机器编码失败!", {"Length = 3"}, true,
                     machineno::kAreaCodeBoundMs},
        Misbehaviour{"world_writable_folder", "", "", u"文件缺失,设置失败!", {"AreaCode.dll: refused: /"}},
        Misbehaviour{"helper_missing", "", "/nonexistent/funsetup-areacode", u"设置机器编码失败!",
                     {"Length = 3", "AreaCode.dll: cannot run /nonexistent/funsetup-areacode (No such file"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MachineNumber, NumberReachesTheLibraryAsCodePageTextWithItsLength) {
  dll::SetLibraryFolder(AREACODE_LIB_DIR);
  RunKeypad([](TestKeypad& k) {
    k.Key(IDC_KEY_A);
    k.Key(IDC_KEY_1);
    k.Press(IDC_KEYPAD_SET);
    EXPECT_EQ(k.Text(IDC_KEYPAD_STATUS), u"设置机器编码成功!");
  });
  // Two characters and the NUL make 3, while the stored line holds the two characters alone.
  EXPECT_TRUE(DebugContains(u"Length = 3\n"));
  std::ifstream f(m_root + "/NandFlash/AreaCode/MachineNo.txt");
  std::string stored;
  std::getline(f, stored);
  EXPECT_EQ(stored, "A1");
}

TEST_F(MachineNumber, SetupDialogOpensAFreshKeypadOnEveryClickCommand) {
  // This folder has no library, so pressing Set leaves a status text behind. A reused keypad would
  // show it, and the typed "4", on its second opening.
  dll::SetLibraryFolder(m_root);
  std::vector<std::pair<CString, CString>> seenOnOpen;
  TestDlg dlg;
  Run(dlg, [&](TestDlg& d) {
    // The keypad's loop runs this each time it is about to wait: look, type, press Exit.
    ::SetIdleHook([&] {
      // The newest top-level window is taken as the keypad; when that is still the setup dialog,
      // there is nothing to do yet.
      HWND keypad = ::GetTopLevelWindows().back();
      if (keypad == d.m_hWnd) return;
      // Read before the clicks below change both texts.
      seenOnOpen.emplace_back(::GetWindowTextW(::GetDlgItem(keypad, IDC_KEYPAD_NUMBER)),
                              ::GetWindowTextW(::GetDlgItem(keypad, IDC_KEYPAD_STATUS)));
      ::ClickControl(::GetDlgItem(keypad, IDC_KEY_4));
      ::ClickControl(::GetDlgItem(keypad, IDC_KEYPAD_SET));
      ::ClickControl(::GetDlgItem(keypad, IDC_KEYPAD_EXIT));
    });
    // Returns once the hook has pressed Exit, so the second command opens its keypad after the
    // first has closed.
    d.Simulate(IDC_MACHINE_NUMBER);
    d.Simulate(IDC_MACHINE_NUMBER);
    ::SetIdleHook({});
  });
  // One entry for each opening: Exit ends the keypad's loop before it can wait, and call the hook,
  // a second time.
  ASSERT_EQ(seenOnOpen.size(), 2u);
  for (const auto& [number, status] : seenOnOpen) {
    EXPECT_EQ(number, u"");
    EXPECT_EQ(status, u"");
  }
}

}  // namespace
