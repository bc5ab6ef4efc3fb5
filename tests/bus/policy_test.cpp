// The unit's bus policy (deploy/funsetup-bus.conf) on a private daemon: the user the programs run
// as owns our names; a process of a user in the technicians' group connects and calls, but owns
// none of them; any other user is not let in.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/bus/names.h"
#include "tests/support/bus_fixture.h"
#include "tests/support/temp_dir.h"

namespace bustest {
namespace {

// Replaces the first from in text; the file's own text, so a missing one is a failed test, not a skip.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " is not in the policy file";
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The group of nobody, the other user of these tests: a technician, let in to call.
std::string NobodysGroup() {
  passwd* nobody = getpwnam("nobody");
  group* g = nobody ? getgrgid(nobody->pw_gid) : nullptr;
  return g ? g->gr_name : "nogroup";
}

// The shipped policy, with its user set to whoever runs the test, its technicians' group to
// `technicians` and its socket in folder.
std::string PolicyFor(const std::string& user, const std::string& socket,
                      const std::string& technicians = NobodysGroup()) {
  std::ifstream in(FUNSETUP_BUS_POLICY);
  std::stringstream text;
  text << in.rdbuf();
  std::string conf = Replaced(text.str(), "<policy user=\"funsetup\">", "<policy user=\"" + user + "\">");
  conf = Replaced(conf, "<allow group=\"funsetup\"/>", "<allow group=\"" + technicians + "\"/>");
  return Replaced(conf, "<listen>unix:path=/run/funsetup/bus</listen>", "<listen>unix:path=" + socket + "</listen>");
}

class Policy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another user has to reach the socket inside.
    chmod(m_dir.str().c_str(), 0755);
    passwd* me = getpwuid(geteuid());
    ASSERT_TRUE(me);
    std::string conf = (m_dir / "bus.conf").string();
    std::ofstream(conf) << PolicyFor(me->pw_name, (m_dir / "bus").string());
    std::string error;
    m_daemon = bustest::PrivateBus::Start(&error, conf);
    ASSERT_TRUE(m_daemon) << "dbus-daemon did not start with the policy: " << error;
    m_address = m_daemon->Address();
    dbg::SetSink([this](const std::u16string& s) { m_debug += utf::ToUtf8(s); });
  }

  void TearDown() override {
    bus::Disconnect();
    ResetWindowSystem();
    dbg::SetSink({});
    m_daemon.reset();
  }

  TempDir m_dir{"funsetup-policy"};
  std::unique_ptr<bustest::PrivateBus> m_daemon;
  std::string m_address;
  std::string m_debug;
};

// Requests each name on a connection of its own: "owned", or the error's name.
std::string Request(sd_bus* b, const std::string& name) {
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call_method(b, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "RequestName", &error, &reply, "su", name.c_str(), 0u);
  std::string out = r >= 0 ? "owned" : (error.name ? error.name : "failed");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return out;
}

sd_bus* Open(const std::string& address) {
  sd_bus* b = nullptr;
  if (sd_bus_new(&b) < 0) return nullptr;
  sd_bus_set_address(b, address.c_str());
  sd_bus_set_bus_client(b, 1);
  if (sd_bus_start(b) < 0) {
    sd_bus_unref(b);
    return nullptr;
  }
  return b;
}

// Our names, and one that is nobody's, which anyone may own.
const char* const kOurNames[] = {"org.funsetup.Windows.U1_99", "org.funsetup.Windows.Rdeadbeef", "org.funsetup.Windows",
                                 mcu::kMcuReservedBusName, "org.funsetup.Titles.T00"};
constexpr char kSomeoneElses[] = "org.example.Elsewhere";

TEST_F(Policy, TheUnitsUserOwnsOurNamesAndJoins) {
  sd_bus* b = Open(m_address);
  ASSERT_TRUE(b);
  for (const char* name : kOurNames) EXPECT_EQ(Request(b, name), "owned") << name;
  sd_bus_flush_close_unref(b);

  ASSERT_TRUE(bus::ConnectTo(m_address)) << m_debug;
  EXPECT_TRUE(bus::ClaimReservedName(mcu::kMcuReservedBusName)) << m_debug;
  EXPECT_EQ(bus::ReservedNameOwner(mcu::kMcuReservedBusName), bus::UniqueName());
}

