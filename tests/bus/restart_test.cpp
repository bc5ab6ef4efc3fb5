// The bus daemon ends under a running dialog and the MCU stand-in, and a new one starts at the same
// address: both join it again, the dialog finds the MCU window and asks it as at start, and the next
// Apply reaches the MCU. Meanwhile Apply saves and says the MCU did not answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "tests/support/private_bus.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_pointer.h"
#include "tests/support/xvfb_server.h"

namespace {

using test_support::ReadText;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;


size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The MCU sets (not queries) in the stand-in's log: "recv 0x9780 item value sender" with value != 255.
size_t McuSets(const std::string& log) {
  size_t n = 0;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("recv 0x9780 ", 0) == 0 && l.find(" 255 ") == std::string::npos) ++n;
  return n;
}

class BusRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
    std::string why;
    if (!m_server.Start("1024x768x24", &why)) GTEST_FAIL() << why;
    m_bus = bustest::PrivateBus::StartAt(m_socket, &why);
    ASSERT_TRUE(m_bus) << why;
    std::filesystem::create_directories(m_root + "/NandFlash");
    m_mcu = bustest::Child::Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + m_dir + "/mcu.err", MCU_TRANSFER, "--root", m_root,
                                   "--log", m_dir + "/mcu.log"},
                                  m_bus->Address());
    ASSERT_TRUE(m_mcu);
    ASSERT_TRUE(WaitFor([&] { return McuLog().find("ready") != std::string::npos; }, 10s)) << McuErr();
    m_pid = fork();
    ASSERT_GE(m_pid, 0);
    if (m_pid == 0) {
      FILE* f = freopen((m_dir + "/dialog.err").c_str(), "w", stderr);
      (void)f;
      setenv("DBUS_SESSION_BUS_ADDRESS", m_bus->Address().c_str(), 1);
      setenv("DISPLAY", m_server.display().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
      execl(FUNSETUP_BIN, FUNSETUP_BIN, "--root", m_root.c_str(), "--bus-timeout-ms", "1000",
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void TearDown() override {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    m_mcu.reset();
  }

  std::string DialogErr() const { return ReadText(m_dir + "/dialog.err"); }
  std::string McuErr() const { return ReadText(m_dir + "/mcu.err"); }
  std::string McuLog() const { return ReadText(m_dir + "/mcu.log"); }

  void PressApply() {
    const test_support::XPointer pointer(m_server.display());
    const test_support::Geometry g = pointer.FindWindow("FunSetup", 15s);
    ASSERT_GT(g.width, 0) << "no window titled FunSetup";
    pointer.ClickAt(g, 630 + 40, 430 + 20);
  }

  screen_test::XvfbServer m_server;
  TempDir m_temp{"bus-restart"};
  std::string m_dir = m_temp.str(), m_root = m_dir + "/device", m_socket = m_dir + "/bus";
  std::unique_ptr<bustest::PrivateBus> m_bus;
  std::unique_ptr<bustest::Child> m_mcu;
  pid_t m_pid = -1;
};

TEST_F(BusRestart, BothJoinAgainAndTheNextApplyReachesTheMcu) {
  // The last of the six answers (control_vol) shows that the MCU-side boxes were filled.
  const std::string lastAnswer = "MSG_MCUSETRETURN  5,";
  ASSERT_TRUE(WaitFor([&] { return Count(DialogErr(), lastAnswer) == 1; }, 15s)) << DialogErr();

  m_bus->Kill();
  for (const std::string& err : {m_dir + "/dialog.err", m_dir + "/mcu.err"})
    EXPECT_TRUE(WaitFor([&] { return ReadText(err).find("bus: connection lost (") != std::string::npos; }, 10s))
        << ReadText(err);

  // Waiting for the bus costs no CPU: a timer between attempts, no descriptor left ready.
  const double cpuBefore = CpuSecondsOf(m_pid) + CpuSecondsOf(m_mcu->Pid());
  std::this_thread::sleep_for(1500ms);
  EXPECT_LT(CpuSecondsOf(m_pid) + CpuSecondsOf(m_mcu->Pid()) - cpuBefore, 0.3);

  // No bus: Apply saves and does not wait for the MCU.
  PressApply();
  ASSERT_TRUE(WaitFor([&] { return DialogErr().find("skipped: the MCU is not answering") != std::string::npos; }, 10s))
      << DialogErr();
  EXPECT_EQ(McuSets(McuLog()), 0u) << McuLog();

  std::string why;
  m_bus = bustest::PrivateBus::StartAt(m_socket, &why);
  ASSERT_TRUE(m_bus) << why;
  for (const std::string& err : {m_dir + "/dialog.err", m_dir + "/mcu.err"})
    EXPECT_TRUE(WaitFor([&] { return Count(ReadText(err), "bus: joined again as ") == 1; }, 10s)) << ReadText(err);
  // The stand-in holds its reserved name again, so the dialog trusts its window as before.
  ASSERT_TRUE(bus::ConnectTo(m_bus->Address()));
  EXPECT_TRUE(WaitFor([] { return !bus::ReservedNameOwner(mcu::kMcuReservedBusName).empty(); }, 5s));
  bus::Disconnect();
  // Found again and asked as at start: the boxes fill again.
  ASSERT_TRUE(WaitFor([&] { return Count(DialogErr(), lastAnswer) == 2; }, 10s)) << DialogErr();
  EXPECT_EQ(Count(DialogErr(), "m_hMcuWnd  ="), 2u) << DialogErr();

  const size_t silentBefore = Count(DialogErr(), "the MCU is not answering");
  PressApply();
  EXPECT_TRUE(WaitFor([&] { return McuSets(McuLog()) > 0; }, 10s)) << McuLog() << DialogErr();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Count(DialogErr(), "the MCU is not answering"), silentBefore) << DialogErr();
  EXPECT_EQ(Count(DialogErr(), "not handled"), 0u) << DialogErr();
}

}  // namespace
