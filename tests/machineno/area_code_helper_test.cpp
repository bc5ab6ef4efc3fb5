// funsetup-areacode run by hand, as docs/areacode.md shows it: its options, its
// refusals to start, and its answer on descriptor 3.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "peers/areacode/areacode.h"
#include "platform/base/version.h"
#include "tests/machineno/host_support.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadText;

struct HelperRun {
  int status;
  std::string out, err, answer;
};

// Runs "<input> | funsetup-areacode <args> <fd3>" in a shell, every stream to a file.
HelperRun RunHelper(const TempDir& dir, const std::string& input, const std::string& args,
              const std::string& fd3 = "3>answer") {
  std::string helper = (fs::canonical("/proc/self/exe").parent_path() / "funsetup-areacode").string();
  std::string command = "cd '" + dir.str() + "' && " + input + " | '" + helper + "' " + args + " >out 2>err " + fd3;
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir / "out"), ReadText(dir / "err"), ReadText(dir / "answer")};
}

class AreaCodeHelper : public testing::Test {
 protected:
  void SetUp() override { setenv(areacode::kRootEnv, m_root.str().c_str(), 1); }
  void TearDown() override { unsetenv(areacode::kRootEnv); }
  TempDir m_dir{"areacode-helper-run"};
  TempDir m_root{"areacode-helper-root"};
};

TEST_F(AreaCodeHelper, HelpAndVersion) {
  HelperRun help = RunHelper(m_dir, "true", "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: funsetup-areacode --lib-dir DIR\n", 0), 0u) << help.out;
  HelperRun version = RunHelper(m_dir, "true", "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("funsetup-areacode ") + kProgramVersion + "\n");
}

TEST_F(AreaCodeHelper, RefusesToStartWithoutWhatItNeeds) {
  struct Case {
    const char* what;
    std::string args, fd3, err;
  } cases[] = {
      {"no folder", "", "3>answer", "funsetup-areacode: --lib-dir DIR is required\n"},
      {"unknown option", "--lib-dir /x --fast", "3>answer", "funsetup-areacode: unexpected argument '--fast'\n"},
      {"no answer descriptor", "--lib-dir /x", "3>&-", "funsetup-areacode: descriptor 3 (the answer) is not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(m_dir / "answer");
    HelperRun r = RunHelper(m_dir, "printf A1", c.args, c.fd3);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(r.answer, "");
  }
  EXPECT_FALSE(fs::exists(m_root / areacode::kFolder));
}

TEST_F(AreaCodeHelper, AnswersOnDescriptorThree) {
  HelperRun r = RunHelper(m_dir, "printf A1", "--lib-dir '" AREACODE_DIR "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.answer, "result set\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadText(m_root / areacode::kFolder / areacode::kFile), "A1\n");

  // More than a number: nothing is loaded, and the answer says why.
  r = RunHelper(m_dir, "head -c 600 /dev/zero", "--lib-dir '" AREACODE_DIR "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.answer, "debug funsetup-areacode: no number on stdin (at most 512 bytes)\nresult failed\n");
  EXPECT_EQ(ReadText(m_root / areacode::kFolder / areacode::kFile), "A1\n");
}

// A library writing where no one reads any more (here the noisy build, on stdout) gets EPIPE:
// the helper is not killed by SIGPIPE, and the call and its answer go through.
TEST_F(AreaCodeHelper, AGoneReaderDoesNotEndTheCall) {
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  close(gone[0]);
  // As a shell started with SIGPIPE at its default would run it.
  const auto saved = std::signal(SIGPIPE, SIG_DFL);
  // The later redirection takes stdout.
  HelperRun r = RunHelper(m_dir, "printf A1", "--lib-dir '" TESTLIBS "/noisy'", "3>answer >&" + std::to_string(gone[1]));
  std::signal(SIGPIPE, saved);
  close(gone[1]);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.answer, "result set\n");
  EXPECT_EQ(ReadText(m_root / areacode::kFolder / areacode::kFile), "A1\n");
}

// The program that started the call is gone while the library hangs (here with a daemon two
// deep): its end of the answer closes, and the helper ends the library, the daemon and itself.
TEST_F(AreaCodeHelper, ACallerThatWentAwayEndsAllItStarted) {
  // Without a subreaper (qemu-user refuses it) the daemon escapes; the helper must still end.
  const bool reaps = ChildSubreaperHolds();
  const std::string helper = (fs::canonical("/proc/self/exe").parent_path() / "funsetup-areacode").string();
  const std::string lib = TESTLIBS "/daemon_hangs";
  const fs::path pidFile = m_dir / "daemon";
  int in[2], answer[2];
  // Close-on-exec, as the caller's are: the helper must not hold its own reader.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(answer, O_CLOEXEC), 0);
  ASSERT_EQ(write(in[1], "A1", 2), 2);
  close(in[1]);
  setenv("AREACODE_RECORD_FILE", pidFile.c_str(), 1);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (answer[1] == 3) fcntl(3, F_SETFD, 0);
    else dup2(answer[1], 3);
    execl(helper.c_str(), helper.c_str(), "--lib-dir", lib.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  unsetenv("AREACODE_RECORD_FILE");
  ASSERT_GT(pid, 0);
  close(in[0]);
  close(answer[1]);

  using Clock = std::chrono::steady_clock;
  pid_t daemon = 0;
  for (auto until = Clock::now() + std::chrono::seconds(10); !daemon && Clock::now() < until; usleep(10000))
    std::ifstream(pidFile) >> daemon;
  close(answer[0]);
  int status = 0;
  pid_t ended = 0;
  for (auto until = Clock::now() + std::chrono::seconds(10); !ended && Clock::now() < until; usleep(10000))
    ended = waitpid(pid, &status, WNOHANG);
  const bool daemonGone = daemon > 0 && kill(daemon, 0) != 0;
  // Whatever is left must not hold up the run.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (pid_t group = daemon > 0 ? getpgid(daemon) : -1; group > 0 && group != getpgrp()) killpg(group, SIGKILL);

  ASSERT_GT(daemon, 0) << "the library left no daemon";
  EXPECT_EQ(ended, pid) << "the helper went on without its reader";
  if (reaps) {
    EXPECT_TRUE(daemonGone) << "daemon " << daemon << " outlived the helper";
  }
}

}  // namespace
