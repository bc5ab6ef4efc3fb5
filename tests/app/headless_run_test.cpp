// The real program, started as a user would, without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/root_lock.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/settings_record.h"

namespace {

using test_support::ReadText;

class HeadlessRun : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra) {
    extra.insert(extra.begin(), "--headless");
    ASSERT_TRUE(m_run.Start(extra));
  }
  int Wait() { return m_run.Wait(); }
  std::string Stderr() { return m_run.Stderr(); }
  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit) {
    return m_run.WaitForStderr(text, limit);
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
  double before = m_run.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double used = m_run.CpuSeconds() - before;
  EXPECT_LT(used, 0.05) << "CPU seconds used while idle for 5 s";

  ASSERT_EQ(kill(m_run.Pid(), SIGTERM), 0);
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test_support::ReadHostFile(ini), test_support::ToBytes(record));
  EXPECT_EQ(std::filesystem::last_write_time(ini), mtime);
}

// Unseen, the program starts without SDL and the fifty libraries it brings in: only a run that
// shows or writes a screen loads the screen.
TEST_F(HeadlessRun, LoadsNoScreenLibraries) {
  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  const std::string maps = ReadText("/proc/" + std::to_string(m_run.Pid()) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* library : {"libfunsetup-screen", "libSDL2", "libX11", "libfreetype", "libpulse"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
}

struct ModuleCase {
  const char* name;
  const char* plantedFrom;  // copied in as the screen module; nullptr: none there
  const char* says;
};
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class ScreenModule : public ::testing::TestWithParam<ModuleCase> {};

// A copy of the program whose screen module is missing, another library, or of another ABI or
// version: a screen is refused with the reason and status 1, nothing is written, and an unseen run
// still works.
TEST_P(ScreenModule, MissingOrForeignIsRefusedWithItsReason) {
  const ModuleCase& c = GetParam();
  TempDir folder("screen-module");
  const std::string program = folder.str() + "/funsetup";
  std::filesystem::copy_file(FUNSETUP_BIN, program);
  if (c.plantedFrom) std::filesystem::copy_file(c.plantedFrom, folder.str() + "/libfunsetup-screen.so");

  ProgramRun shot;
  shot.SetProgram(program);
  const std::string png = shot.Dir() + "/first.png";
  ASSERT_TRUE(shot.Start({"--screenshot", png}));
  const int status = shot.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = shot.Stderr();
  const size_t line = err.find("funsetup: cannot load the screen: " + folder.str() + "/libfunsetup-screen.so");
  ASSERT_NE(line, std::string::npos) << err;
  EXPECT_NE(err.find(c.says, line), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(png));

  ProgramRun unseen;
  unseen.SetProgram(program);
  ASSERT_TRUE(unseen.Start({"--headless"}));
  ASSERT_TRUE(unseen.WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << unseen.Stderr();
  ASSERT_EQ(kill(unseen.Pid(), SIGTERM), 0);
  const int unseenStatus = unseen.Wait();
  ASSERT_TRUE(WIFEXITED(unseenStatus)) << unseen.Stderr();
  EXPECT_EQ(WEXITSTATUS(unseenStatus), 0) << unseen.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ScreenModule,
    ::testing::Values(ModuleCase{"Missing", nullptr, "cannot open shared object file"},
                      ModuleCase{"AnotherLibrary", BIN_DIR "/libAreaCode.so",
                                 "is not the screen of funsetup " PROJECT_VERSION},
                      ModuleCase{"AnotherAbi", FOREIGN_ABI_SCREEN, "is not the screen of funsetup " PROJECT_VERSION},
                      ModuleCase{"AnotherVersion", FOREIGN_VERSION_SCREEN,
                                 "is not the screen of funsetup " PROJECT_VERSION}),
    [](const auto& p) { return std::string(p.param.name); });

// Every stop signal ends the dialog as "退出" does: status 0, nothing saved.
TEST_F(HeadlessRun, EveryStopSignalEndsItLikeExit) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    ProgramRun run;
    ASSERT_TRUE(run.Start({"--headless"}));
    ASSERT_TRUE(run.WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << run.Stderr();
    ASSERT_EQ(kill(run.Pid(), sig), 0);
    int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(test_support::SettingsIni(run.Root())));
  }
}

// A debug line to a stderr whose reader is gone must not end the program (status 141).
TEST_F(HeadlessRun, ClosedStderrPipeDoesNotEndIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    execl(FUNSETUP_BIN, FUNSETUP_BIN, "--root", m_root.c_str(), "--headless", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Its start-up writes several debug lines; give it time to write them all.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int status = 0;
  pid_t ended = waitpid(pid, &status, WNOHANG);
  if (ended == 0) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  EXPECT_EQ(ended, 0) << "ended early, by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A linked NandFlash inside the root: the dialog still starts, creates nothing
// through the link, and says once which link it refused.
TEST_F(HeadlessRun, LinkedNandFlashIsRefusedAndNothingIsCreatedThroughIt) {
  TempDir outside("headless-outside");
  std::filesystem::create_directories(m_root);
  std::filesystem::create_symlink(outside.path(), m_root + "/NandFlash");
  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  ASSERT_EQ(kill(m_run.Pid(), SIGTERM), 0);
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_TRUE(std::filesystem::is_symlink(m_root + "/NandFlash"));
  const std::string err = Stderr();
  const std::string line = "Files: symlink refused: \\NandFlash\n";
  ASSERT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line), err.rfind(line)) << "reported more than once";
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

// A root that cannot be used is refused at once, with the system's reason.
struct BadRoot {
  const char* name;
  const char* plant;  // a regular file made at this place below the run's folder
  const char* root;   // --root, below the run's folder
  const char* reason;
};
const BadRoot kBadRoots[] = {
    {"UnderAFile", "file", "file/device", "Not a directory"},
    {"RootIsAFile", "device", "device", "Not a directory"},
    {"NandFlashIsAFile", "device/NandFlash", "device", "NandFlash there is not a folder"},
};

TEST_F(HeadlessRun, UnusableRootSaysWhyAndExitsWithOne) {
  for (const BadRoot& c : kBadRoots) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    const std::string plant = run.Dir() + "/" + c.plant;
    std::filesystem::create_directories(std::filesystem::path(plant).parent_path());
    std::ofstream(plant) << "x";
    ASSERT_TRUE(run.Start({"--headless", "--root", run.Dir() + "/" + c.root}));
    int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run.Stderr(),
              "funsetup: cannot use " + run.Dir() + "/" + c.root + " as the device root: " + c.reason + "\n");
  }
}

