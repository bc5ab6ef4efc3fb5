// The device's file calls refuse every way out of the root: a linked folder on
// the way (ELOOP) and a path that is not under the root at all (EXDEV), for each
// call that takes a path, and they leave the target of the link untouched.
#include "platform/fs/beneath_root.h"

#include "platform/fs/device_path.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace stdfs = std::filesystem;

// One file call under test. It returns 0 or a negative errno; path is the way out being tried, and
// inside is an existing file under the root, which the rename cases need as their other end.
struct CallCase {
  const char* name;
  std::function<int(fs::ISysCalls&, const std::string& path, const std::string& inside)> call;
  friend void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }
};

// In the linked case path ends in NandFlash/sub/new, so a suffix such as /../kept.txt comes after
// the link, and the refusal must still be ELOOP.
const CallCase kCalls[] = {
    {"OpenCreate",
     [](fs::ISysCalls& s, const std::string& p, const std::string&) {
       int fd = s.Open(p, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
       if (fd >= 0) s.Close(fd);
       // A descriptor is folded to 0 so that every case reports success the same way.
       return fd < 0 ? fd : 0;
     }},
    {"OpenRead",
     [](fs::ISysCalls& s, const std::string& p, const std::string&) {
       int fd = s.Open(p + "/../kept.txt", O_RDONLY | O_NOFOLLOW, 0);
       if (fd >= 0) s.Close(fd);
       return fd < 0 ? fd : 0;
     }},
    {"Mkdir", [](fs::ISysCalls& s, const std::string& p, const std::string&) { return s.Mkdir(p); }},
    {"Unlink", [](fs::ISysCalls& s, const std::string& p, const std::string&) { return s.Unlink(p + "/../kept.txt"); }},
    {"RenameInto", [](fs::ISysCalls& s, const std::string& p, const std::string& in) { return s.Rename(in, p); }},
    {"RenameOutOf",
     [](fs::ISysCalls& s, const std::string& p, const std::string& in) { return s.Rename(p + "/../kept.txt", in); }},
    {"SyncFolder", [](fs::ISysCalls& s, const std::string& p, const std::string&) { return s.SyncFolder(p + "/.."); }},
    {"Lstat",
     [](fs::ISysCalls& s, const std::string& p, const std::string&) {
       fs::NodeKind kind{};
       return s.Lstat(p + "/../kept.txt", kind);
     }},
};

class BeneathRoot : public ::testing::TestWithParam<CallCase> {
 protected:
  // Leaves the root with inside.txt and the link NandFlash, and the outside folder with kept.txt
  // and sub. The device root is shared by the whole process, so it is set here for each test and
  // put back in TearDown.
  void SetUp() override {
    fs::SetDeviceRoot(m_root.str());
    stdfs::create_directories(m_outside / "sub");
    std::ofstream(m_outside / "kept.txt") << "kept";
    std::ofstream(m_root / "inside.txt") << "inside";
    stdfs::create_symlink(m_outside.path(), m_root / "NandFlash");
  }
  void TearDown() override { fs::SetDeviceRoot("."); }

  void ExpectOutsideUntouched() {
    std::ifstream in(m_outside / "kept.txt");
    std::string text;
    in >> text;
    // A removed or emptied file leaves text empty, so this catches deletion as well as rewriting.
    EXPECT_EQ(text, "kept");
    // The two entries are sub and kept.txt; one created or moved in beside them changes the count.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(m_outside.path()), {}), 2);
    // RenameInto has this file as its source, so a rename that went through would take it away.
    EXPECT_TRUE(stdfs::exists(m_root / "inside.txt"));
  }

  TempDir m_root{"beneath-root"};
  TempDir m_outside{"beneath-outside"};
};

// "NandFlash/sub/new" reaches the outside folder only through the link.
TEST_P(BeneathRoot, ALinkedFolderOnTheWayIsRefused) {
  // Here sub really exists and new does not, so a create or mkdir that followed the link would
  // succeed rather than fail for some other reason.
  const std::string through = (m_root / "NandFlash/sub/new").string();
  EXPECT_EQ(GetParam().call(fs::BeneathRootCalls(), through, (m_root / "inside.txt").string()), -ELOOP);
  ExpectOutsideUntouched();
}

// The same outside folder named plainly, not under the root.
TEST_P(BeneathRoot, APathNotUnderTheRootIsRefused) {
  const std::string plain = (m_outside / "sub/new").string();
  EXPECT_EQ(GetParam().call(fs::BeneathRootCalls(), plain, (m_root / "inside.txt").string()), -EXDEV);
  ExpectOutsideUntouched();
}

// Paths that only look as if they were under the root: a ".." on the way, and a sibling whose
// name begins with the root's.
TEST_P(BeneathRoot, APathThatOnlyLooksUnderTheRootIsRefused) {
  // Both strings begin with the root's text. With root /tmp/a the second is
  // /tmp/a-sibling/sub/new, which a bare prefix comparison would accept; the match has to end at a
  // slash. The first does have that slash, and leaves through the ".." after it.
  for (const std::string& escape : {m_root.str() + "/../" + m_outside.path().filename().string() + "/sub/new",
                                    m_root.str() + "-sibling/sub/new"}) {
    SCOPED_TRACE(escape);
    EXPECT_EQ(GetParam().call(fs::BeneathRootCalls(), escape, (m_root / "inside.txt").string()), -EXDEV);
  }
  ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Calls, BeneathRoot, ::testing::ValuesIn(kCalls),
                         [](const auto& p) { return std::string(p.param.name); });

// The permitted side of the same calls: real folders under the root work, and a link in the last
// place is handled as a link, not as what it points to.
TEST(BeneathRootPlain, RealFoldersWorkAndTheLastNameIsNotFollowed) {
  TempDir root{"beneath-root"};
  TempDir outside{"beneath-outside"};
  fs::SetDeviceRoot(root.str());
  fs::ISysCalls& s = fs::BeneathRootCalls();
  const std::string folder = (root / "NandFlash").string();
  ASSERT_EQ(s.Mkdir(folder), 0);
  ASSERT_EQ(s.SyncFolder(root.str()), 0);
  ASSERT_EQ(s.SyncFolder(folder), 0);
  // The target does not exist, so its appearance later would show that some call had followed the
  // link.
  stdfs::create_symlink(outside / "target", root / "NandFlash/link");
  fs::NodeKind kind{};
  ASSERT_EQ(s.Lstat(folder + "/link", kind), 0);
  EXPECT_EQ(kind, fs::NodeKind::Link);
  // Without O_EXCL, an open that followed the dangling link would create the target outside the
  // root; O_NOFOLLOW turns that into ELOOP.
  EXPECT_EQ(s.Open(folder + "/link", O_WRONLY | O_CREAT | O_NOFOLLOW, 0644), -ELOOP);
  int fd = s.Open(folder + "/new", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(s.Close(fd), 0);
  // Rename replaces the link itself, so the name becomes a regular file and the target still does
  // not exist.
  ASSERT_EQ(s.Rename(folder + "/new", folder + "/link"), 0);
  EXPECT_FALSE(stdfs::exists(outside / "target"));
  EXPECT_TRUE(stdfs::is_regular_file(root / "NandFlash/link"));
  fs::SetDeviceRoot(".");
}

}  // namespace
