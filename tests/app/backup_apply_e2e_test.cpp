// Apply in the real program, used with the pointer, when the backup copy cannot be written: the
// verdict is the primary's, and the failure is one debug line with the system's reason.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/program_run.h"
#include "tests/support/settings_record.h"
#include "tests/support/x_pointer.h"
#include "tests/support/xvfb_server.h"

namespace {

// Each search resumes past the end of the previous match, so overlapping matches count once: "aa"
// in "aaa" gives 1. The searched text must not be empty, because the position would then never
// advance and the loop would not end.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(BackupApply, BlockedBackupIsSavedAroundAndSaidOnce) {
  screen_test::XvfbServer server;
  std::string why;
  if (!server.Start("1024x768x24", &why)) GTEST_FAIL() << why;
  ProgramRun run;
  const SettingsRecord good = test_support::MakeRecord(1, {{34, 0}});
  ASSERT_TRUE(test_support::WriteSettingsCopies(run.Root(), good));
  const auto bak = test_support::SettingsBak(run.Root());
  std::filesystem::remove(bak);
  // A file cannot be renamed onto a directory, so this makes the backup's last step fail with "Is
  // a directory". The inner folder keeps the obstacle from being empty, and the final check uses
  // it to show that nothing cleared it away.
  std::filesystem::create_directories(bak / "in-the-way");
  ASSERT_TRUE(run.Start({}, server.display()));
  test_support::XPointer pointer(server.display());
  const test_support::Geometry g = pointer.FindWindow("FunSetup", std::chrono::seconds(15));
  ASSERT_GT(g.width, 0) << "no window titled FunSetup: " << run.Stderr();

  pointer.ClickAt(g, 535 + 50, 62 + 15);  // "USB开启"
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pointer.ClickAt(g, 630 + 40, 430 + 20);  // "应用"
  const std::string line = "Settings: backup not written: rename \\NandFlash\\VAQFuns\\Settings.ini.bak: Is a directory\n";
  // This wait also orders the test: the primary is read only after the line has appeared.
  EXPECT_TRUE(run.WaitForStderr(line, std::chrono::seconds(10))) << run.Stderr();
  const auto saved = test_support::ReadHostFile(test_support::SettingsIni(run.Root()));
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->size(), 86u);
  EXPECT_EQ((*saved)[34], 1) << "the primary holds the Apply";
  // The wait above proves only that the line came at least once; the count rules out a repeat.
  EXPECT_EQ(Count(run.Stderr(), line), 1u) << run.Stderr();
  EXPECT_EQ(Count(run.Stderr(), "Settings: save failed"), 0u) << run.Stderr();
  EXPECT_TRUE(std::filesystem::is_directory(bak / "in-the-way"));
  server.Stop();
}

}  // namespace
