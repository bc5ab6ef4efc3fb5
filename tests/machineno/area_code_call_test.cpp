// The SetAreaCode call in the helper process, without a dialog: what each library
// and each helper misbehaviour comes back as, and what the helper is started with.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machineno/area_code_call.h"
#include "peers/areacode/areacode.h"
#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/win/win.h"
#include "tests/machineno/host_support.h"
#include "tests/support/spawn_outcome.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using machineno::AreaCodeResult;

namespace {

using test_support::ReadText;

// The iterator's own descriptor is counted as well, the same in each call, so only the difference
// between two counts has a meaning.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A killed process may take a moment to go; a zombie counts as gone.
bool GoneWithin(pid_t pid, std::chrono::seconds bound) {
  auto until = std::chrono::steady_clock::now() + bound;
  do {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // The command name in parentheses may itself hold spaces or parentheses, so the state is read
    // two characters after the last one: "123 (sh) Z 1" gives Z. A stat file that cannot be read
    // means the process has gone.
    if (!std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z") return true;
    usleep(10000);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// Gives the library a temporary root to store in and gathers the debug output in m_debug. The
// environment, sink, hook, time limit and helper path are shared by the whole process, so TearDown
// resets them for the next test.
class AreaCodeCall : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char* r = std::getenv(areacode::kRootEnv)) m_savedRoot = r;
    setenv(areacode::kRootEnv, m_root.str().c_str(), 1);
    dbg::SetSink([this](const std::u16string& s) { m_debug += utf::ToUtf8(s); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it must go before the fixture does.
    dbg::SetSink({});
    SetBlockedHook(nullptr);
    machineno::SetAreaCodeBoundMs(0);
    machineno::SetAreaCodeHelper("");
    // An empty saved value stands for a variable that was not set; one that was set but empty is
    // removed too.
    if (m_savedRoot.empty()) unsetenv(areacode::kRootEnv);
    else setenv(areacode::kRootEnv, m_savedRoot.c_str(), 1);
  }
  // The library runs in another process, so this file is how a test sees that it really stored the
  // number.
  fs::path Stored() const { return m_root.path() / areacode::kFolder / areacode::kFile; }

  TempDir m_root{"areacode-call"};
  TempDir m_empty{"areacode-empty"};
  std::string m_savedRoot;
  std::string m_debug;
};

struct LibraryCase {
  const char* name;
  std::string dir;  // "" = an empty folder
  std::string number;
  AreaCodeResult result;
  const char* why;  // in the outcome's line; "" = none
  bool stores;
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class EachLibrary : public AreaCodeCall, public testing::WithParamInterface<LibraryCase> {};

TEST_P(EachLibrary, ComesBackAsItsResult) {
  const LibraryCase& c = GetParam();
  // The hanging case costs this much time, and its expected text contains "500 ms", so the two
  // change together.
  machineno::SetAreaCodeBoundMs(500);
  const size_t descriptors = OpenDescriptors();
  auto start = std::chrono::steady_clock::now();
  machineno::AreaCodeOutcome o = machineno::CallSetAreaCode(c.dir.empty() ? m_empty.str() : c.dir, c.number);
  auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(o.result, c.result);
  std::string why = utf::ToUtf8(o.why);
  if (*c.why) {
    // The line has a fixed shape: this prefix, the reason, then one newline. A crash therefore
    // contains "ended by signal 11" after the helper's name.
    EXPECT_EQ(why.rfind("AreaCode.dll: funsetup-areacode ", 0), 0u) << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(why.back(), '\n');
  } else {
    EXPECT_EQ(why, "");
  }
  EXPECT_EQ(fs::exists(Stored()), c.stores);
  if (c.stores) {
    EXPECT_EQ(ReadText(Stored()), c.number + "\n");
  }
  // A hung library costs the bound and little more; generous for a loaded machine.
  EXPECT_LT(took, std::chrono::seconds(20));
  // Nothing left behind: no descriptor, no child to reap.
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // -1 means that no child exists at all. 0 would mean one still runs, and a pid would mean a dead
  // one had been left unreaped.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(m_debug, "");
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, EachLibrary,
    testing::Values(LibraryCase{"stand_in", AREACODE_DIR, "A1", AreaCodeResult::kSet, "", true},
                    LibraryCase{"stand_in_empty_number", AREACODE_DIR, "", AreaCodeResult::kEmpty, "", false},
                    LibraryCase{"stand_in_refuses_bad_number", AREACODE_DIR, "a1", AreaCodeResult::kFailed, "", false},
                    LibraryCase{"missing", "", "A1", AreaCodeResult::kMissing, "", false},
                    LibraryCase{"missing_empty_number", "", "", AreaCodeResult::kMissing, "", false},
                    LibraryCase{"no_export", TESTLIBS "/noexport", "A1", AreaCodeResult::kNoExport, "", false},
                    LibraryCase{"no_export_empty_number", TESTLIBS "/noexport", "", AreaCodeResult::kEmpty, "", false},
                    LibraryCase{"fails", TESTLIBS "/fails", "A1", AreaCodeResult::kFailed, "", false},
                    LibraryCase{"junk_on_stdout", TESTLIBS "/noisy", "B2", AreaCodeResult::kSet, "", true},
                    LibraryCase{"crashes", TESTLIBS "/crashes", "A1", AreaCodeResult::kFailed,
                                "ended by signal 11", false},
                    LibraryCase{"exits", TESTLIBS "/exits", "A1", AreaCodeResult::kFailed,
                                "ended with exit status 3", false},
                    LibraryCase{"hangs", TESTLIBS "/hangs", "A1", AreaCodeResult::kFailed,
                                "gave no answer within 500 ms and was stopped", false}),
    [](const auto& param) { return std::string(param.param.name); });

struct DaemonCase {
  const char* name;
  const char* dir;
  AreaCodeResult result;
  const char* why;  // in the outcome's line; "" = none
};

void PrintTo(const DaemonCase& c, std::ostream* os) { *os << c.name; }

class LibraryLeavesADaemon : public AreaCodeCall, public testing::WithParamInterface<DaemonCase> {};

// A daemon (fork, setsid, fork) is out of the helper's group and session, and holds every
// descriptor it was born with: it is gone when the call returns, and the library's own
// result still counts.
TEST_P(LibraryLeavesADaemon, NothingOutlivesTheCall) {
  const DaemonCase& c = GetParam();
  // An emulator such as qemu-user refuses a subreaper: the daemon then escapes, and only the
  // rest of the call is checked there.
  const bool reaps = ChildSubreaperHolds();
  machineno::SetAreaCodeBoundMs(500);
  TempDir dir("areacode-daemon");
  const fs::path pidFile = dir / "daemon";
  setenv("AREACODE_RECORD_FILE", pidFile.c_str(), 1);
  const size_t descriptors = OpenDescriptors();
  machineno::AreaCodeOutcome o = machineno::CallSetAreaCode(c.dir, "A1");
  unsetenv("AREACODE_RECORD_FILE");

  pid_t daemon = 0;
  std::ifstream(pidFile) >> daemon;
  ASSERT_GT(daemon, 0) << "the library left no daemon";
  const bool gone = GoneWithin(daemon, std::chrono::seconds(0));
  // What survived holds this test's stderr: its whole group goes, so the run is not held up.
  if (pid_t group = getpgid(daemon); !gone && group > 0 && group != getpgrp()) killpg(group, SIGKILL);
  if (reaps) {
    EXPECT_TRUE(gone) << "daemon " << daemon << " outlived the call";
  }
  EXPECT_EQ(o.result, c.result);
  std::string why = utf::ToUtf8(o.why);
  if (*c.why) {
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  } else {
    EXPECT_EQ(why, "");
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LibraryLeavesADaemon,
    testing::Values(DaemonCase{"returns", TESTLIBS "/daemon", AreaCodeResult::kSet, ""},
                    DaemonCase{"then_hangs", TESTLIBS "/daemon_hangs", AreaCodeResult::kFailed,
                               "gave no answer within 500 ms and was stopped"}),
    [](const auto& param) { return std::string(param.param.name); });

// The library runs under an address-space limit: one that maps and touches 4 GiB is refused
// its memory and fails on its own, well within the bound.
TEST_F(AreaCodeCall, LibraryPastTheAddressSpaceLimitFailsCleanly) {
  // Where the host keeps no limit (an emulator such as qemu-user applies none), the library
  // sees none and, sparing the machine, succeeds without allocating.
  const bool limited = AddressSpaceLimitHolds();
  auto start = std::chrono::steady_clock::now();
  machineno::AreaCodeOutcome o = machineno::CallSetAreaCode(TESTLIBS "/hog", "A1");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(o.result, limited ? AreaCodeResult::kFailed : AreaCodeResult::kSet);
  EXPECT_EQ(utf::ToUtf8(o.why), "");
  EXPECT_EQ(m_debug, "");
}

// A refusal inside the helper reaches the caller's debug output as the loader's one line.
TEST_F(AreaCodeCall, RefusalInTheHelperIsPassedOn) {
  TempDir lib("areacode-lib");
  // Works on a copy so that the mode of the real library folder stays as it is. The library itself
  // is good; the folder's mode alone causes the refusal.
  fs::copy_file(fs::path(AREACODE_DIR) / "libAreaCode.so", lib / "libAreaCode.so");
  ASSERT_EQ(chmod(lib.path().c_str(), 0777), 0);
  EXPECT_EQ(machineno::CallSetAreaCode(lib.str(), "A1").result, AreaCodeResult::kMissing);
  EXPECT_EQ(m_debug, "AreaCode.dll: refused: " + lib.str() + " is writable by others\n");
  chmod(lib.path().c_str(), 0700);
}

// A child of parent and its process group, from /proc; 0 when there is none.
pid_t ChildOf(pid_t parent, pid_t* group) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    char state;
    pid_t ppid, pgrp;
    if (!(rest >> state >> ppid >> pgrp) || ppid != parent) continue;
    *group = pgrp;
    return std::stoi(e.path().filename().string());
  }
  return 0;
}

// The helper and, below it, the hung library's process as the library sees it: only the two
// pipes and /dev/null, a group of its own, no blocked signals; the caller's screen hook keeps
// running; and both are gone afterwards.
TEST_F(AreaCodeCall, HelperStartsIsolatedAndIsEndedWithItsGroup) {
  machineno::SetAreaCodeBoundMs(500);
  // A descriptor the helper must not inherit although it is not close-on-exec.
  int stray = dup(2);
  ASSERT_GE(stray, 0);
  sigset_t block, saved;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &saved);

  pid_t child = 0, library = 0;
  const std::set<std::string> kStandardAndAnswer{"0", "1", "2", "3"};
  std::set<std::string> fds;
  std::string stdoutTarget, sigBlk;
  pid_t group = 0, libraryGroup = 0;
  int hookRuns = 0;
  SetBlockedHook([&] {
    ++hookRuns;
    if (library) return;
    // The helper starts the library's process a moment after it starts (much later under an
    // emulator), and a hanging library wakes the wait no more: look until it is there.
    for (int tries = 0; tries < 1500 && !library; ++tries) {
      if (tries > 0) usleep(2000);
      const pid_t helper = ChildOf(getpid(), &group);
      if (!helper) continue;
      child = helper;
      library = ChildOf(helper, &libraryGroup);
    }
    if (!library) return;
    const fs::path proc = "/proc/" + std::to_string(library);
    std::error_code ec;
    // The loader opens files for a moment while it starts; an inherited descriptor stays.
    for (int tries = 0; tries < 100 && fds != kStandardAndAnswer; ++tries) {
      if (tries > 0) usleep(2000);
      fds.clear();
      for (const auto& fd : fs::directory_iterator(proc / "fd", ec)) fds.insert(fd.path().filename().string());
    }
    stdoutTarget = fs::read_symlink(proc / "fd" / "1", ec).string();
    std::ifstream status(proc / "status");
    for (std::string s; std::getline(status, s);)
      if (s.rfind("SigBlk:", 0) == 0) sigBlk = s.substr(s.find_first_not_of(" \t", 7));
  });
  machineno::AreaCodeOutcome o = machineno::CallSetAreaCode(TESTLIBS "/hangs", "A1");
  SetBlockedHook(nullptr);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(stray);

  EXPECT_EQ(o.result, AreaCodeResult::kFailed);
  EXPECT_GE(hookRuns, 1);
  ASSERT_GT(child, 0) << "no helper seen while waiting";
  EXPECT_EQ(group, child);
  ASSERT_GT(library, 0) << "no process below the helper seen while waiting";
  EXPECT_EQ(fds, kStandardAndAnswer);
  EXPECT_EQ(stdoutTarget, "/dev/null");
  EXPECT_EQ(libraryGroup, library);
  EXPECT_EQ(sigBlk, "0000000000000000");
  EXPECT_EQ(kill(child, 0), -1) << "the helper outlived the call";
  EXPECT_EQ(kill(library, 0), -1) << "the library's process outlived the call";
}

struct HelperCase {
  const char* name;
  const char* script;  // the helper's body, run by /bin/sh; "" = no such file
  AreaCodeResult result;
  const char* why;  // in the outcome's line; "" = none
  const char* debug = "";
};

void PrintTo(const HelperCase& c, std::ostream* os) { *os << c.name; }

// Replaces the helper with a shell script, so each way of answering or misbehaving can be set up
// without a library.
class EachHelper : public AreaCodeCall, public testing::WithParamInterface<HelperCase> {};

// Only one well-formed answer on descriptor 3 from a helper that then exits 0 counts.
TEST_P(EachHelper, OnlyAWellFormedAnswerCounts) {
  const HelperCase& c = GetParam();
  machineno::SetAreaCodeBoundMs(500);
  TempDir bin("areacode-helper");
  fs::path helper = bin / "funsetup-areacode";
  if (*c.script) {
    std::ofstream(helper) << "#!/bin/sh\n" << c.script << "\n";
    ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
  }
  machineno::SetAreaCodeHelper(helper.string());
  auto start = std::chrono::steady_clock::now();
  machineno::AreaCodeOutcome o = machineno::CallSetAreaCode("/opt/unit/bin", "A1");
  // Well short of the 60 s a hanging helper sleeps; generous for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // A process the helper left behind goes with it.
  if (std::ifstream straggler(bin / "straggler"); straggler) {
    pid_t pid = 0;
    ASSERT_TRUE(straggler >> pid);
    EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10))) << "process " << pid << " outlived the helper";
  }
  EXPECT_EQ(o.result, c.result);
  std::string why = utf::ToUtf8(o.why);
  if (*c.why) {
    if (std::string(c.why) != "cannot run " || !test_support::HelperExecFailedInChild(why)) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  } else {
    EXPECT_EQ(why, "");
  }
  EXPECT_EQ(m_debug, c.debug);
}