// Every program of ours answers --version with the one project version and --help on stdout.
TEST(EveryProgram, AnswersVersionAndHelp) {
  const char* programs[] = {FUNSETUP_BIN, MCU_TRANSFER_BIN, FUNSETUP_CTL_BIN, AREACODE_HELPER_BIN, RENDER_DOCS_BIN};
  for (const char* path : programs) {
    const std::string name = std::filesystem::path(path).filename();
    SCOPED_TRACE(name);
    for (const char* option : {"--version", "--help"}) {
      std::string out;
      FILE* p = popen((std::string(path) + " " + option + " 2>/dev/null").c_str(), "r");
      ASSERT_NE(p, nullptr);
      char buf[512];
      while (fgets(buf, sizeof buf, p)) out += buf;
      const int status = pclose(p);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << option;
      if (std::string(option) == "--version") {
        EXPECT_EQ(out, name + " " + PROJECT_VERSION + "\n");
      } else {
        EXPECT_GT(out.size(), 40u) << option;
      }
    }
  }
}

// Without a display the first screen goes to a PNG and the run ends with 0, but only when no
// display was asked for: one named in the environment and not there is a failure that says which.
// Nothing of libwayland's own complaints (a missing XDG_RUNTIME_DIR) reaches stderr.
struct DisplayCase {
  const char* name;
  const char* env;  // put before the program by env(1), after every display variable is unset
  int status;
  const char* said;
};
const DisplayCase kDisplayCases[] = {
    {"NoneAskedFor", "", 0, "funsetup: no display ("},
    // Far above the numbers the tests' own X servers take.
    {"UnreachableX", "DISPLAY=:64999", 1, "funsetup: DISPLAY=:64999 cannot be reached ("},
    {"UnreachableWayland", "WAYLAND_DISPLAY=funsetup-none", 1, "funsetup: WAYLAND_DISPLAY=funsetup-none cannot be reached ("},
};

TEST(NoDisplay, FallsBackOnlyWhenNoneWasAskedFor) {
  for (const DisplayCase& c : kDisplayCases) {
    SCOPED_TRACE(c.name);
    TempDir dir("no-display");
    const std::string err = dir.str() + "/stderr";
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS ") +
                            "XDG_STATE_HOME=" + dir.str() + "/state " + c.env + " " + FUNSETUP_BIN + " --root " +
                            dir.str() + "/device 2>" + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(said.find("XDG_RUNTIME_DIR"), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::exists(dir.str() + "/state/funsetup/first-screen.png"), c.status == 0);
  }
}


std::string AlreadyRunning(const std::string& program, const std::string& root, pid_t pid) {
  return program + ": already running on " + root + " (pid " + std::to_string(pid) + ")\n";
}

TEST_F(HeadlessRun, SecondDialogOnTheSameRootIsRefusedWhileTheFirstRuns) {
  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  EXPECT_EQ(ReadText(m_root + "/.funsetup.lock"), std::to_string(m_run.Pid()) + "\n");

  // Its own run folder, but told to use the first one's root.
  ProgramRun second;
  ASSERT_TRUE(second.Start({"--headless", "--root", m_root}));
  const std::optional<int> status = second.WaitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "a second dialog runs: " << second.Stderr();
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(second.Stderr(), AlreadyRunning("funsetup", m_root, m_run.Pid()));

  EXPECT_EQ(waitpid(m_run.Pid(), nullptr, WNOHANG), 0) << "the first dialog ended";
  ASSERT_EQ(kill(m_run.Pid(), SIGTERM), 0);
  const int firstStatus = Wait();
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
}

// A crashed run leaves its lock file with a pid in it, but the kernel has let go of the lock.
TEST_F(HeadlessRun, StaleLockFileDoesNotBlock) {
  std::filesystem::create_directories(m_root);
  std::ofstream(m_root + "/.funsetup.lock") << "2147483\n";
  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  EXPECT_EQ(Stderr().find("already running"), std::string::npos) << Stderr();
  EXPECT_EQ(ReadText(m_root + "/.funsetup.lock"), std::to_string(m_run.Pid()) + "\n");
  ASSERT_EQ(kill(m_run.Pid(), SIGTERM), 0);
  Wait();
}

// The transfer stand-in keeps a lock of its own; here this test holds it.
TEST_F(HeadlessRun, TransferProcessRefusesARootWhoseLockIsHeld) {
  std::filesystem::create_directories(m_root);
  auto held = fs::RootLock::Acquire(m_root, "mcu-transfer", nullptr, nullptr);
  ASSERT_TRUE(held.has_value());
  const std::string err = m_run.Dir() + "/mcu-transfer.stderr";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!freopen(err.c_str(), "w", stderr)) _exit(126);
    execl(MCU_TRANSFER_BIN, MCU_TRANSFER_BIN, "--root", m_root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadText(err), AlreadyRunning("mcu-transfer", m_root, getpid()));
}

}  // namespace
