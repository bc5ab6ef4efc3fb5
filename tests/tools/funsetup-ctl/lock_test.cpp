// Writes and the running dialog: the dialog's lock on the root keeps them apart.
#include <gtest/gtest.h>

#include <ostream>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/fs/root_lock.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_record.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

using namespace std::chrono_literals;

// Each test starts with a headless dialog already up on the root, and RunCtl is then pointed at
// that same root so the two compete for its lock.
class WhileTheDialogRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::WriteSettingsCopies(m_dialog.Root(), test_support::MakeRecord(0)));
    ASSERT_TRUE(m_dialog.Start({"--headless"}));
    // Start returns before the dialog has finished coming up, so a write run straight away could
    // get in ahead of it. This line on stderr is taken as the sign that it is up.
    ASSERT_TRUE(m_dialog.WaitForStderr("m_hMcuWnd  =0\n", 10s)) << m_dialog.Stderr();
  }
  test_support::Bytes Primary() const {
    return test_support::ReadHostFile(test_support::SettingsIni(m_dialog.Root())).value_or(test_support::Bytes{});
  }

  ProgramRun m_dialog;
};

struct Write {
  const char* name;
  // Must not be empty: args[0] is the command word, which the test also expects to find in the
  // refusal.
  std::vector<std::string> args;
};

void PrintTo(const Write& c, std::ostream* os) { *os << c.name; }

const Write kWrites[] = {
    {"Set", {"set", "usb=on"}},
    {"Repair", {"repair"}},
    {"Defaults", {"defaults", "--yes"}},
};

class RefusedWrite : public WhileTheDialogRuns, public ::testing::WithParamInterface<Write> {};

TEST_P(RefusedWrite, IsRefusedNamingTheDialog) {
  const auto before = Primary();
  const CtlResult r = RunCtl(m_dialog.Root(), GetParam().args);
  EXPECT_EQ(r.status, 1);
  // The whole of stderr is compared, so a second line would fail too. For the Set case it reads
  // "funsetup-ctl: set: funsetup is running on ROOT (pid N)".
  EXPECT_EQ(r.err, "funsetup-ctl: " + GetParam().args[0] + ": funsetup is running on " + m_dialog.Root() + " (pid " +
                       std::to_string(m_dialog.Pid()) + ")\n");
  EXPECT_EQ(Primary(), before);
  // Reading goes on beside the dialog.
  EXPECT_EQ(RunCtl(m_dialog.Root(), {"get", "usb"}).out, "off\n");
}

INSTANTIATE_TEST_SUITE_P(Writes, RefusedWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WhileTheDialogRuns, AWaitingWriteGoesAheadOnceTheDialogEnds) {
  // The pid is copied out first so that the thread never touches m_dialog while this one uses it.
  const pid_t dialog = m_dialog.Pid();
  std::thread stopper([dialog] {
    std::this_thread::sleep_for(300ms);
    kill(dialog, SIGTERM);
  });
  const CtlResult r = RunCtl(m_dialog.Root(), {"set", "--wait", "30", "usb=on"});
  // Only EXPECT checks may stand after the thread starts and before this join: an early return
  // would destroy a joinable std::thread, which terminates the program.
  stopper.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunCtl(m_dialog.Root(), {"get", "usb"}).out, "on\n");
  // WIFEXITED is false for a process killed by a signal, so this also proves that the dialog
  // handles SIGTERM and leaves by itself.
  const int status = m_dialog.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The tool holds the lock only for its write: a dialog started meanwhile waits
// that out, and gives up with its usual refusal only after a few seconds.
TEST(DialogAndWriter, TheDialogWaitsForAWriteButNotForever) {
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release ? "write ends" : "write never ends");
    ProgramRun dialog;
    ASSERT_TRUE(test_support::WriteSettingsCopies(dialog.Root(), test_support::MakeRecord(0)));
    // The test process takes the lock itself under the tool's name, which is why the refusal below
    // must show "funsetup-ctl" with getpid().
    auto held = fs::RootLock::Acquire(dialog.Root(), "funsetup", fs::RootLockRequest{"funsetup-ctl", 0, {}}, nullptr,
                                      nullptr);
    ASSERT_TRUE(held.has_value());
    ASSERT_TRUE(dialog.Start({"--headless"}));
    if (release) {
      // Gives the dialog time to run into the held lock before it is released.
      std::this_thread::sleep_for(300ms);
      held.reset();
      EXPECT_TRUE(dialog.WaitForStderr("m_hMcuWnd  =0\n", 10s)) << dialog.Stderr();
      kill(dialog.Pid(), SIGTERM);
      dialog.Wait();
      continue;
    }
    // held is still in scope here, so the lock outlasts the dialog's whole wait.
    const int status = dialog.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(dialog.Stderr(), "funsetup: funsetup-ctl is running on " + dialog.Root() + " (pid " +
                                   std::to_string(::getpid()) + ")\n");
  }
}

}  // namespace
