// defaults writes what the real dialog's Apply writes on a fresh unit.
#include <gtest/gtest.h>

#include "tests/support/dialog_harness.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

class Defaults : public DialogTest {};

TEST_F(Defaults, AreWhatApplyWritesOnAFreshUnit) {
  {
    TestDlg dlg;
    Run(dlg, [](TestDlg& d) { d.OnApplyButton(); });
  }
  const test_support::Bytes applied = ReadFile(SettingsPath());
  ASSERT_EQ(applied.size(), SETTINGS_RECORD_SIZE);

  TempDir fresh("ctl-defaults");
  const std::string root = fresh.str() + "/device";
  const CtlResult r = RunCtl(root, {"defaults", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsIni(root)), applied);
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsBak(root)), applied);

  // Over settings of any kind, defaults replace every byte.
  ASSERT_TRUE(test_support::WriteSettingsCopies(root, test_support::MakeRecord(7)));
  ASSERT_EQ(RunCtl(root, {"--yes", "defaults"}).status, 0);
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsIni(root)), applied);
}

// Without a terminal to ask on, only --yes goes ahead.
TEST(DefaultsAsk, WithoutATerminalOrYesNothingIsWritten) {
  TempDir fresh("ctl-defaults");
  const std::string root = fresh.str() + "/device";
  ASSERT_TRUE(test_support::WriteSettingsCopies(root, test_support::MakeRecord(7)));
  const CtlResult r = RunCtl(root, {"defaults"}, "y\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "funsetup-ctl: defaults: no terminal to ask on; give --yes to go ahead\n");
  EXPECT_EQ(test_support::ReadHostFile(test_support::SettingsIni(root)),
            test_support::ToBytes(test_support::MakeRecord(7)));
}

}  // namespace
