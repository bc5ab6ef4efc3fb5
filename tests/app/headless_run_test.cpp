// The real program, started as a user would, without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/settings_record.h"

namespace {

class HeadlessRun : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra) {
    extra.insert(extra.begin(), "--headless");
    ASSERT_TRUE(m_run.Start(extra));
  }
  int Wait() { return m_run.Wait(); }
  std::string Stderr() { return m_run.Stderr(); }

  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Stderr().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // CPU seconds the child has used so far, from /proc.
  double CpuSeconds() {
    std::ifstream f("/proc/" + std::to_string(m_run.Pid()) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    size_t close = s.rfind(')');
    std::istringstream in(s.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i) {
      in >> field;
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  ProgramRun m_run;
  std::string m_root = m_run.Root();
};

TEST_F(HeadlessRun, StartsIdlesWithoutCpuAndEndsCleanlyOnSigterm) {
  const SettingsRecord record = test_support::MakeRecord(1);
  ASSERT_TRUE(test_support::WriteSettingsCopies(m_root, record));
  const auto ini = test_support::SettingsIni(m_root);
  auto mtime = std::filesystem::last_write_time(ini);

  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  double before = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double used = CpuSeconds() - before;
  EXPECT_LT(used, 0.05) << "CPU seconds used while idle for 5 s";

  ASSERT_EQ(kill(m_run.Pid(), SIGTERM), 0);
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test_support::ReadHostFile(ini), test_support::ToBytes(record));
  EXPECT_EQ(std::filesystem::last_write_time(ini), mtime);
}

TEST_F(HeadlessRun, FirstStartCreatesTheDeviceAndSettingsFolders) {
  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  EXPECT_TRUE(std::filesystem::is_directory(m_root + "/NandFlash/VAQFuns"));
  kill(m_run.Pid(), SIGINT);
  int status = Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(m_root + "/NandFlash/VAQFuns/Settings.ini"));
}

TEST_F(HeadlessRun, BadCommandLineSaysWhyAndExitsWithTwo) {
  Start({"--screen", "huge"});
  int status = Wait();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(Stderr().find("--screen"), std::string::npos);
}

}  // namespace
