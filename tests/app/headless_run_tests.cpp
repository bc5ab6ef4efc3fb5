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

namespace {

// Each test gets a temporary folder of its own and at most one child process at a time. pid_ says
// who must reap that child: above 0 it is TearDown's job, and a test that waits for the child
// itself sets it back to -1.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/funsetup-run-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array. The
    // device folder below it is only named here, not made.
    dir_ = mkdtemp(tmpl);
    root_ = dir_ + "/device";
  }
  void TearDown() override {
    // After a failed assertion the child may still be running, so it is killed and reaped before
    // its folder is removed.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  void Start(std::vector<std::string> extra) {
    std::vector<std::string> args{FUNSETUP_BIN, "--headless", "--root", root_};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string err = dir_ + "/stderr";
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // No bus and no display: the program must run on its own windows only.
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
      unsetenv("DISPLAY");
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      FILE* f = freopen(err.c_str(), "w", stderr);
      (void)f;
      // These pointers lead into the strings of args, which must stay unchanged until execv; the
      // null entry marks the end of the list.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
      // the test process, and 127 shows up as the exit status.
      _exit(127);
    }
  }

  std::string Stderr() {
    std::ifstream f(dir_ + "/stderr");
    return {std::istreambuf_iterator<char>(f), {}};
  }

  // Reads the whole file again every 20 ms. A child that ends early is not noticed, so the full
  // limit passes before false comes back.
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
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    // The program name stands in parentheses and may itself hold spaces or brackets, so counting
    // starts after the last one. Skipping ") " lands on field 3; fields 14 and 15 are user and
    // system time in clock ticks. At 100 ticks a second, 3 + 1 ticks give 0.04 s.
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

  std::string dir_, root_;
  pid_t pid_ = -1;
};

TEST_F(HeadlessRun, StartsIdlesWithoutCpuAndEndsCleanlyOnSigterm) {
  std::filesystem::create_directories(root_ + "/NandFlash/VAQFuns");
  std::vector<char> record(86, 1);
  record[85] = 85;
  for (const char* name : {"Settings.ini", "Settings.ini.bak"}) {
    std::ofstream f(root_ + "/NandFlash/VAQFuns/" + name, std::ios::binary);
    f.write(record.data(), 86);
  }
  // Taken before the start, so that rewriting the file with the same bytes would show as well.
  auto mtime = std::filesystem::last_write_time(root_ + "/NandFlash/VAQFuns/Settings.ini");

  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  double before = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double used = CpuSeconds() - before;
  EXPECT_LT(used, 0.05) << "CPU seconds used while idle for 5 s";

  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream f(root_ + "/NandFlash/VAQFuns/Settings.ini", std::ios::binary);
  std::vector<char> after((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(after, record);
  EXPECT_EQ(std::filesystem::last_write_time(root_ + "/NandFlash/VAQFuns/Settings.ini"), mtime);
}

TEST_F(HeadlessRun, FirstStartCreatesTheDeviceAndSettingsFolders) {
  Start({});
  ASSERT_TRUE(WaitForStderr("m_hMcuWnd  =0\n", std::chrono::seconds(10))) << Stderr();
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/NandFlash/VAQFuns"));
  kill(pid_, SIGINT);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/NandFlash/VAQFuns/Settings.ini"));
}

TEST_F(HeadlessRun, BadCommandLineSaysWhyAndExitsWithTwo) {
  Start({"--screen", "huge"});
  int status = 0;
  // No signal is sent: the program has to end by itself, and its stderr is complete once this
  // returns.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(Stderr().find("--screen"), std::string::npos);
}

}  // namespace
