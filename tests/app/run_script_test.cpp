// scripts/run.sh as a user starts it: it says where the bus and the logs are, and a
// SIGTERM to the script ends every process it started, the dialog included.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

using test_support::ReadText;

using namespace std::chrono_literals;


// Forks a bash that runs the script in a controlled environment, waits for the dialog's line on
// stderr and collects the process tree below the script from /proc. It then signals the script
// alone and polls until each collected pid is gone. The tree must be read while the script lives,
// since orphans get a new parent and can no longer be traced back to it. ParentOf supplies the
// links that Descendants follows, with 0 for a process that has vanished or is a zombie.
pid_t ParentOf(pid_t pid) {
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The command name may itself hold spaces and parentheses, so fields are counted from the last
  // ')': "12 (a) b) S 7" gives state S and parent 7.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int ppid = 0;
  if (std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &ppid) != 2 || state == 'Z') return 0;
  return ppid;
}

// Every live process below root.
std::set<pid_t> Descendants(pid_t root) {
  std::set<pid_t> found{root};
  // A child can be listed before its parent, so passes over /proc repeat until one adds nothing.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const pid_t pid = std::atoi(e.path().filename().c_str());
      if (pid <= 0 || found.count(pid)) continue;
      if (found.count(ParentOf(pid))) {
        found.insert(pid);
        grew = true;
      }
    }
  }
  found.erase(root);
  return found;
}

bool Alive(pid_t pid) {
  // Signal 0 also succeeds for a zombie, so the state is read too; an ended process that nobody
  // has reaped yet counts as gone.
  return kill(pid, 0) == 0 && ReadText("/proc/" + std::to_string(pid) + "/stat").find(") Z") == std::string::npos;
}

TEST(RunScript, SigtermToTheScriptLeavesNoProcessOfOurs) {
  TempDir temp("run-script");
  const std::string dir = temp.str();
  const std::string err = dir + "/stderr";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("FUNSETUP_BIN_DIR", BIN_DIR, 1);
    FILE* f = freopen(err.c_str(), "w", stderr);
    (void)f;
    execl("/bin/bash", "bash", SOURCE_DIR "/scripts/run.sh", "--headless", static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit keeps the forked copy from running the test program's
    // exit handlers.
    _exit(127);
  }
  std::set<pid_t> ours;
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    if (ReadText(err).find("m_hMcuWnd  =") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  const std::string said = ReadText(err);
  ASSERT_NE(said.find("m_hMcuWnd  ="), std::string::npos) << said;
  EXPECT_NE(said.find("run: private bus at unix:path="), std::string::npos) << said;
  const std::string logs = dir + "/state/funsetup/logs";
  EXPECT_NE(said.find("logs to " + logs + "/mcu.log"), std::string::npos) << said;
  ours = Descendants(pid);
  EXPECT_GE(ours.size(), 3u) << "bus, stand-in and dialog";

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  bool ended = false;
  for (auto end = std::chrono::steady_clock::now() + 10s; !ended && std::chrono::steady_clock::now() < end;) {
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(50ms);
  }
  if (!ended) {
    for (pid_t p : ours) kill(p, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_TRUE(ended) << "the script did not end within 10 s of SIGTERM";
  // Reaping the script says nothing about its children, so they get a time limit of their own.
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    bool any = false;
    for (pid_t p : ours) any = any || Alive(p);
    if (!any) break;
    std::this_thread::sleep_for(50ms);
  }
  for (pid_t p : ours) EXPECT_FALSE(Alive(p)) << "left running: " << ReadText("/proc/" + std::to_string(p) + "/cmdline");
  // The logs stay for a look afterwards.
  EXPECT_NE(ReadText(logs + "/mcu.log").find("ready"), std::string::npos);
}

}  // namespace
