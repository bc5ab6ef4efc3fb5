// Durable moves and writes on the host's own calls, with the folder flushes recorded.
#include "platform/fs/durable_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::ReadText;


// The host's calls, noting which folders were flushed.
class FlushRecorder final : public fs::ISysCalls {
 public:
  int Open(const std::string& p, int flags, unsigned mode) override { return m_sys.Open(p, flags, mode); }
  ssize_t Read(int fd, void* buf, size_t n) override { return m_sys.Read(fd, buf, n); }
  ssize_t Write(int fd, const void* buf, size_t n) override { return m_sys.Write(fd, buf, n); }
  int Fsync(int fd) override { return m_sys.Fsync(fd); }
  int Close(int fd) override { return m_sys.Close(fd); }
  int Rename(const std::string& from, const std::string& to) override { return m_sys.Rename(from, to); }
  int Unlink(const std::string& p) override { return m_sys.Unlink(p); }
  int Mkdir(const std::string& p) override { return m_sys.Mkdir(p); }
  // The path is noted before the real call, so a flush that fails is recorded too. Entries stand
  // in call order, which the move test compares.
  int SyncFolder(const std::string& p) override {
    m_flushed.push_back(p);
    return m_sys.SyncFolder(p);
  }
  int Lstat(const std::string& p, fs::NodeKind& kind) override { return m_sys.Lstat(p, kind); }
  int Fstat(int fd, fs::NodeKind& kind) override { return m_sys.Fstat(fd, kind); }

  std::vector<std::string> m_flushed;

 private:
  // Everything goes on to the real calls, so the tests see true effects on disk and the system's
  // own errno values.
  fs::ISysCalls& m_sys = fs::SystemCalls();
};

// Each test gets its own temporary folder holding a/from with the text "new" and an empty folder
// b, so a move can stay in one folder or cross into another.
class DurableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(m_dir / "a");
    std::filesystem::create_directory(m_dir / "b");
    std::ofstream(m_dir / "a/from") << "new";
  }
  std::string At(const char* rel) const { return (m_dir / rel).string(); }

  TempDir m_dir{"durable-file-test"};
  FlushRecorder m_sys;
};

// A rename changes the names of both folders; each must be flushed, once.
TEST_F(DurableFileTest, MoveFlushesEveryFolderWhoseNamesChanged) {
  struct Case {
    const char* name;
    const char* to;
    std::vector<const char*> flushed;
  };
  // The target's folder is expected first: with the new name on disk before the old one's removal
  // is flushed, a power cut between the two cannot lose both names. Moving a/from to b/to records
  // b, then a.
  const Case cases[] = {
      {"same folder", "a/to", {"a"}},
      {"another folder", "b/to", {"b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before moved this file away, so each round makes it again and forgets the earlier
    // flushes.
    std::ofstream(m_dir / "a/from") << "new";
    m_sys.m_flushed.clear();
    fs::Failure failure;
    ASSERT_TRUE(fs::MoveFileDurably(m_sys, At("a/from"), At(c.to), &failure)) << fs::Describe(failure);
    EXPECT_EQ(ReadText(m_dir / c.to), "new");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "a/from"));
    std::vector<std::string> expected;
    for (const char* f : c.flushed) expected.push_back(At(f));
    EXPECT_EQ(m_sys.m_flushed, expected);
  }
}

TEST_F(DurableFileTest, MoveLeavesAFolderWhereItIs) {
  fs::Failure failure;
  // A plain rename of folder b to the free name a/to would succeed, so this refusal has to come
  // from the move itself, before any name changes or any folder is flushed.
  EXPECT_FALSE(fs::MoveFileDurably(m_sys, At("b"), At("a/to"), &failure));
  EXPECT_EQ(fs::Describe(failure), "rename " + At("b") + ": Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "b"));
  EXPECT_TRUE(m_sys.m_flushed.empty());
}

// The write goes through a temporary beside the target; a folder at the target stops the rename.
TEST_F(DurableFileTest, WriteReplacesTheFileOrNamesTheRenameThatFailed) {
  ASSERT_TRUE(fs::WriteFileDurably(m_sys, At("a/from"), "fresh", 5));
  EXPECT_EQ(ReadText(m_dir / "a/from"), "fresh");
  // The temporary and the target share folder a, so one flush covers the rename.
  EXPECT_EQ(m_sys.m_flushed, std::vector<std::string>{At("a")});

  fs::Failure failure;
  EXPECT_FALSE(fs::WriteFileDurably(m_sys, At("b"), "x", 1, &failure));
  EXPECT_EQ(failure.call, "rename");
  // The failure names the target the caller passed, not the temporary that was being renamed onto
  // it.
  EXPECT_EQ(failure.path, At("b"));
  EXPECT_EQ(failure.error, EISDIR);
  EXPECT_FALSE(std::filesystem::exists(fs::TempPathFor(At("b")))) << "the temporary was left behind";
}

}  // namespace
