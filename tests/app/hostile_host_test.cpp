// The real program on a private X server and a private bus with the MCU stand-in,
// under the hostile things a host can do to it: a stderr whose reader is gone, a
// stop signal in the middle of Apply while the MCU is stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings/option_index.h"
#include "settings/settings_record.h"
#include "tests/support/private_bus.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_pointer.h"
#include "tests/support/xvfb_server.h"

namespace {

using test_support::ReadText;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;


class HostileHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!m_server.Start("1024x768x24", &why)) GTEST_FAIL() << why;
    m_bus = bustest::PrivateBus::Start(&why);
    ASSERT_TRUE(m_bus) << why;
    std::filesystem::create_directories(m_root + "/NandFlash");
    m_mcu = bustest::Child::Start({MCU_TRANSFER_BIN, "--root", m_root, "--log", m_dir + "/mcu.log"}, m_bus->Address());
    ASSERT_TRUE(m_mcu);
    ASSERT_TRUE(WaitFor([&] { return ReadText(m_dir + "/mcu.log").find("ready") != std::string::npos; }, 10s));
  }
  void TearDown() override {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_mcu) {
      m_mcu->Signal(SIGCONT);
      m_mcu.reset();
    }
  }

  // funsetup on the X server and the bus, its stderr on stderrFd.
  void StartDialog(int stderrFd, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{FUNSETUP_BIN, "--root", m_root};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = fork();
    ASSERT_GE(m_pid, 0);
    if (m_pid == 0) {
      dup2(stderrFd, STDERR_FILENO);
      setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->Address().c_str(), 1);
      setenv("DISPLAY", m_server.display().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // The wait status once the dialog has ended, or nothing if it still runs after limit.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit)) return std::nullopt;
    m_pid = -1;
    return status;
  }

  bool Running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

  std::string Settings() { return ReadText(m_root + "/NandFlash/VAQFuns/Settings.ini"); }

  // Ticks "USB开启" and presses "应用".
  void TickUsbAndApply() {
    const test_support::XPointer pointer(m_server.display());
    const test_support::Geometry g = pointer.FindWindow("FunSetup", 15s);
    ASSERT_GT(g.width, 0) << "no window titled FunSetup";
    pointer.ClickAt(g, 535 + 50, 62 + 15);
    std::this_thread::sleep_for(300ms);
    pointer.ClickAt(g, 630 + 40, 430 + 20);
  }

  screen_test::XvfbServer m_server;
  std::unique_ptr<bustest::PrivateBus> m_bus;
  std::unique_ptr<bustest::Child> m_mcu;
  TempDir m_temp{"hostile-host"};
  std::string m_dir = m_temp.str(), m_root = m_dir + "/device";
  pid_t m_pid = -1;
};

// Every debug line goes to a pipe nobody reads any more: a message from another client
// that the dialog drops forces one, and Apply writes several. None of them ends it.
TEST_F(HostileHost, ClosedStderrPipeThenADroppedMessageThenApplySavesAndLives) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  StartDialog(fds[1]);
  close(fds[1]);
  ASSERT_TRUE(WaitFor([&] { return !test_support::XPointer(m_server.display()).Xdotool(
                                        "search --onlyvisible --name '^FunSetup$'").empty(); }, 15s));
  // A command from outside is not accepted: the dialog drops it with a debug line.
  auto peer = bustest::Child::Start({BUS_PEER_HELPER, "--post", "FunSetup", "0x0111", "1083", "0", "--exit"},
                                    m_bus->Address());
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->Wait(10000), 0);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(Running()) << "ended by the dropped message's debug line";

  TickUsbAndApply();
  ASSERT_TRUE(WaitFor([&] { return Settings().size() == SETTINGS_RECORD_SIZE; }, 10s)) << "Apply did not save";
  EXPECT_EQ(static_cast<unsigned char>(Settings()[OPT_USB]), 1);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Running()) << "ended after Apply";
  ASSERT_EQ(kill(m_pid, SIGTERM), 0);
  const auto status = WaitForExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// SIGHUP lands while Apply waits on a stopped MCU: Apply still saves, then the
// dialog ends as "退出" would, with status 0, within about one send bound.
TEST_F(HostileHost, HangupDuringApplyWithAStoppedMcuSavesThenEndsWithZero) {
  const std::string log = m_dir + "/dialog.stderr";
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  StartDialog(fd, {"--bus-timeout-ms", "2000"});
  close(fd);
  // The start-up queries have been answered once the tuner's reply is in.
  ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("MSG_MCUSETRETURN  5,") != std::string::npos; }, 15s))
      << ReadText(log);
  m_mcu->Signal(SIGSTOP);

  TickUsbAndApply();
  // Apply has planned its sends and is waiting on the first one.
  ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("m_bRear = ") != std::string::npos; }, 10s)) << ReadText(log);
  EXPECT_TRUE(Settings().empty()) << "saved before the sends";
  ASSERT_EQ(kill(m_pid, SIGHUP), 0);

  const auto status = WaitForExit(30s);
  ASSERT_TRUE(status.has_value()) << "still running 30 s after SIGHUP";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  ASSERT_EQ(Settings().size(), SETTINGS_RECORD_SIZE) << ReadText(log);
  EXPECT_EQ(static_cast<unsigned char>(Settings()[OPT_USB]), 1);
  EXPECT_NE(ReadText(log).find("not answered in 2000 ms"), std::string::npos) << ReadText(log);
}

}  // namespace
