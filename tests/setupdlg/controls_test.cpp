/*
 * Checks the dialog's controls after start-up and what opening, leaving or merely constructing it
 * does to the settings files. Most tests open a TestDlg through Run() and inspect it in the
 * callback, while its windows exist. The exit test calls DoModal() itself because it needs the
 * result, and the construction test opens no window at all. File checks compare the settings and
 * backup files with a record written beforehand, so that record must be in place before the dialog
 * object is built.
 */
#include <set>

#include "tests/support/dialog_harness.h"

namespace {

using SetupDialog = DialogTest;

TEST_F(SetupDialog, InitialisationReplacesPlaceholdersButKeepsUnlabelledCaptions) {
  TestDlg dlg;
  Run(dlg, [](TestDlg& d) {
    struct Row {
      UINT id;
      const char16_t* text;
    };
    const Row rows[] = {
        {IDC_APPLY, u"应用"},
        {IDC_EXIT, u"退出"},
        {IDC_STATUS, u""},
        {IDC_FM_PLUS, u"FM+"},
        {IDC_FM_MINUS, u"FM--"},
        {IDC_AM_PLUS, u"AM+"},
        {IDC_AM_MINUS, u"AM--"},
        {IDC_FM_SENS, u""},
        {IDC_AM_SENS, u""},
        {IDC_UNLABELLED, u"Check49"},
        {IDC_USB_ON, u"USB开启"},
        {IDC_USB_OFF, u"USB关闭"},
        {IDC_TUNER_7541, u"7541"},
        {IDC_TUNER_7540, u"7540"},
        {IDC_ENCODER_VOLUME, u"只用音量编码器"},
        {IDC_ENCODER_DIRECTION, u"只用方向编码器"},
        {IDC_RDS_ON, u"RDS开启(需MCU支持)"},
        {IDC_POWEROFF_DARK, u"Power Off背光不点亮"},
        {IDC_MACHINE_NUMBER, u"机器编号"},
        {IDC_PREV_PAGE, u"上一页"},
    };
    for (const Row& r : rows) EXPECT_EQ(d.Text(r.id), r.text) << r.id;
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(IDC_PREV_PAGE)));
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(IDC_NEXT_PAGE)));
    EXPECT_EQ(::GetWindowTextW(d.m_hWnd), u"FunSetup");
    EXPECT_TRUE(::IsTopmost(d.m_hWnd));
    EXPECT_EQ(::GetWindowIcon(d.m_hWnd, ICON_BIG), d.m_hIcon);
    // Needed beside the comparison above, which would also hold if both icons were zero.
    EXPECT_NE(d.m_hIcon, 0u);
  });
}

// The member table binds each template control to the member of its own number and kind.
TEST_F(SetupDialog, EveryTemplateControlHasItsOwnMember) {
  TestDlg dlg;
  Run(dlg, [](TestDlg& d) {
    std::set<CWnd*> members;
    for (const DialogItemTemplate& item : res::SetupDialogTemplate().items) {
      const UINT id = static_cast<UINT>(item.id);
      CWnd* member = d.Control(id);
      ASSERT_NE(member, nullptr) << id;
      // insert() reports false for a pointer seen before, which exposes two ids bound to one
      // member.
      EXPECT_TRUE(members.insert(member).second) << id << " shares a member";
      EXPECT_EQ(member->m_hWnd, ::GetDlgItem(d.m_hWnd, item.id)) << id;
      // Kinds other than Edit and Static, check boxes among them, must be a CButton. The cast
      // looks at the member's real class, so a member of the wrong type fails even when its window
      // handle is right.
      const bool classFitsKind = item.kind == ControlKind::Edit     ? dynamic_cast<CEdit*>(member) != nullptr
                                 : item.kind == ControlKind::Static ? dynamic_cast<CStatic*>(member) != nullptr
                                                                    : dynamic_cast<CButton*>(member) != nullptr;
      EXPECT_TRUE(classFitsKind) << id;
    }
    EXPECT_EQ(d.Control(IDC_KEYPAD_SET), nullptr);  // the keypad's, not ours
  });
}