TEST_F(Policy, AnotherUserCallsButOwnsNoneOfOurNames) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user (nobody) needs root";
  passwd* nobody = getpwnam("nobody");
  ASSERT_TRUE(nobody);
  int results[2], go[2];
  ASSERT_EQ(pipe(results), 0);
  ASSERT_EQ(pipe(go), 0);
  // Forked before this process joins, so the child starts with no connection of ours.
  pid_t child = fork();
  if (child == 0) {
    close(results[0]);
    close(go[1]);
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    std::string out;
    sd_bus* b = Open(m_address);
    if (!b) _exit(4);
    for (const char* name : kOurNames) out += std::string(name) + " " + Request(b, name) + "\n";
    out += std::string(kSomeoneElses) + " " + Request(b, kSomeoneElses) + "\n";
    std::string why;
    out += std::string("join ") + (bus::ConnectTo(m_address, &why) ? "joined" : why) + "\n";
    // Everyone may call: the window list of the process that holds the reserved name.
    char c;
    if (read(go[0], &c, 1) == 1) {
      sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
      sd_bus_message* reply = nullptr;
      int r = sd_bus_call_method(b, mcu::kMcuReservedBusName, bus::kObjectPath, bus::kInterface, "ListWindows",
                                 &error, &reply, "");
      out += std::string("call ") + (r >= 0 ? "answered" : error.name ? error.name : "failed") + "\n";
    }
    if (write(results[1], out.data(), out.size()) < 0) _exit(5);
    _exit(0);
  }
  close(results[1]);
  close(go[0]);
  ASSERT_TRUE(bus::ConnectTo(m_address)) << m_debug;
  ASSERT_TRUE(bus::ClaimReservedName(mcu::kMcuReservedBusName)) << m_debug;
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  // The child's call needs this process's loop to answer it.
  std::string text;
  for (auto start = std::chrono::steady_clock::now(); ElapsedMs(start) < 5000;) {
    bus::Pump(5);
    pollfd p{results[0], POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) continue;
    char buf[1024];
    ssize_t n = read(results[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(results[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  std::map<std::string, std::string> got;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) got[l.substr(0, l.find(' '))] = l.substr(l.find(' ') + 1);
  for (const char* name : kOurNames) EXPECT_EQ(got[name], SD_BUS_ERROR_ACCESS_DENIED) << name;
  EXPECT_EQ(got[kSomeoneElses], "owned") << "the policy keeps only our names";
  EXPECT_NE(got["join"].find("the bus's policy does not let this user own org.funsetup.Windows."), std::string::npos)
      << got["join"];
  EXPECT_EQ(got["call"], "answered");
  EXPECT_EQ(bus::ReservedNameOwner(mcu::kMcuReservedBusName), bus::UniqueName());
}

// A user outside the technicians' group (and neither root nor the unit's user) cannot connect.
TEST_F(Policy, AUserOutsideTheGroupIsNotLetIn) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user (nobody) needs root";
  passwd* nobody = getpwnam("nobody");
  ASSERT_TRUE(nobody);
  TempDir dir("funsetup-policy-out");
  chmod(dir.str().c_str(), 0755);
  const std::string conf = (dir / "bus.conf").string();
  std::ofstream(conf) << PolicyFor(getpwuid(geteuid())->pw_name, (dir / "bus").string(), "root");
  std::string error;
  std::unique_ptr<PrivateBus> daemon = PrivateBus::Start(&error, conf);
  ASSERT_TRUE(daemon) << error;
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
    // Let in or not is known once the bus answers Hello.
    sd_bus* b = Open(daemon->Address());
    const char* unique = nullptr;
    _exit(b && sd_bus_get_unique_name(b, &unique) >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << "nobody outside the group was let in (0) or could not be run (3)";
}

}  // namespace
}  // namespace bustest
