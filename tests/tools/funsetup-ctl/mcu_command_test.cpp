// funsetup-ctl mcu with the real MCU transfer stand-in on a private bus: what a set stores, what a
// get reports, what is refused before anything travels, and the bound on every wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mcu/mcu_protocol.h"
#include "tests/support/private_bus.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ReadText;

using Clock = std::chrono::steady_clock;

using BusRun = CtlResult;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// argv run to its end with the bus address set; killed after limitMs (a hang fails the test, not the run).
BusRun RunOnBus(const std::vector<std::string>& argv, const std::string& busAddress, int limitMs = 20000) {
  return RunCapturing(argv, [&] { setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1); }, "", limitMs);
}

// The stand-in's stderr, and the dialog's debug lines, would only clutter the test's own output.
std::vector<std::string> Quiet(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null"});
  return argv;
}

class McuCommand : public ::testing::Test {
 protected:
  static constexpr int kBoundMs = 600;

  void SetUp() override {
    std::string error;
    m_daemon = bustest::PrivateBus::Start(&error);
    ASSERT_TRUE(m_daemon) << error;
    std::filesystem::create_directories(Root());
  }

  std::string Root() const { return m_temp.str() + "/device"; }
  std::string Log() const { return m_temp.str() + "/mcu.log"; }
  std::string ValuesFile() const { return Root() + "/NandFlash/McuTransfer/values.txt"; }

