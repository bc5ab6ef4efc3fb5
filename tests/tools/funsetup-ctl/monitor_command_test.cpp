// funsetup-ctl monitor on a private bus, watching the real dialog start beside the real stand-in.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/private_bus.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The text after prefix on the first line of the file that starts with it; "" when none.
std::string AfterPrefix(const std::string& path, const std::string& prefix) {
  std::ifstream f(path);
  for (std::string l; std::getline(f, l);)
    if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
  return "";
}

// stderr of the dialog and the stand-in would only clutter the test's own output.
std::vector<std::string> Quiet(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null"});
  return argv;
}

const char* const kItems[] = {"tuner", "encoder", "fm_sens", "am_sens", "rear", "control_vol"};
const int kInitialValues[] = {0, 0, 10, 10, 0, 1};  // the stand-in's, on a fresh root
// Local handles start at 0x00010000: the stand-in's one window, and the dialog's own window,
// which the dialog makes before any of its controls.
const std::string kMcuHwnd = "65536";
const std::string kDialogHwnd = "65536";

struct Who {
  std::string dialog, mcu;
};

std::string TextLine(const std::string& message, const std::string& fields, const std::string& from,
                     const std::string& to, const std::string& via, const std::string& hwnd) {
  return message + " " + fields + " from " + from + " to " + to + " " + via + " hwnd=" + hwnd;
}

std::string JsonLine(const std::string& message, unsigned number, unsigned w, int l, const std::string& extra,
                     const std::string& from, const std::string& to, const std::string& hwnd, const std::string& via) {
  return "{\"message\":\"" + message + "\",\"number\":" + std::to_string(number) + ",\"wparam\":" + std::to_string(w) +
         ",\"lparam\":" + std::to_string(l) + extra + ",\"from\":\"" + from + "\",\"to\":\"" + to +
         "\",\"hwnd\":" + hwnd + ",\"via\":\"" + via + "\"}";
}

// What the monitor must print for the dialog's start: the six queries, the start broadcast, the answers.
struct Expected {
  std::vector<std::string> queries, answers;
  std::string started;
};

Expected ExpectedText(const Who& w) {
  Expected e;
  for (int i = 0; i < 6; ++i) {
    e.queries.push_back(TextLine("MSG_MCUSET", std::string("item=") + kItems[i] + " value=query", w.dialog, w.mcu,
                                 "post", kMcuHwnd));
    e.answers.push_back(TextLine("MSG_MCUSETRETURN",
                                 std::string("item=") + kItems[i] + " value=" + std::to_string(kInitialValues[i]),
                                 w.mcu, w.dialog, "post", kDialogHwnd));
  }
  e.started = TextLine("MSG_SETUP_STARTED", "wparam=3 lparam=6666", w.dialog, w.mcu, "send", "broadcast");
  return e;
}

Expected ExpectedJson(const Who& w) {
  Expected e;
  for (unsigned i = 0; i < 6; ++i) {
    const std::string item = std::string(",\"item\":\"") + kItems[i] + "\"";
    e.queries.push_back(
        JsonLine("MSG_MCUSET", 0x9780, i, 255, item + ",\"query\":true", w.dialog, w.mcu, kMcuHwnd, "post"));
    e.answers.push_back(
        JsonLine("MSG_MCUSETRETURN", 0x9781, i, kInitialValues[i], item, w.mcu, w.dialog, kDialogHwnd, "post"));
  }
  e.started = JsonLine("MSG_SETUP_STARTED", 0x9775, 3, 6666, "", w.dialog, w.mcu, "65535", "send");
  return e;
}

class MonitorCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    m_daemon = bustest::PrivateBus::Start(&error);
    ASSERT_TRUE(m_daemon) << error;
    m_address = m_daemon->Address();
    std::filesystem::create_directories(Root());
  }
  void TearDown() override { m_unitDaemon.reset(); }

  // A daemon with the unit's policy file, its user set to this test's, its socket open to others.
  bool StartUnitBus() {
    chmod(m_temp.str().c_str(), 0755);
    std::ifstream in(FUNSETUP_BUS_POLICY);
    std::stringstream text;
    text << in.rdbuf();
    std::string conf = text.str();
    // nobody stands for a technician: in the group that may connect and call.
    group* nogroup = getgrgid(65534);
    const std::string technicians = nogroup ? nogroup->gr_name : "nogroup";
    for (auto [from, to] : {std::pair<std::string, std::string>{"user=\"funsetup\"", "user=\"root\""},
                            {"group=\"funsetup\"", "group=\"" + technicians + "\""},
                            {"unix:path=/run/funsetup/bus", "unix:path=" + m_temp.str() + "/unit-bus"}}) {
      const size_t at = conf.find(from);
      if (at == std::string::npos) return false;
      conf.replace(at, from.size(), to);
    }
    const std::string confPath = m_temp.str() + "/unit-bus.conf";
    std::ofstream(confPath) << conf;
    std::string error;
    m_unitDaemon = bustest::PrivateBus::Start(&error, confPath);
    if (!m_unitDaemon) return false;
    m_address = m_unitDaemon->Address();
    return true;
  }

  std::string Root() const { return m_temp.str() + "/device"; }
  std::string Log() const { return m_temp.str() + "/mcu.log"; }

  std::unique_ptr<bustest::Child> Start(const std::vector<std::string>& argv) {
    return bustest::Child::Start(argv, m_address);
  }

  // The stand-in, once its window is up; its unique name from its log.
  std::string StartMcu() {
    m_mcu = Start(Quiet({MCU_TRANSFER_BIN, "--root", Root(), "--log", Log()}));
    const auto end = Clock::now() + std::chrono::seconds(5);
    std::string name;
    while ((name = AfterPrefix(Log(), "ready ")).empty() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return name;
  }

  // A third process sends MSG_RDS_CHANGED to the MCU window until the monitor shows it: from then
  // on the monitor follows the bus.
  bool WaitFollowing(bustest::Child& monitor) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      auto probe = Start(Quiet({BUS_PEER_HELPER, "--send", "DVDTransferMSGWND", "0x9524", "1", "8888", "--exit"}));
      probe->Wait(5000);
      for (std::string l; !(l = monitor.ReadLine(300)).empty();)
        if (l.find("MSG_RDS_CHANGED") != std::string::npos) return true;
    }
    return false;
  }

  TempDir m_temp{"ctl-monitor"};
  std::unique_ptr<bustest::PrivateBus> m_daemon;
  std::string m_address;  // the bus the programs start on
  std::unique_ptr<bustest::PrivateBus> m_unitDaemon;
  std::unique_ptr<bustest::Child> m_mcu;
};

struct FollowCase {
  const char* name;
  std::vector<std::string> args;  // after funsetup-ctl
  bool json;
  int stopSignal;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class DialogStartUp : public MonitorCommand, public ::testing::WithParamInterface<FollowCase> {};

// Each line reaches the pipe as its message passes (the test reads them while the monitor runs),
// and a stop signal ends the monitor with status 0.
TEST_P(DialogStartUp, ShowsTheSixQueriesTheStartBroadcastAndTheAnswersByName) {
  const FollowCase& c = GetParam();
  Who who;
  who.mcu = StartMcu();
  ASSERT_FALSE(who.mcu.empty()) << "the stand-in did not come up";
  std::vector<std::string> argv{FUNSETUP_CTL_BIN};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  auto monitor = Start(Quiet(argv));
  ASSERT_TRUE(WaitFollowing(*monitor));

  auto dialog = Start(Quiet({FUNSETUP_BIN, "--root", Root(), "--headless"}));
  std::vector<std::string> lines;
  const std::string answer = c.json ? "\"MSG_MCUSETRETURN\"" : "MSG_MCUSETRETURN ";
  int answers = 0;
  bool broadcast = false;  // the stand-in's answers may pass the monitor before it
  const auto end = Clock::now() + std::chrono::seconds(15);
  while ((answers < 6 || !broadcast) && Clock::now() < end) {
    std::string l = monitor->ReadLine(500);
    if (l.empty()) continue;
    lines.push_back(l);
    answers += l.find(answer) != std::string::npos;
    broadcast = broadcast || l.find("MSG_SETUP_STARTED") != std::string::npos;
  }
  who.dialog = AfterPrefix(Log(), "recv 0x9780 0 255 ");
  ASSERT_FALSE(who.dialog.empty()) << "the stand-in got no query";
  const Expected e = c.json ? ExpectedJson(who) : ExpectedText(who);

  std::vector<std::string> queries, answered;
  size_t lastQuery = 0, started = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(c.json ? "\"MSG_MCUSET\"" : "MSG_MCUSET ") != std::string::npos) {
      queries.push_back(lines[i]);
      lastQuery = i;
    }
    if (lines[i].find(answer) != std::string::npos) answered.push_back(lines[i]);
    if (lines[i] == e.started) started = i;
  }
  EXPECT_EQ(queries, e.queries);
  EXPECT_EQ(answered, e.answers);
  ASSERT_LT(started, lines.size()) << "no start broadcast; looked for " << e.started;
  EXPECT_GT(started, lastQuery) << "the broadcast is the last step of the dialog's start";

  monitor->Signal(c.stopSignal);
  EXPECT_EQ(monitor->Wait(5000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DialogStartUp,
    ::testing::Values(FollowCase{"AsMonitorStoppedByTerm", {"monitor", "--become-monitor"}, false, SIGTERM},
                      FollowCase{"EavesdroppingStoppedByInt", {"monitor", "--eavesdrop"}, false, SIGINT},
                      FollowCase{"AsJson", {"--json", "monitor"}, true, SIGTERM}),
    [](const auto& p) { return std::string(p.param.name); });

// `monitor | head -n 1`: once head has gone the monitor ends at its next line, with status 0,
// not killed by SIGPIPE.
TEST_F(MonitorCommand, EndsQuietlyWhenItsReaderGoes) {
  ASSERT_FALSE(StartMcu().empty());
  auto pipeline = Start({"/bin/bash", "-c",
                         std::string("\"$0\" monitor 2>&1 | head -n 1 >/dev/null; echo \"status ${PIPESTATUS[0]}\""),
                         FUNSETUP_CTL_BIN});
  std::string status;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (status.empty() && Clock::now() < end) {
    Start(Quiet({BUS_PEER_HELPER, "--send", "DVDTransferMSGWND", "0x9524", "0", "8888", "--exit"}))->Wait(5000);
    status = pipeline->ReadLine(200);
  }
  EXPECT_EQ(status, "status 0");
}

// On the unit's bus the daemon lets only its own user and root follow the traffic, as a monitor or
// by eavesdropping, whatever the policy file allows. Another user gets one line saying so and 1,
// never a monitor that silently shows nothing.
TEST_F(MonitorCommand, AnotherUserOnTheUnitsBusIsToldItMayNotFollow) {
  if (geteuid() != 0) GTEST_SKIP() << "running the monitor as nobody needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run the monitor as nobody";
  ASSERT_TRUE(StartUnitBus()) << "dbus-daemon did not start with " << FUNSETUP_BUS_POLICY;
  ASSERT_FALSE(StartMcu().empty());
  auto monitor = Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", "/usr/bin/setpriv", "--reuid=65534",
                        "--regid=65534", "--clear-groups", FUNSETUP_CTL_BIN, "monitor"});
  const std::string line = monitor->ReadLine(5000);
  EXPECT_EQ(line.rfind("funsetup-ctl: monitor: the bus refused to take us as a monitor: ", 0), 0u) << line;
  EXPECT_NE(line.find("; the bus refused an eavesdropping match: "), std::string::npos) << line;
  EXPECT_EQ(monitor->Wait(5000), 1);

  // The unit's own user follows it.
  auto own = Start(Quiet({FUNSETUP_CTL_BIN, "monitor"}));
  EXPECT_TRUE(WaitFollowing(*own));
}

