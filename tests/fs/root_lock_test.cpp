#include "platform/fs/root_lock.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::ReadText;


void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// What this process writes as a holder of the lock's own program: its pid alone.
std::string OwnPidLine() { return std::to_string(::getpid()) + "\n"; }

// Take goes through the Acquire overload without a request; its outputs land in m_holder and
// m_why, which a test reads after a refusal.
class RootLockTest : public ::testing::Test {
 protected:
  // Both outputs are reset first so that nothing from an earlier call can satisfy a check. -1
  // differs from the 0 that Acquire reports when it knows no holder.
  std::optional<fs::RootLock> Take(const std::string& root) {
    m_holder = -1;
    m_why.clear();
    return fs::RootLock::Acquire(root, "funsetup", &m_holder, &m_why);
  }
  // The file name comes from the lock name given to Acquire: funsetup gives .funsetup.lock.
  std::string LockFile() const { return m_root.str() + "/.funsetup.lock"; }

  TempDir m_root{"root-lock-test"};
  pid_t m_holder = -1;
  std::string m_why;
};

TEST_F(RootLockTest, HolderWritesItsPidAndASecondTakerIsToldWho) {
  // The mode of a new file depends on the umask, so it is pinned to 022 for the 0644 check below.
  // It belongs to the whole process and is put back right after the call.
  const mode_t oldMask = ::umask(022);
  auto first = Take(m_root.str() + "/");
  ::umask(oldMask);
  ASSERT_TRUE(first.has_value()) << m_why;
  // The root was passed with a trailing slash, yet the path has a single slash before the file
  // name.
  EXPECT_EQ(first->Path(), LockFile());
  EXPECT_EQ(ReadText(LockFile()), OwnPidLine());
  struct stat st {};
  ASSERT_EQ(::lstat(LockFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // A second open of the file is a second lock owner, as another process would be.
  EXPECT_FALSE(Take(m_root.str()).has_value());
  EXPECT_EQ(m_holder, ::getpid());
  EXPECT_EQ(m_why, "already running on " + m_root.str() + " (pid " + std::to_string(::getpid()) + ")");
  EXPECT_EQ(ReadText(LockFile()), OwnPidLine()) << "the refused taker changed the pid text";

  // Another name is another lock.
  EXPECT_TRUE(fs::RootLock::Acquire(m_root.str(), "mcu-transfer", nullptr, nullptr).has_value());

  // Destroying the RootLock is what releases it; the file itself may stay.
  first.reset();
  EXPECT_TRUE(Take(m_root.str()).has_value()) << "the lock outlived its holder: " << m_why;
}

TEST_F(RootLockTest, RelativeRootIsNamedAbsolutely) {
  const auto cwd = std::filesystem::current_path();
  // The current folder is shared by the whole process, so it is put back before any assertion can
  // return early. Both . and ./ must lead to the same lock, and the reason must name the absolute
  // folder.
  std::filesystem::current_path(m_root.path());
  auto first = Take(".");
  auto second = Take("./");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(m_why, "already running on " + m_root.str() + " (pid " + std::to_string(::getpid()) + ")");
}

// What a crashed run leaves: the file and its pid text, but no lock.
struct StaleCase {
  const char* name;
  std::string text;
  friend void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }
};

const StaleCase kStaleCases[] = {
    {"DeadPid", "2147483\n"},
    {"DeadPidAndName", "2147483 funsetup\n"},
    {"LongerText", "123456789012345678901234567890\n"},
    {"Empty", ""},
    {"Garbage", "not a pid"},
};

class StaleLockFile : public RootLockTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleLockFile, DoesNotBlockAndTakesTheNewPid) {
  WriteText(LockFile(), GetParam().text);
  auto lock = Take(m_root.str());
  ASSERT_TRUE(lock.has_value()) << m_why;
  // The exact comparison also shows that old text is cut off: a short pid written over the 31
  // bytes of LongerText without truncating would leave old digits behind it.
  EXPECT_EQ(ReadText(LockFile()), OwnPidLine());
}

INSTANTIATE_TEST_SUITE_P(Leftovers, StaleLockFile, ::testing::ValuesIn(kStaleCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Things at the lock's name that are not a lock file of ours: replaced by a
// fresh one, and nothing written through them.
struct PlantedCase {
  const char* name;
  std::function<void(const std::string& lockFile, const std::string& outside)> plant;
  friend void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }
};

const PlantedCase kPlantedCases[] = {
    {"SymlinkToFile",
     [](const std::string& lock, const std::string& outside) {
       WriteText(outside, "keep");
       std::filesystem::create_symlink(outside, lock);
     }},
    {"DanglingSymlink",
     [](const std::string& lock, const std::string& outside) { std::filesystem::create_symlink(outside, lock); }},
    {"Fifo", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }},
    {"HardLink",
     [](const std::string& lock, const std::string& outside) {
       WriteText(outside, "keep");
       std::filesystem::create_hard_link(outside, lock);
     }},
};