// An answer counts only as a whole: a missing newline, a second result or a bad exit each spoil a
// good "result set". Closing descriptor 3 does not end the wait while the helper still runs. The
// case that leaves its group shows that the helper has to be killed by its own pid too, not just
// through the group.
INSTANTIATE_TEST_SUITE_P(
    Helpers, EachHelper,
    testing::Values(
        HelperCase{"answers", "echo 'result set' >&3", AreaCodeResult::kSet, ""},
        HelperCase{"gets_folder_and_number",
                   "[ \"$1 $2\" = '--lib-dir /opt/unit/bin' ] && [ \"$(cat)\" = A1 ] && echo 'result set' >&3",
                   AreaCodeResult::kSet, ""},
        HelperCase{"passes_debug_lines_on", "echo 'debug first' >&3; echo 'debug second' >&3; echo 'result empty' >&3",
                   AreaCodeResult::kEmpty, "", "first\nsecond\n"},
        HelperCase{"answers_on_stdout", "echo 'result set'", AreaCodeResult::kFailed, "gave no valid answer"},
        HelperCase{"answers_then_fails", "echo 'result set' >&3; exit 1", AreaCodeResult::kFailed,
                   "ended with exit status 1"},
        HelperCase{"answers_then_killed", "echo 'result set' >&3; kill -9 $$", AreaCodeResult::kFailed,
                   "ended by signal 9"},
        HelperCase{"half_a_line", "printf 'result set' >&3", AreaCodeResult::kFailed, "gave no valid answer"},
        HelperCase{"unknown_word", "echo 'result done' >&3", AreaCodeResult::kFailed, "gave no valid answer"},
        HelperCase{"two_answers", "echo 'result set' >&3; echo 'result failed' >&3", AreaCodeResult::kFailed,
                   "gave no valid answer"},
        HelperCase{"closes_answer_and_hangs", "exec 3>&-; exec sleep 60", AreaCodeResult::kFailed,
                   "gave no answer within 500 ms"},
        // Into the caller's own group, out of reach of a kill of the helper's group.
        HelperCase{"leaves_its_group_and_hangs",
                   "exec 3>&-; command -v python3 >/dev/null || exec sleep 60\n"
                   "exec python3 -c 'import os, time; os.setpgid(0, os.getpgid(os.getppid())); time.sleep(60)'",
                   AreaCodeResult::kFailed, "gave no answer within 500 ms"},
        HelperCase{"straggler_holds_answer_open", "sleep 60 & echo $! > \"${0%/*}/straggler\"; echo 'result set' >&3", AreaCodeResult::kFailed,
                   "gave no answer within 500 ms"},
        HelperCase{"missing", "", AreaCodeResult::kFailed, "cannot run "}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AreaCodeCall, HelperThatCannotRunIsAFailure) {
  TempDir bin("areacode-helper");
  fs::path plain = bin / "funsetup-areacode";
  std::ofstream(plain) << "#!/bin/sh\necho 'result set' >&3\n";
  for (const fs::path& helper : {plain, bin.path()}) {
    SCOPED_TRACE(helper);
    machineno::SetAreaCodeHelper(helper.string());
    machineno::AreaCodeOutcome o = machineno::CallSetAreaCode(AREACODE_DIR, "A1");
    EXPECT_EQ(o.result, AreaCodeResult::kFailed);
    const std::string why = utf::ToUtf8(o.why);
    if (!test_support::HelperExecFailedInChild(why)) {
      EXPECT_EQ(why, "AreaCode.dll: cannot run " + helper.string() + " (Permission denied)\n");
    }
  }
}

TEST_F(AreaCodeCall, HelperIsFoundBesideTheRunningProgram) {
  // Goes by the resolved path of the running executable, so the current folder plays no part.
  EXPECT_EQ(machineno::AreaCodeHelper(), (fs::canonical("/proc/self/exe").parent_path() / "funsetup-areacode").string());
}

TEST_F(AreaCodeCall, ResultTexts) {
  EXPECT_EQ(std::u16string(machineno::AreaCodeResultText(AreaCodeResult::kSet)), u"设置机器编码成功!");
  EXPECT_EQ(std::u16string(machineno::AreaCodeResultText(AreaCodeResult::kFailed)), u"设置机器编码失败!");
  EXPECT_EQ(std::u16string(machineno::AreaCodeResultText(AreaCodeResult::kMissing)), u"文件缺失,设置失败!");
  EXPECT_EQ(std::u16string(machineno::AreaCodeResultText(AreaCodeResult::kNoExport)), u"NULL!");
  // The empty number has no text at all, so a caller must test for null before building a string
  // from the result.
  EXPECT_EQ(machineno::AreaCodeResultText(AreaCodeResult::kEmpty), nullptr);
}

}  // namespace