// The first line of the monitor's that starts with prefix, within timeoutMs; what it decoded meanwhile is skipped.
std::string NextLineStartingWith(bustest::Child& monitor, const std::string& prefix, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end)
    if (std::string l = monitor.ReadLine(200); l.rfind(prefix, 0) == 0) return l;
  return "";
}

// The daemon ends and a new one starts at the same address: the monitor says so in one line each
// and follows the new bus, where the stand-in has joined again too.
TEST_F(MonitorCommand, FollowsABusStartedAgainAtTheSameAddress) {
  const std::string socket = m_temp.str() + "/restarting-bus";
  std::string error;
  m_unitDaemon = bustest::PrivateBus::StartAt(socket, &error);
  ASSERT_TRUE(m_unitDaemon) << error;
  m_address = m_unitDaemon->Address();
  ASSERT_FALSE(StartMcu().empty());
  auto monitor = Start({"/bin/sh", "-c", "exec \"$0\" monitor 2>&1", FUNSETUP_CTL_BIN});
  ASSERT_TRUE(WaitFollowing(*monitor));

  m_unitDaemon->Kill();
  const std::string lost = NextLineStartingWith(*monitor, "funsetup-ctl: monitor: ", 5000);
  const std::string again = "; following it again when it is back";
  EXPECT_TRUE(lost.size() > again.size() && lost.compare(lost.size() - again.size(), again.size(), again) == 0)
      << lost;
  EXPECT_TRUE(monitor->Running()) << "ended with the bus";

  m_unitDaemon = bustest::PrivateBus::StartAt(socket, &error);
  ASSERT_TRUE(m_unitDaemon) << error;
  EXPECT_EQ(NextLineStartingWith(*monitor, "funsetup-ctl: monitor: ", 10000),
            "funsetup-ctl: monitor: following the bus again");
  EXPECT_TRUE(WaitFollowing(*monitor));
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(5000), 0);
}

TEST_F(MonitorCommand, NoBusIsOneLineAndStatusOne) {
  auto monitor = bustest::Child::Start({"/bin/sh", "-c", "exec \"$0\" monitor 2>&1", FUNSETUP_CTL_BIN},
                                       "unix:path=" + m_temp.str() + "/no-such-bus");
  const std::string line = monitor->ReadLine(5000);
  EXPECT_EQ(line.rfind("funsetup-ctl: monitor: no bus to join at unix:path=", 0), 0u) << line;
  EXPECT_EQ(monitor->Wait(5000), 1);
  EXPECT_EQ(monitor->ReadLine(100), "") << "one line";
}

}  // namespace