class PlantedLock : public RootLockTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLock, IsReplacedNeverWrittenThrough) {
  const std::string outside = m_root.str() + "/outside";
  GetParam().plant(LockFile(), outside);
  const bool outsideExisted = std::filesystem::exists(outside);
  auto lock = Take(m_root.str());
  ASSERT_TRUE(lock.has_value()) << m_why;
  struct stat st {};
  ASSERT_EQ(::lstat(LockFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(ReadText(LockFile()), OwnPidLine());
  EXPECT_EQ(std::filesystem::exists(outside), outsideExisted);
  if (outsideExisted) {
    EXPECT_EQ(ReadText(outside), "keep");
  }
  // The fresh file is the lock: a second taker is told who holds it.
  EXPECT_FALSE(Take(m_root.str()).has_value());
  EXPECT_EQ(m_holder, ::getpid());
  // Nothing is left beside it.
  for (const auto& e : std::filesystem::directory_iterator(m_root.path())) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == ".funsetup.lock" || n == "outside") << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Nodes, PlantedLock, ::testing::ValuesIn(kPlantedCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A second name of a lock someone holds is not taken from them.
TEST_F(RootLockTest, HeldLockWithASecondNameIsStillHeld) {
  auto first = Take(m_root.str());
  ASSERT_TRUE(first.has_value()) << m_why;
  std::filesystem::create_hard_link(LockFile(), m_root.str() + "/second-name");
  EXPECT_FALSE(Take(m_root.str()).has_value());
  EXPECT_EQ(m_holder, ::getpid());
}

TEST_F(RootLockTest, FolderAtTheNameIsRefused) {
  std::filesystem::create_directory(LockFile());
  EXPECT_FALSE(Take(m_root.str()).has_value());
  EXPECT_EQ(m_holder, 0);
  EXPECT_EQ(m_why, "cannot open " + LockFile() + ": Is a directory");
}

// The holder keeps the name on its file: removed or renamed, it is back at
// once, locked, and a second taker is still refused.
TEST_F(RootLockTest, RemovedOrRenamedLockIsTakenBackByItsHolder) {
  auto first = Take(m_root.str());
  ASSERT_TRUE(first.has_value()) << m_why;
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "renamed" : "removed");
    if (rename) std::filesystem::rename(LockFile(), m_root.str() + "/moved");
    else std::filesystem::remove(LockFile());
    bool back = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !back && std::chrono::steady_clock::now() < end;) {
      back = std::filesystem::exists(LockFile()) && ReadText(LockFile()) == OwnPidLine();
      if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(back);
    EXPECT_FALSE(Take(m_root.str()).has_value());
    EXPECT_EQ(m_holder, ::getpid());
  }
}

TEST_F(RootLockTest, MissingRootIsRefusedWithTheSystemsReason) {
  // Acquire creates the lock file but not the root, so the open's error comes through.
  EXPECT_FALSE(Take(m_root.str() + "/absent").has_value());
  EXPECT_EQ(m_why, "cannot open " + m_root.str() + "/absent/.funsetup.lock: No such file or directory");
}

// A holder caught between taking the lock and writing its pid: the taker
// waits a moment for the text, then says it does not know.
TEST_F(RootLockTest, HolderWithoutPidTextIsReportedAsUnknown) {
  // Holds the lock by hand and leaves the file empty, a state that a real holder passes through
  // only briefly.
  const int fd = ::open(LockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(Take(m_root.str()).has_value());
  ::close(fd);
  EXPECT_EQ(m_holder, 0);
  EXPECT_EQ(m_why, "already running on " + m_root.str() + " (pid unknown)");
}

// One try under this program name.
fs::RootLockRequest As(const std::string& program) { return {program, 0, {}}; }

// The dialog and the settings tool share one lock; the text tells them apart.
// The lock's own program writes its pid alone, as the dialog always has.
TEST_F(RootLockTest, HolderOfAnotherProgramIsNamedAndTheSameProgramIsAlreadyRunning) {
  fs::RootLockHolder holder;
  // The second argument names the lock and its file; the name inside the request is the program
  // taking it.
  auto dialog = fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup"), &holder, &m_why);
  ASSERT_TRUE(dialog.has_value()) << m_why;
  EXPECT_EQ(ReadText(LockFile()), std::to_string(::getpid()) + "\n");
  // Has to go before the next Acquire, which would count as a second owner even in the same
  // process.
  dialog.reset();
  auto tool = fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup-ctl"), &holder, &m_why);
  ASSERT_TRUE(tool.has_value()) << m_why;
  EXPECT_EQ(ReadText(LockFile()), std::to_string(::getpid()) + " funsetup-ctl\n");

  const std::string pid = std::to_string(::getpid());
  // The wording depends on both sides: a holder with the taker's own program name is "already
  // running", any other is named.
  EXPECT_FALSE(fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup"), &holder, &m_why).has_value());
  EXPECT_EQ(holder.pid, ::getpid());
  EXPECT_EQ(holder.program, "funsetup-ctl");
  EXPECT_EQ(m_why, "funsetup-ctl is running on " + m_root.str() + " (pid " + pid + ")");

  EXPECT_FALSE(fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup-ctl"), &holder, &m_why).has_value());
  EXPECT_EQ(m_why, "already running on " + m_root.str() + " (pid " + pid + ")");

  // A name the file cannot hold on one line is written as one word.
  tool.reset();
  // The returned lock dies at the end of this statement, but the file keeps its text for the check
  // below. The space and the newline each become an underscore.
  ASSERT_TRUE(fs::RootLock::Acquire(m_root.str(), "funsetup", As("two words\n"), nullptr, nullptr).has_value());
  EXPECT_EQ(ReadText(LockFile()), pid + " two_words_\n");
}

// The program the lock is named for writes its pid alone.
TEST_F(RootLockTest, PidOnlyHolderIsTheProgramOfTheLocksName) {
  const int fd = ::open(LockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // A pid unlike this process's own proves that the reported holder is read from the file's text.
  // With no second word there, the program is taken from the lock's name.
  ASSERT_EQ(::pwrite(fd, "4242\n", 5, 0), 5);
  fs::RootLockHolder holder;
  EXPECT_FALSE(fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup"), &holder, &m_why).has_value());
  EXPECT_EQ(holder.pid, 4242);
  EXPECT_EQ(holder.program, "funsetup");
  EXPECT_EQ(m_why, "already running on " + m_root.str() + " (pid 4242)");
  EXPECT_FALSE(fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup-ctl"), &holder, &m_why).has_value());
  EXPECT_EQ(m_why, "funsetup is running on " + m_root.str() + " (pid 4242)");
  ::close(fd);
}

struct WaitCase {
  const char* name;
  int waitMs;
  bool waitForHolder;    // what waitWhile answers
  int releaseAfterMs;    // the holder lets go after this; -1: never
  bool expectTaken;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// A release after 100 ms falls inside the 20 s wait and the lock is taken; with a wait of 0 the
// single try is over before it. HolderNotWaitedFor allows 60 s, so only the callback's no can end
// it within the 15 s limit below.
const WaitCase kWaitCases[] = {
    {"ReleasedWhileWaiting", 20000, true, 100, true},
    {"HeldPastTheWait", 150, true, -1, false},
    {"HolderNotWaitedFor", 60000, false, -1, false},
    {"NoWaitIsOneTry", 0, true, 100, false},
};

class RootLockWait : public RootLockTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RootLockWait, WaitsOnlyAsLongAndForWhomItIsTold) {
  const WaitCase& c = GetParam();
  auto held = fs::RootLock::Acquire(m_root.str(), "funsetup", As("funsetup-ctl"), nullptr, &m_why);
  ASSERT_TRUE(held.has_value()) << m_why;
  std::thread releaser;
  if (c.releaseAfterMs >= 0) {
    // The thread resets held through a reference, so this thread must leave held alone until the
    // join.
    releaser = std::thread([&held, ms = c.releaseAfterMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      held.reset();
    });
  }
  std::vector<std::string> asked;
  fs::RootLockRequest request{"funsetup", c.waitMs, [&](const fs::RootLockHolder& h) {
                                asked.push_back(h.program);
                                return c.waitForHolder;
                              }};
  const auto start = std::chrono::steady_clock::now();
  auto second = fs::RootLock::Acquire(m_root.str(), "funsetup", request, nullptr, &m_why);
  const auto took = std::chrono::steady_clock::now() - start;
  // Joined before any later assertion can return, since destroying a joinable thread ends the
  // program.
  if (releaser.joinable()) releaser.join();
  EXPECT_EQ(second.has_value(), c.expectTaken) << m_why;
  // Generous: a wait that ignored its limit or its condition runs far past this.
  EXPECT_LT(took, std::chrono::seconds(15));
  if (!c.expectTaken) {
    EXPECT_EQ(m_why, "funsetup-ctl is running on " + m_root.str() + " (pid " + std::to_string(::getpid()) + ")");
  }
  // A taker that may wait has to ask about the holder at least once; nothing is required of the
  // callback when there is no wait.
  if (c.waitMs > 0) {
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "funsetup-ctl");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RootLockWait, ::testing::ValuesIn(kWaitCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
