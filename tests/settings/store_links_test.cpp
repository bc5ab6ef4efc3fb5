// Links planted inside the device root on the way to the settings: the store
// never reads or writes through them. A linked folder counts as missing, so the
// folder choice may still land inside the root; otherwise the store stays
// unloaded and its saves fail, and the debug channel names the link once.
#include "settings/settings_file.h"

#include "tests/settings/disk_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace settings_test {
namespace {

namespace stdfs = std::filesystem;

const SettingsRecord kOutside = MakeRecord(0, {{3, 1}});

struct LinkCase {
  const char* name;
  std::vector<const char*> folders;  // real folders made inside the root first
  const char* link;                  // below the root; points at the outside folder
  const char* linkDevice;            // how the debug line names it
  bool saves;                        // inside the root, through the folder choice
  const char* savedAt;               // below the root, when it saves
};

const LinkCase kLinkCases[] = {
    {"NandFlash", {}, "NandFlash", "\\NandFlash", false, nullptr},
    {"VaqFuns", {"NandFlash"}, "NandFlash/VAQFuns", "\\NandFlash\\VAQFuns", false, nullptr},
    {"VaqFlash", {"NandFlash"}, "VAQFlash", "\\VAQFlash", true, "NandFlash/VAQFuns/Settings.ini"},
    {"VaqFlashVaqFuns", {"VAQFlash"}, "VAQFlash/VAQFuns", "\\VAQFlash\\VAQFuns", false, nullptr},
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

std::map<std::string, Bytes> Snapshot(const stdfs::path& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    auto bytes = test_support::ReadHostFile(e.path());
    files[stdfs::relative(e.path(), dir).string()] = bytes.value_or(Bytes{});
  }
  return files;
}

class StoreLinks : public DiskRoot, public ::testing::WithParamInterface<LinkCase> {
 protected:
  void SetUp() override {
    DiskRoot::SetUp();
    stdfs::remove_all(m_root / "NandFlash");
    // The outside folder looks like a settings folder, with both copies and a VAQFuns inside.
    for (const stdfs::path& d : {m_outside.path(), m_outside / "VAQFuns"}) {
      stdfs::create_directories(d);
      Put((d / "Settings.ini").string(), ToBytes(kOutside));
      Put((d / "Settings.ini.bak").string(), ToBytes(kOutside));
    }
  }
  TempDir m_outside{"settings-outside"};
};

TEST_P(StoreLinks, NeverReachOutsideTheRoot) {
  const LinkCase& c = GetParam();
  for (const char* f : c.folders) stdfs::create_directories(m_root / f);
  stdfs::create_symlink(m_outside.path(), m_root / c.link);
  const auto before = Snapshot(m_outside.path());

  DebugLines debug;
  CSettingsFile store;
  EXPECT_FALSE(store.IsLoaded()) << "loaded through the link";
  store.SetOption(0, 0);
  EXPECT_EQ(store.Save(), c.saves);

  EXPECT_EQ(Snapshot(m_outside.path()), before);
  EXPECT_TRUE(stdfs::is_symlink(m_root / c.link)) << "the link itself is left alone";
  if (c.saves) {
    const auto saved = Get(Host(c.savedAt));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ((*saved)[0], 0);
  }
  const std::string line = std::string("Files: symlink refused: ") + c.linkDevice + "\n";
  EXPECT_EQ(std::count(debug.Lines().begin(), debug.Lines().end(), line), 1) << ::testing::PrintToString(debug.Lines());
}

INSTANTIATE_TEST_SUITE_P(Planted, StoreLinks, ::testing::ValuesIn(kLinkCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace settings_test
