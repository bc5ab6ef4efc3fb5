// LoadLibraryW against a recording loader: which files are asked for, and
// how handles and references are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dll/dll.h"
#include "platform/dll/loader.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in for the system loader. The addresses of libA, libB and symbol serve only as distinct
// tokens for libraries and an export; nothing reads through them. A path not listed in files fails
// to open.
class RecordingLoader : public dll::ILoader {
 public:
  void* Open(const std::string& path) override {
    opened.push_back(path);
    auto it = files.find(path);
    return it == files.end() ? nullptr : it->second;
  }
  void* Symbol(void* lib, const std::string& name) override {
    return lib == &libA && name == "SetAreaCode" ? &symbol : nullptr;
  }
  void Close(void* lib) override { closed.push_back(lib); }

  int libA = 0, libB = 0, symbol = 0;
  std::map<std::string, void*> files;
  // Holds every path asked for, failed opens included, so an empty list proves that the loader was
  // never reached.
  std::vector<std::string> opened;
  std::vector<void*> closed;
};

class LoaderSeamTest : public testing::Test {
 protected:
  void SetUp() override {
    m_savedFolder = dll::LibraryFolder();
    dll::SetLibraryFolder("/opt/unit/bin");
    m_loader.files["/opt/unit/bin/libAreaCode.so"] = &m_loader.libA;
    m_loader.files["/opt/unit/bin/libOther.so"] = &m_loader.libB;
    dll::SetLoader(&m_loader);
  }
  void TearDown() override {
    // The fake is a member of this fixture, so it is unhooked before the fixture is destroyed.
    dll::SetLoader(nullptr);
    dll::SetLibraryFolder(m_savedFolder);
  }

  RecordingLoader m_loader;
  std::string m_savedFolder;
};

TEST_F(LoaderSeamTest, OpensOnlyTheAbsolutePathInTheLibraryFolder) {
  HMODULE h = LoadLibraryW(u"AreaCode.dll");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(m_loader.opened, std::vector<std::string>{"/opt/unit/bin/libAreaCode.so"});
  EXPECT_EQ(GetProcAddressW(h, u"SetAreaCode"), &m_loader.symbol);
  EXPECT_EQ(GetProcAddressW(h, u"Missing"), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

// Even the full path of the very file that would be loaded is refused: only bare names are
// accepted, and the check comes before any call to the loader.
TEST_F(LoaderSeamTest, RefusedNamesNeverReachTheLoader) {
  for (LPCWSTR name : {u"../bin/AreaCode.dll", u"/opt/unit/bin/AreaCode.dll", u"bin\\AreaCode.dll", u"", u"AreaCode.so"})
    EXPECT_EQ(LoadLibraryW(name), 0u);
  EXPECT_EQ(LoadLibraryW(nullptr), 0u);
  EXPECT_TRUE(m_loader.opened.empty());
}

// Exactly one attempt: no second spelling or folder is tried after the first miss.
TEST_F(LoaderSeamTest, MissingFileGivesZero) {
  EXPECT_EQ(LoadLibraryW(u"Nothing.dll"), 0u);
  EXPECT_EQ(m_loader.opened.size(), 1u);
}

// dlopen searches its own list of places for a name without a slash. With no folder to build an
// absolute path from, the load has to stop before the loader is called.
TEST_F(LoaderSeamTest, NoFolderMeansNoLoadRatherThanASearch) {
  dll::SetLibraryFolder("");
  EXPECT_EQ(LoadLibraryW(u"AreaCode.dll"), 0u);
  EXPECT_TRUE(m_loader.opened.empty());
}

// "lib" is set while the first folder is current and loaded from while the second is. The path
// asked for lies under the first, so the folder was made absolute when it was set.
TEST_F(LoaderSeamTest, RelativeFolderIsFixedWhenSetNotWhenLoading) {
  TempDir first, second;
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(first.path());
  dll::SetLibraryFolder("lib");
  std::filesystem::current_path(second.path());
  LoadLibraryW(u"AreaCode.dll");
  // Restored before the scratch folders go out of scope, so the process is not left standing in
  // one of them.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(m_loader.opened, std::vector<std::string>{(first.path() / "lib" / "libAreaCode.so").string()});
}

// "AreaCode.dll" and "AreaCode" both mean libAreaCode.so, so they share one handle with two
// references. The first FreeLibrary leaves one, the second ends the handle, and a third fails.
// Each load opens the file again, which is why libA appears twice among the closes.
TEST_F(LoaderSeamTest, SameLibraryKeepsItsHandleAndCountsReferences) {
  HMODULE a1 = LoadLibraryW(u"AreaCode.dll");
  HMODULE b = LoadLibraryW(u"Other.dll");
  HMODULE a2 = LoadLibraryW(u"AreaCode");
  ASSERT_NE(a1, 0u);
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, b);

  EXPECT_TRUE(FreeLibrary(a1));
  EXPECT_EQ(GetProcAddressW(a1, u"SetAreaCode"), &m_loader.symbol) << "one reference is left";
  EXPECT_TRUE(FreeLibrary(a1));
  EXPECT_FALSE(FreeLibrary(a1));
  EXPECT_EQ(GetProcAddressW(a1, u"SetAreaCode"), nullptr);
  EXPECT_TRUE(FreeLibrary(b));
  // Every successful open is matched by one close.
  EXPECT_EQ(m_loader.closed, (std::vector<void*>{&m_loader.libA, &m_loader.libA, &m_loader.libB}));
}

TEST_F(LoaderSeamTest, UnknownHandlesAndOddExportNames) {
  EXPECT_FALSE(FreeLibrary(0));
  EXPECT_FALSE(FreeLibrary(12345));
  EXPECT_EQ(GetProcAddressW(12345, u"SetAreaCode"), nullptr);
  HMODULE h = LoadLibraryW(u"AreaCode.dll");
  EXPECT_EQ(GetProcAddressW(h, nullptr), nullptr);
  EXPECT_EQ(GetProcAddressW(h, u""), nullptr);
  // Cutting 0x0165 to its low byte gives 0x65, the letter e, and the name would then match the
  // real export.
  EXPECT_EQ(GetProcAddressW(h, u"SetAreaCod\u0165"), nullptr) << "U+0165 must not shrink to e";
  FreeLibrary(h);
}

}  // namespace