TEST_F(SetupDialog, DialogFontGoesToEveryControlButTheUnlabelledBoxAndTheMcuListsWithoutMcu) {
  TestDlg dlg;
  Run(dlg, [](TestDlg& d) {
    HFONT dialogFont = d.m_Font.GetSafeHandle();
    // With a zero handle the equality checks below could pass for controls that were never given a
    // font.
    ASSERT_NE(dialogFont, 0u);
    // These eleven boxes must not have the dialog font while no MCU is present; the last loop
    // samples controls that must have it.
    const UINT listBoxes[] = {IDC_ENCODER_NONE, IDC_ENCODER_VOLUME, IDC_ENCODER_DIRECTION, IDC_ENCODER_BOTH,
                              IDC_LINES_SAME,   IDC_LINES_DIFFER,   IDC_MULTI_ANGLE,       IDC_TUNER_AUTO,
                              IDC_TUNER_7541,   IDC_TUNER_7540,     IDC_TUNER_SANYO};
    for (UINT id : listBoxes) EXPECT_NE(::GetWindowFont(d.Hwnd(id)), dialogFont) << id;
    EXPECT_NE(::GetWindowFont(d.Hwnd(IDC_UNLABELLED)), dialogFont);
    for (UINT id : {IDC_EXIT, IDC_APPLY, IDC_STATUS, IDC_FM_SENS, IDC_USB_ON, IDC_KEY_LIGHT_OFF})
      EXPECT_EQ(::GetWindowFont(d.Hwnd(id)), dialogFont) << id;
  });
}

TEST_F(SetupDialog, ExitEndsTheRunWithResultOneAndWritesNothing) {
  WriteRecord(std::vector<unsigned char>(85, 1));
  // Taken before the dialog is built, because construction alone can already repair the files.
  auto before = ReadFile(SettingsPath());
  auto mtime = std::filesystem::last_write_time(SettingsPath());
  int fontsBefore = LiveFontCount();
  {
    // The inner block destroys the dialog before fonts are counted; one still alive could hold its
    // font and upset the comparison.
    TestDlg dlg;
    dlg.body = [](TestDlg& d) {
      // Leaves a change unapplied, so the file checks show that Exit discards it.
      d.Click(IDC_USB_ON);
      d.Click(IDC_EXIT);
    };
    // The modal run ends through control 1 before the harness's own EndDialog.
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(ReadFile(SettingsPath()), before);
  EXPECT_EQ(ReadFile(BackupPath()), before);
  // Equal bytes would not reveal a rewrite with the same content; the time stamp does.
  EXPECT_EQ(std::filesystem::last_write_time(SettingsPath()), mtime);
  EXPECT_EQ(LiveFontCount(), fontsBefore);
}

TEST_F(SetupDialog, ConstructionAloneLoadsAndRepairsTheFiles) {
  WriteRecord(std::vector<unsigned char>(85, 1));
  std::filesystem::remove(BackupPath());
  {
    CFunSetupDlg dlg;
    // Checked while the object is alive and without DoModal(), so the backup must come from the
    // constructor and not from the destructor or window set-up.
    EXPECT_TRUE(std::filesystem::exists(BackupPath()));
    EXPECT_EQ(dlg.m_hWnd, 0u);
    EXPECT_EQ(dlg.m_bControlVol, 1);
    EXPECT_EQ(dlg.m_hMcuWnd, 0u);
  }
  EXPECT_EQ(ReadFile(SettingsPath()), ReadFile(BackupPath()));
}

TEST_F(SetupDialog, FirstStartCreatesTheSettingsFolder) {
  TestDlg dlg;
  Run(dlg, [](TestDlg&) {});
  EXPECT_TRUE(std::filesystem::is_directory(m_root + "/NandFlash/VAQFuns"));
  // Opening and closing without Apply makes the folder but no settings file, so a missing record
  // must remain an accepted state.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

}  // namespace