  // The stand-in, once its window is up ("ready" in its log comes after the window exists).
  void StartMcu(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{MCU_TRANSFER_BIN, "--root", Root(), "--log", Log(), "--save-delay-ms", "10"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::filesystem::remove(Log());
    m_mcu = bustest::Child::Start(Quiet(argv), m_daemon->Address());
    ASSERT_TRUE(WaitFor([&] { return LogHas("ready "); })) << "the stand-in did not come up";
  }

  BusRun Ctl(const std::vector<std::string>& args, const std::string& address = "") {
    std::vector<std::string> argv{FUNSETUP_CTL_BIN, "--root", Root()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunOnBus(argv, address.empty() ? m_daemon->Address() : address);
  }

  bool LogHas(const std::string& text) const { return ReadText(Log()).find(text) != std::string::npos; }
  // Messages from other processes, as the stand-in logged them.
  int Received() const {
    int n = 0;
    for (const std::string& l : Lines(ReadText(Log()))) n += l.rfind("recv ", 0) == 0;
    return n;
  }

  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  TempDir m_temp{"ctl-mcu"};
  std::unique_ptr<bustest::PrivateBus> m_daemon;
  std::unique_ptr<bustest::Child> m_mcu;
};

TEST_F(McuCommand, SetIsStoredByTheStandInAndAGetReportsIt) {
  StartMcu();
  const BusRun set = Ctl({"mcu", "set", "fm_sens=12"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "fm_sens 12\n");
  EXPECT_TRUE(LogHas("recv 0x9780 2 12 ")) << "sent as MSG_MCUSET item 2";
  EXPECT_TRUE(WaitFor([&] { return ReadText(ValuesFile()).find("fm_sens 12\n") != std::string::npos; }))
      << ReadText(ValuesFile());

  const BusRun get = Ctl({"mcu", "get", "fm_sens"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "fm_sens 12\n");
  EXPECT_TRUE(LogHas("recv 0x9780 2 255 ")) << "asked with the query value";

  const BusRun json = Ctl({"--json", "mcu", "get", "tuner", "fm_sens", "control_vol"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "{\"tuner\":0,\"fm_sens\":12,\"control_vol\":1}\n");
}

// The edges of what the stand-in takes get through, and each item reaches its own item code.
TEST_F(McuCommand, EveryItemAtTheEdgesOfItsRange) {
  StartMcu();
  const BusRun r = Ctl({"mcu", "set", "tuner=3", "encoder=0x4f", "fm_sens=-100", "am_sens=100", "rear=1",
                        "control_vol=0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "tuner 3\nencoder 79\nfm_sens -100\nam_sens 100\nrear 1\ncontrol_vol 0\n");
  const BusRun get = Ctl({"mcu", "get", "control_vol", "rear", "am_sens", "fm_sens", "encoder", "tuner"});
  EXPECT_EQ(get.out, "control_vol 0\nrear 1\nam_sens 100\nfm_sens -100\nencoder 79\ntuner 3\n") << get.err;
}

// Bad usage is refused whole, before a single message goes out.
TEST_F(McuCommand, BadUsageSendsNothing) {
  StartMcu();
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"set", "fm_sens=101"}, "fm_sens takes -100 to 100"},
      {{"set", "am_sens=-101"}, "am_sens takes -100 to 100"},
      {{"set", "tuner=4"}, "tuner takes 0 to 3"},
      {{"set", "encoder=0x80"}, "encoder takes bits 0x4f"},
      {{"set", "rear=2"}, "rear takes 0 to 1"},
      {{"set", "fm_sens=12", "tuner=-1"}, "tuner takes 0 to 3"},  // the good first pair is not sent either
      {{"set", "fm_sens=255"}, "fm_sens takes"},                  // the query value is no value to set
      {{"set", "fm_sens=4294967308"}, "not a number"},
      {{"set", "fm_sens=12x"}, "not a number"},
      {{"set", "fm_sens"}, "expected ITEM=VALUE"},
      {{"set", "volume=1"}, "unknown MCU item \"volume\""},
      {{"get", "volume"}, "unknown MCU item \"volume\""},
      {{"get"}, "funsetup-ctl: mcu get: name at least one item ("},
      {{"set"}, "funsetup-ctl: mcu set: name at least one ITEM=VALUE\n"},
      {{"reset", "tuner"}, "unknown mcu command reset"},
      {{"get", "--bus-timeout-ms", "0", "tuner"}, "--bus-timeout-ms"},
      {{"get", "tuner", "--root"}, "--root needs a folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"mcu"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    const BusRun r = Ctl(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(Received(), 0) << ReadText(Log());
}

// Without an MCU to answer, each way ends with status 1 and one line within the bound.
TEST_F(McuCommand, NoAnswerEndsWithinTheBound) {
  struct Case {
    const char* name;
    std::vector<std::string> standIn;  // empty: none started
    std::string says;
  };
  const Case cases[] = {
      {"NoStandIn", {}, "no MCU window (\"DVDTransferMSGWND\") on the bus"},
      {"SilentStandIn", {"--reply=none"}, "the MCU sent no MSG_MCUSETRETURN for tuner within 600 ms"},
      {"SlowStandIn", {"--delay-ms", "3000"}, "did not answer MSG_MCUSET for tuner within 600 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.standIn.empty()) StartMcu(c.standIn);
    const BusRun r = Ctl({"mcu", "get", "tuner", "--bus-timeout-ms", std::to_string(kBoundMs)});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_LT(r.ms, 4 * kBoundMs + 2000) << "bounded by --bus-timeout-ms";
    m_mcu.reset();
  }
  const BusRun noBus = Ctl({"mcu", "get", "tuner"}, "unix:path=" + m_temp.str() + "/no-such-bus");
  EXPECT_EQ(noBus.status, 1);
  EXPECT_NE(noBus.err.find("no bus to join at unix:path="), std::string::npos) << noBus.err;
}

// The MCU's answer that differs from the value asked for is a failure, not a success.
TEST_F(McuCommand, ASetTheMcuDoesNotKeepFails) {
  StartMcu({"--wrong-tuner"});
  const BusRun r = Ctl({"mcu", "set", "fm_sens=5", "tuner=1", "rear=1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "fm_sens 5\n");
  EXPECT_NE(r.err.find("the MCU kept tuner 2 (asked for 1); set before it: fm_sens"), std::string::npos) << r.err;
  EXPECT_FALSE(LogHas("recv 0x9780 4 1 ")) << "nothing after the failed item";
}

// Answers the stand-in kept for an earlier asker that never showed "FunSetup" are handed to the
// first FunSetup that appears; they answer no question of ours and must not be taken for one.
TEST_F(McuCommand, AnswersKeptForAnEarlierAskerAreNotTakenForOurs) {
  StartMcu();
  auto asker = bustest::Child::Start(
      Quiet({BUS_PEER_HELPER, "--send", "DVDTransferMSGWND", "0x9780", "2", "255", "--exit"}), m_daemon->Address());
  ASSERT_EQ(asker->Wait(5000), 0);
  ASSERT_TRUE(LogHas("reply pending 2 10")) << ReadText(Log());
  const BusRun r = Ctl({"mcu", "set", "fm_sens=12"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fm_sens 12\n");
}

// A process that shows the MCU window's title without holding the MCU's bus name is not the MCU,
// however early it claimed the title.
TEST_F(McuCommand, AnImpostorOfTheMcuWindowIsNotAsked) {
  auto impostor = bustest::Child::Start(Quiet({BUS_PEER_HELPER, "--title", "DVDTransferMSGWND"}), m_daemon->Address());
  ASSERT_EQ(impostor->ReadLine(5000).rfind("ready ", 0), 0u);
  StartMcu();
  const BusRun r = Ctl({"mcu", "get", "fm_sens", "--bus-timeout-ms", std::to_string(kBoundMs)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "fm_sens 10\n");
}

// While the dialog runs on the root it owns the MCU conversation: answers go to it, and an
// answer it did not ask for clicks its boxes. Once it has gone the tool may speak again.
TEST_F(McuCommand, RefusedWhileTheDialogRunsOnTheRoot) {
  StartMcu();
  auto dialog = bustest::Child::Start(Quiet({FUNSETUP_BIN, "--root", Root(), "--headless"}), m_daemon->Address());
  // The dialog's start: its queries and its broadcast, which the stand-in may log in either order.
  ASSERT_TRUE(WaitFor([&] { return LogHas("recv 0x9775 3 6666 ") && Received() >= mcu::kItemCount + 1; }))
      << ReadText(Log());
  const int before = Received();
  const std::string running = "funsetup is running on " + Root() + " (pid " + std::to_string(dialog->Pid()) + ")";
  const std::vector<std::string> refused[] = {
      {FUNSETUP_CTL_BIN, "--root", Root(), "mcu", "set", "fm_sens=12"},
      {FUNSETUP_CTL_BIN, "--root", Root(), "mcu", "get", "fm_sens"},
      {FUNSETUP_CTL_BIN, "mcu", "set", "fm_sens=12", "--root", Root()},  // the root among the command's words
  };
  for (const auto& argv : refused) {
    SCOPED_TRACE(argv[3] + " " + argv[4]);
    const BusRun r = RunOnBus(argv, m_daemon->Address());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(running), std::string::npos) << r.err;
  }
  EXPECT_EQ(Received(), before) << "nothing sent while the dialog runs";

  dialog->Signal(SIGTERM);
  ASSERT_EQ(dialog->Wait(5000), 0);
  const BusRun after = Ctl({"mcu", "set", "fm_sens=12"});
  EXPECT_EQ(after.status, 0) << after.err;
}

// The tool holds the dialog's lock as a writer does, under its own name: a dialog started while
// it waits for the MCU waits for it, then starts, instead of taking it for another dialog.
TEST_F(McuCommand, ADialogStartedMeanwhileWaitsForIt) {
  StartMcu({"--reply=none"});
  BusRun get;
  std::thread tool([&] { get = Ctl({"mcu", "get", "tuner", "--bus-timeout-ms", "1500"}); });
  const bool asked = WaitFor([&] { return LogHas("recv 0x9780 0 255 "); });
  const std::string lock = ReadText(Root() + "/.funsetup.lock");
  std::unique_ptr<bustest::Child> dialog;
  if (asked) {
    dialog = bustest::Child::Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", FUNSETUP_BIN, "--root", Root(),
                                    "--headless"},
                                   m_daemon->Address());
  }
  tool.join();
  ASSERT_TRUE(asked) << ReadText(Log());
  EXPECT_EQ(get.status, 1) << get.err;
  EXPECT_NE(lock.find(" funsetup-ctl\n"), std::string::npos) << lock;
  // The dialog's lines until it has started; with the tool taken for a dialog it ends at once.
  std::string seen;
  for (std::string line; (line = dialog->ReadLine(8000)) != "";) {
    seen += line + "\n";
    if (line.rfind("m_hMcuWnd", 0) == 0) break;
  }
  EXPECT_EQ(seen.find("already running"), std::string::npos) << seen;
  EXPECT_NE(seen.find("m_hMcuWnd"), std::string::npos) << seen;
  EXPECT_TRUE(dialog->Running());
  dialog->Signal(SIGTERM);
  EXPECT_EQ(dialog->Wait(5000), 0);
}

// With no bus address at all (neither variable set) every bus command says so in the same words.
TEST_F(McuCommand, NoBusAddressAtAllIsSaidOneWay) {
  // With neither variable set, every program looks where sd-bus itself would and names that place.
  const std::string why = "no bus to join at unix:path=/run/user/" + std::to_string(getuid()) + "/bus (";
  auto noAddress = [] {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
  };
  const CtlResult get = RunCapturing({FUNSETUP_CTL_BIN, "--root", Root(), "mcu", "get", "tuner"}, noAddress);
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.err.rfind("funsetup-ctl: mcu get: " + why, 0), 0u) << get.err;
  const CtlResult monitor = RunCapturing({FUNSETUP_CTL_BIN, "monitor"}, noAddress);
  EXPECT_EQ(monitor.status, 1);
  EXPECT_EQ(monitor.err.rfind("funsetup-ctl: monitor: " + why, 0), 0u) << monitor.err;
  const CtlResult standIn = RunCapturing({MCU_TRANSFER_BIN, "--root", Root()}, noAddress);
  EXPECT_EQ(standIn.status, 1);
  EXPECT_NE(standIn.err.find("mcu-transfer: " + why), std::string::npos) << standIn.err;
}

}  // namespace
