// The host loader's checks on a library file and its folder, made at test time
// by copying the built stand-in into a scratch folder and spoiling one thing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "platform/dll/dll.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Stands for some user other than the one running the test; the number also appears in the
// expected refusal text.
constexpr uid_t kStranger = 54321;

struct Scene {
  fs::path folder;   // the library folder, holding a copy of the stand-in as libAreaCode.so
  fs::path outside;  // another folder, also holding a copy
  fs::path Lib() const { return folder / "libAreaCode.so"; }
};

// One way of spoiling a good setup. The spoil function runs after both folders hold their copy and
// before the library is loaded.
struct RefusalCase {
  const char* name;
  std::function<void(const Scene&)> spoil;
  bool loads;
  std::string reason;  // what the one debug line says after "AreaCode.dll: refused: <path> "
  bool needsRoot = false;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// A failed ASSERT here returns only from this helper: it fails the test, but the calling function
// carries on.
void Chmod(const fs::path& p, mode_t mode) { ASSERT_EQ(chmod(p.c_str(), mode), 0) << p; }
// lchown acts on a link itself rather than its target, and a group of -1 leaves the group as it
// is.
void Chown(const fs::path& p, uid_t uid) { ASSERT_EQ(lchown(p.c_str(), uid, static_cast<gid_t>(-1)), 0) << p; }
// The old entry goes first, because create_symlink fails if the name is already taken.
void Relink(const fs::path& link, const fs::path& to) {
  fs::remove(link);
  fs::create_symlink(to, link);
}

// Each entry spoils one thing, and plain_copy spoils nothing, which shows that the untouched setup
// loads. The sticky bit does not excuse a world-writable folder: it stops users from removing each
// other's files, but not from adding new ones.
const RefusalCase kCases[] = {
    {"plain_copy", [](const Scene&) {}, true, ""},
    {"file_world_writable", [](const Scene& s) { Chmod(s.Lib(), 0757); }, false, "is writable by others"},
    {"file_group_writable", [](const Scene& s) { Chmod(s.Lib(), 0775); }, false, "is writable by its group"},
    {"folder_world_writable", [](const Scene& s) { Chmod(s.folder, 0777); }, false, "is writable by others"},
    {"folder_group_writable", [](const Scene& s) { Chmod(s.folder, 0770); }, false, "is writable by its group"},
    {"folder_sticky_world_writable", [](const Scene& s) { Chmod(s.folder, 01777); }, false,
     "is writable by others"},
    {"file_of_another_user", [](const Scene& s) { Chown(s.Lib(), kStranger); }, false,
     "is owned by user " + std::to_string(kStranger), true},
    {"folder_of_another_user", [](const Scene& s) { Chown(s.folder, kStranger); }, false,
     "is owned by user " + std::to_string(kStranger), true},
    {"link_inside_folder",
     [](const Scene& s) {
       fs::rename(s.Lib(), s.folder / "libAreaCode.so.1");
       // A relative target is resolved from the link's own folder, so this link stays inside.
       fs::create_symlink("libAreaCode.so.1", s.Lib());
     },
     true, ""},
    {"link_outside_folder", [](const Scene& s) { Relink(s.Lib(), s.outside / "libAreaCode.so"); }, false,
     "is a link leading outside its folder"},
    {"link_outside_through_a_link_inside",
     [](const Scene& s) {
       // The chain is libAreaCode.so to hop.so to the outside copy. Its first step stays inside
       // the folder, so checking only that step would let it through.
       fs::create_symlink(s.outside / "libAreaCode.so", s.folder / "hop.so");
       Relink(s.Lib(), "hop.so");
     },
     false, "is a link leading outside its folder"},
    {"link_inside_to_a_world_writable_file",
     [](const Scene& s) {
       fs::rename(s.Lib(), s.folder / "libAreaCode.so.1");
       // The mode that counts is that of the file at the end of the link, not that of the link.
       Chmod(s.folder / "libAreaCode.so.1", 0777);
       fs::create_symlink("libAreaCode.so.1", s.Lib());
     },
     false, "is writable by others"},
    {"fifo_at_the_name",
     [](const Scene& s) {
       fs::remove(s.Lib());
       // An ordinary open for reading waits on a FIFO until a writer appears, so a loader that
       // opened it that way would hang here instead of refusing.
       ASSERT_EQ(mkfifo(s.Lib().c_str(), 0644), 0);
     },
     false, "is not a regular file"},
};

class Refusal : public testing::TestWithParam<RefusalCase> {
 protected:
  void SetUp() override {
    m_savedFolder = dll::LibraryFolder();
    dbg::SetSink([this](const std::u16string& s) { m_debug.push_back(utf::ToUtf8(s)); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it must be gone before the fixture is.
    dbg::SetSink({});
    dll::SetLibraryFolder(m_savedFolder);
  }
  std::string m_savedFolder;
  std::vector<std::string> m_debug;
};

TEST_P(Refusal, OnlyFilesNobodyElseCouldHaveChangedAreLoaded) {
  const RefusalCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  TempDir folder("dll-refusal"), outside("dll-outside");
  Scene scene{folder.path(), outside.path()};
  for (const fs::path& dir : {scene.folder, scene.outside}) {
    // Modes are set outright, since the umask or the mode of the built file could otherwise leave
    // a group write bit that causes a refusal of its own.
    Chmod(dir, 0755);
    fs::copy_file(fs::path(AREACODE_DIR) / "libAreaCode.so", dir / "libAreaCode.so");
    Chmod(dir / "libAreaCode.so", 0755);
  }
  c.spoil(scene);
  dll::SetLibraryFolder(scene.folder.string());

  HMODULE h = LoadLibraryW(u"AreaCode.dll");
  EXPECT_EQ(h != 0, c.loads);
  if (h) {
    EXPECT_NE(GetProcAddressW(h, u"SetAreaCode"), nullptr);
    FreeLibrary(h);
  }
  if (c.loads) {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(m_debug.empty()) << m_debug.front();
  } else {
    ASSERT_EQ(m_debug.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a "begins with" check.
    // The reason is searched for separately, because the path between the two differs from case to
    // case.
    EXPECT_EQ(m_debug[0].rfind("AreaCode.dll: refused: " + scene.folder.string(), 0), 0u) << m_debug[0];
    EXPECT_NE(m_debug[0].find(" " + c.reason), std::string::npos) << m_debug[0];
    EXPECT_EQ(m_debug[0].back(), '\n');
  }
  // Leave the scratch folders removable.
  Chmod(scene.folder, 0755);
}

INSTANTIATE_TEST_SUITE_P(Checks, Refusal, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A missing file stays a plain "not found", with no refusal line.
TEST_F(Refusal, MissingFileIsNotARefusal) {
  // TEST_F runs this once, without a parameter, so GetParam must not be used here.
  TempDir empty("dll-empty");
  dll::SetLibraryFolder(empty.str());
  EXPECT_EQ(LoadLibraryW(u"AreaCode.dll"), 0u);
  EXPECT_TRUE(m_debug.empty());
}

}  // namespace
