// The AreaCode stand-in, linked directly: what it accepts and how it stores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "peers/areacode/areacode.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using test_support::ReadText;

// Spelled out rather than taken from the header: docs/areacode.md publishes
// them, so a change to the header's constants must fail here.
constexpr char kPublishedRootEnv[] = "FUNSETUP_DEVICE_ROOT";
constexpr char kPublishedFile[] = "NandFlash/AreaCode/MachineNo.txt";

// Gives each test an empty device root of its own through the environment variable, and puts the
// caller's value back afterwards.
class AreaCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    if (const char* r = std::getenv(kPublishedRootEnv)) m_saved = r;
    setenv(kPublishedRootEnv, m_root.str().c_str(), 1);
  }
  void TearDown() override {
    if (m_saved.empty()) unsetenv(kPublishedRootEnv);
    else setenv(kPublishedRootEnv, m_saved.c_str(), 1);
  }
  fs::path Stored() const { return m_root.path() / kPublishedFile; }
  fs::path Folder() const { return Stored().parent_path(); }
  fs::path Temporary() const { return Stored().string() + ".tmp"; }

  TempDir m_root;
  std::string m_saved;
};

TEST_F(AreaCodeTest, StoresAndReplacesTheNumber) {
  // Nonzero means stored. The file holds the number and a newline, and the second call replaces
  // the whole text.
  ASSERT_NE(SetAreaCode("A1", 2), 0);
  EXPECT_EQ(ReadText(Stored()), "A1\n");
  ASSERT_NE(SetAreaCode("12345678", 8), 0);
  EXPECT_EQ(ReadText(Stored()), "12345678\n");
  EXPECT_FALSE(fs::exists(Temporary()));
}

struct InputCase {
  const char* what;
  std::string text;  // may hold a NUL inside
  int length;
  bool accepted;
};

TEST_F(AreaCodeTest, ChecksItsInput) {
  // The length must end exactly at the first NUL. "A1" with 1 stops before it and with 3 takes it
  // in, so both are refused. The literal with a NUL inside is split so that "\0" and "1" are not
  // read as one octal escape, and its s suffix keeps the bytes after the NUL.
  const InputCase cases[] = {
      {"digits and capitals", "0Z9A", 4, true},
      {"eight", "ABCDEFGH", 8, true},
      {"empty", "", 0, false},
      {"nine", "ABCDEFGHI", 9, false},
      {"negative length", "A1", -1, false},
      {"length short of the text", "A1", 1, false},
      {"length past the NUL", "A1", 3, false},
      {"NUL inside", "A\0" "1"s, 3, false},
      {"small letter", "a1", 2, false},
      {"punctuation", "A-1", 3, false},
      {"path characters", "../A", 4, false},
      {"high byte", "A\xD6", 2, false},
  };
  ASSERT_NE(SetAreaCode("KEEP", 4), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetAreaCode(c.text.c_str(), c.length) != 0, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(ReadText(Stored()), "KEEP\n") << "a refused number leaves the stored one";
    }
    // An accepted case has overwritten the file, so the known number goes back before the next
    // case.
    ASSERT_NE(SetAreaCode("KEEP", 4), 0);
  }
  // A null pointer is refused even with length 0, where there would be no character to read.
  EXPECT_EQ(SetAreaCode(nullptr, 0), 0);
  EXPECT_EQ(SetAreaCode(nullptr, 2), 0);
}

TEST_F(AreaCodeTest, NeedsAnAbsoluteExistingRoot) {
  TempDir other;
  std::ofstream(other.path() / "file") << "x";
  const std::string bad[] = {"relative", (other.path() / "nothing").string(), (other.path() / "file").string(), ""};
  for (const auto& r : bad) {
    setenv(kPublishedRootEnv, r.c_str(), 1);
    EXPECT_EQ(SetAreaCode("A1", 2), 0) << r;
  }
  unsetenv(kPublishedRootEnv);
  EXPECT_EQ(SetAreaCode("A1", 2), 0);
}

TEST_F(AreaCodeTest, NeverWritesThroughALink) {
  TempDir outside;
  fs::path target = outside.path() / "target";
  std::ofstream(target) << "untouched";

  // A linked folder below the root is refused, at either level.
  fs::create_directory_symlink(outside.path(), m_root.path() / "NandFlash");
  EXPECT_EQ(SetAreaCode("A1", 2), 0);
  EXPECT_FALSE(fs::exists(outside.path() / "AreaCode"));
  // Removes the link itself, not the folder it points to, so the same outside folder serves the
  // second level.
  fs::remove(m_root.path() / "NandFlash");
  fs::create_directories(m_root.path() / "NandFlash");
  fs::create_directory_symlink(outside.path(), Folder());
  EXPECT_EQ(SetAreaCode("A1", 2), 0);
  EXPECT_FALSE(fs::exists(outside.path() / Stored().filename()));
  fs::remove(Folder());

  // A link at the file name or the temporary name is replaced, not followed.
  fs::create_directory(Folder());
  fs::create_symlink(target, Stored());
  fs::create_symlink(target, Temporary());
  // This call must succeed. Opening the temporary name without care for links would write the
  // number into the target instead.
  ASSERT_NE(SetAreaCode("A1", 2), 0);
  EXPECT_EQ(ReadText(target), "untouched");
  EXPECT_FALSE(fs::is_symlink(Stored()));
  EXPECT_EQ(ReadText(Stored()), "A1\n");
}

TEST_F(AreaCodeTest, FailedReplaceReportsZeroAndLeavesNoTemporary) {
  fs::create_directories(Stored());  // a folder where the file should go: rename cannot replace it
  // The number can be written to the temporary file here; it is the last step that fails, so the
  // clean-up after it is what gets tested.
  EXPECT_EQ(SetAreaCode("A1", 2), 0);
  EXPECT_FALSE(fs::exists(Temporary()));
}

TEST_F(AreaCodeTest, CreatesMissingFoldersWithPlainPermissions) {
  ASSERT_FALSE(fs::exists(m_root.path() / "NandFlash"));
  ASSERT_NE(SetAreaCode("Z", 1), 0);
  struct stat st {};
  ASSERT_EQ(stat(Stored().c_str(), &st), 0);
  // Keeps only the permission bits beyond 0644, so a stricter umask passes: 0600 leaves 0, while
  // 0664 leaves the group's write bit and fails.
  EXPECT_EQ(st.st_mode & 0777 & ~0644u, 0u);
}

}  // namespace
