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
        {1006, u"应用"}, {1, u"退出"}, {1019, u""}, {1014, u"FM+"}, {1015, u"FM--"}, {1020, u"AM+"},
        {1021, u"AM--"}, {1016, u""}, {1022, u""}, {1106, u"Check49"}, {1083, u"USB开启"},
        {1113, u"RDS开启(需MCU支持)"}, {1104, u"Power Off背光不点亮"}, {1031, u"机器编号"}, {1092, u"上一页"},
    };
    for (const Row& r : rows) EXPECT_EQ(d.Text(r.id), r.text) << r.id;
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(1092)));
    EXPECT_FALSE(::IsWindowEnabled(d.Hwnd(1091)));
    EXPECT_EQ(::GetWindowTextW(d.m_hWnd), u"FunSetup");
    EXPECT_TRUE(::IsTopmost(d.m_hWnd));
    EXPECT_EQ(::GetWindowIcon(d.m_hWnd, ICON_BIG), d.m_hIcon);
    EXPECT_NE(d.m_hIcon, 0u);
  });
}

TEST_F(SetupDialog, DialogFontGoesToEveryControlButTheUnlabelledBoxAndTheMcuListsWithoutMcu) {
  TestDlg dlg;
  Run(dlg, [](TestDlg& d) {
    HFONT dialogFont = d.m_Font.GetSafeHandle();
    ASSERT_NE(dialogFont, 0u);
    const UINT listBoxes[] = {1000, 1001, 1002, 1003, 1085, 1086, 1105, 1008, 1009, 1010, 1107};
    for (UINT id : listBoxes) EXPECT_NE(::GetWindowFont(d.Hwnd(id)), dialogFont) << id;
    EXPECT_NE(::GetWindowFont(d.Hwnd(1106)), dialogFont);
    for (UINT id : {1u, 1006u, 1019u, 1016u, 1083u, 1121u}) EXPECT_EQ(::GetWindowFont(d.Hwnd(id)), dialogFont) << id;
  });
}

TEST_F(SetupDialog, ExitEndsTheRunWithResultOneAndWritesNothing) {
  WriteRecord(std::vector<unsigned char>(85, 1));
  auto before = ReadFile(SettingsPath());
  auto mtime = std::filesystem::last_write_time(SettingsPath());
  int fontsBefore = LiveFontCount();
  {
    TestDlg dlg;
    dlg.body = [](TestDlg& d) {
      d.Click(1083);
      d.Click(1);
    };
    // The modal run ends through control 1 before the harness's own EndDialog.
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(ReadFile(SettingsPath()), before);
  EXPECT_EQ(ReadFile(BackupPath()), before);
  EXPECT_EQ(std::filesystem::last_write_time(SettingsPath()), mtime);
  EXPECT_EQ(LiveFontCount(), fontsBefore);
}

TEST_F(SetupDialog, ConstructionAloneLoadsAndRepairsTheFiles) {
  WriteRecord(std::vector<unsigned char>(85, 1));
  std::filesystem::remove(BackupPath());
  {
    CFunSetupDlg dlg;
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
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/NandFlash/VAQFuns"));
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

}  // namespace
