/*
 * Runs CSettingsFile on real files below a host folder that acts as the device root. Constructing
 * a store is the load: it reads the primary and the backup, picks one, sets damaged copies aside
 * and repairs the other name. Tests therefore plant their files first, construct the store, then
 * look at its record, its answers and what is left on disk. Later steps change options, save, and
 * read both copies back. DebugLines has to exist before the step whose messages a test wants to
 * see.
 */
#include "settings/settings_file.h"

#include "tests/settings/disk_fixture.h"
#include "platform/fs/durable_file.h"
#include "settings/option_index.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace settings_test {
namespace {

// Byte 40 is 1 in the files so that clearing it on load shows.
const SettingsRecord kGood = MakeRecord(1, {{40, 1}, {7, 0}});
// Byte 84 is the last option byte, right before the checksum at 85.
const SettingsRecord kOther = MakeRecord(0, {{40, 1}, {3, 1}, {84, 1}});
// Two damaged records with different contents are needed, because a load treats damaged copies
// that match differently from damaged copies that differ.
const SettingsRecord kBad = Damaged(MakeRecord(1, {{5, 0}}));
const SettingsRecord kBad2 = Damaged(MakeRecord(0, {{9, 1}}));

// What memory holds when no copy could be read: ones in every byte, the checksum byte included,
// then the change that a load makes.
SettingsRecord AllOnesLoaded() {
  SettingsRecord r{};
  r.fill(1);
  return AsLoaded(r);
}

// The answer a loaded store should give for a byte. A store that failed to load answers unknown
// whatever the byte is.
UINT StateOf(BYTE b) { return b == 1 ? OPTION_ON : b == 0 ? OPTION_OFF : OPTION_UNKNOWN; }

// The copy whose bytes end up in the record. This is separate from the result: a lone damaged
// primary still fills the record although the load fails.
enum class From { Nothing, Primary, Backup };

struct LoadCase {
  const char* name;
  std::optional<SettingsRecord> primary;
  std::optional<SettingsRecord> backup;
  From record;
  // The file operations expected from the load, in order. Empty means that it changed neither
  // copy.
  std::vector<std::string> actions;
  // What is at each name after the load; nullopt means that no file is left there.
  std::optional<SettingsRecord> primaryAfter;
  std::optional<SettingsRecord> backupAfter;
  // What a load set aside; empty: the older one planted there stays.
  std::optional<SettingsRecord> primaryAside;
  std::optional<SettingsRecord> backupAside;
  // The expected IsLoaded().
  BOOL result;
  friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

// A valid copy is written over a missing or different one, and a copy that would be overwritten is
// first moved aside, so its bytes are kept. That is why each move comes before the copy. Two
// damaged copies that match are accepted and left alone, with TRUE. Two that differ are both moved
// aside, and the load fails with the backup's bytes in the record.
const LoadCase kLoadCases[] = {
    {"NeitherRead", std::nullopt, std::nullopt, From::Nothing, {}, std::nullopt, std::nullopt, {}, {}, FALSE},
    {"OnlyBackupValid", std::nullopt, kGood, From::Backup, {"copy bak over ini"}, kGood, kGood, {}, {}, TRUE},
    {"OnlyBackupDamaged", std::nullopt, kBad, From::Backup, {"move bak to bak.damaged"}, std::nullopt, std::nullopt,
     {}, kBad, FALSE},
    {"OnlyPrimaryValid", kGood, std::nullopt, From::Primary, {"copy ini over bak"}, kGood, kGood, {}, {}, TRUE},
    {"OnlyPrimaryDamaged", kBad, std::nullopt, From::Primary, {"move ini to ini.damaged"}, std::nullopt,
     std::nullopt, kBad, {}, FALSE},
    {"IdenticalDamaged", kBad, kBad, From::Primary, {}, kBad, kBad, {}, {}, TRUE},
    {"DifferBothValidPrimaryWins", kGood, kOther, From::Primary, {"move bak to bak.damaged", "copy ini over bak"},
     kGood, kGood, {}, kOther, TRUE},
    {"DifferPrimaryValidBackupDamaged", kGood, kBad, From::Primary, {"move bak to bak.damaged", "copy ini over bak"},
     kGood, kGood, {}, kBad, TRUE},
    {"DifferOnlyBackupValid", kBad, kGood, From::Backup, {"move ini to ini.damaged", "copy bak over ini"}, kGood,
     kGood, kBad, {}, TRUE},
    {"DifferNeitherValid", kBad, kBad2, From::Backup, {"move ini to ini.damaged", "move bak to bak.damaged"},
     std::nullopt, std::nullopt, kBad, kBad2, FALSE},
};

// A valid record left aside by an earlier start: a loader that read it, or a
// move that did not replace it, shows.
const SettingsRecord kEarlierAside = MakeRecord(0, {{40, 1}, {11, 1}});

class LoadTable : public DiskRoot, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTable, RecordFileActionsAndResult) {
  const LoadCase& c = GetParam();
  if (c.primary) Put(IniHost(), ToBytes(*c.primary));
  if (c.backup) Put(BakHost(), ToBytes(*c.backup));
  // Both names for set-aside copies are filled in every case, so a case without a move can show
  // that the older file is untouched.
  Put(IniAsideHost(), ToBytes(kEarlierAside));
  Put(BakAsideHost(), ToBytes(kEarlierAside));

  fs::DeviceFileOps disk(fs::SystemCalls());
  // The recorder notes each action and passes it on to the real disk, so both the list and the
  // resulting files can be checked.
  RecordingFileOps files(disk);
  CSettingsFile store(files);

  const SettingsRecord expected = c.record == From::Nothing ? AllOnesLoaded()
                                  : c.record == From::Primary ? AsLoaded(*c.primary)
                                                              : AsLoaded(*c.backup);
  EXPECT_EQ(store.Record(), expected);
  EXPECT_EQ(store.IsLoaded(), c.result);
  EXPECT_EQ(files.actions, c.actions);
  EXPECT_EQ(Get(IniHost()), c.primaryAfter ? std::optional(ToBytes(*c.primaryAfter)) : std::nullopt);
  EXPECT_EQ(Get(BakHost()), c.backupAfter ? std::optional(ToBytes(*c.backupAfter)) : std::nullopt);
  // A case that sets nothing aside falls back to the planted record, so this also fails if the
  // older file was changed for no reason.
  EXPECT_EQ(Get(IniAsideHost()), ToBytes(c.primaryAside.value_or(kEarlierAside)));
  EXPECT_EQ(Get(BakAsideHost()), ToBytes(c.backupAside.value_or(kEarlierAside)));
  for (UINT i = 0; i < OPTION_COUNT; ++i) {
    // After a failed load every option is unknown, even where the record holds a plain 0 or 1.
    ASSERT_EQ(store.GetOption(i), c.result ? StateOf(expected[i]) : OPTION_UNKNOWN) << "index " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AllRows, LoadTable, ::testing::ValuesIn(kLoadCases),
                         [](const auto& p) { return std::string(p.param.name); });

using Store = DiskRoot;

TEST_F(Store, FirstStartOnEmptyDeviceCreatesFolderAndSavesChecksum84) {
  // Removes the folder, so that it can only be there afterwards if the constructor made it.
  std::filesystem::remove(Host("NandFlash/VAQFuns"));
  CSettingsFile store;
  EXPECT_TRUE(std::filesystem::is_directory(Host("NandFlash/VAQFuns")));
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_EQ(store.Record(), AllOnesLoaded());
  // Covers the first and last option, the cleared byte 40, the checksum byte and two indices past
  // the record.
  for (UINT i : {0u, 40u, 84u, 85u, 200u, 0xFFFFFFFFu}) EXPECT_EQ(store.GetOption(i), OPTION_UNKNOWN) << i;

  ASSERT_TRUE(store.Save());
  const auto written = Get(IniHost());
  ASSERT_TRUE(written.has_value());
  ASSERT_EQ(written->size(), SETTINGS_RECORD_SIZE);
  // The sum runs over bytes 0 to 84. All 85 are 1 except byte 40, which the load cleared, so it
  // comes to 84.
  EXPECT_EQ((*written)[85], 84);
  EXPECT_EQ((*written)[40], 0);
  EXPECT_EQ(Get(BakHost()), written);
  // Saving does not make a store that failed to load answer.
  EXPECT_EQ(store.GetOption(0), OPTION_UNKNOWN);
}

TEST_F(Store, PrefersVaqFlashWhenItExists) {
  std::filesystem::create_directories(Host("VAQFlash"));
  CSettingsFile store;
  EXPECT_EQ(store.FilePath(), u"\\VAQFlash\\VAQFuns\\Settings.ini");
  EXPECT_EQ(store.BakFilePath(), u"\\VAQFlash\\VAQFuns\\Settings.ini.bak");
  EXPECT_TRUE(std::filesystem::is_directory(Host("VAQFlash/VAQFuns")));
  ASSERT_TRUE(store.Save());
  EXPECT_TRUE(Get(Host("VAQFlash/VAQFuns/Settings.ini")).has_value());
  // The other folder must stay unused: once \VAQFlash is chosen, nothing is written below
  // \NandFlash.
  EXPECT_FALSE(Get(IniHost()).has_value());
}

struct LocationCase {
  const char* name;
  std::function<void(const std::string& vaqFlash)> plant;  // puts something at \VAQFlash, or nothing
  const char16_t* folder;
};

// Anything at \VAQFlash counts, as the unit's file system would report it, but
// a link: that would lead out of the device root, so it counts as nothing.
const LocationCase kLocationCases[] = {
    {"NoVaqFlash", [](const std::string&) {}, u"\\NandFlash\\VAQFuns"},
    {"VaqFlashFolder", [](const std::string& p) { std::filesystem::create_directory(p); }, u"\\VAQFlash\\VAQFuns"},
    {"VaqFlashFile", [](const std::string& p) { test_support::WriteHostFile(p, {}); }, u"\\VAQFlash\\VAQFuns"},
    {"VaqFlashDanglingLink", [](const std::string& p) { std::filesystem::create_symlink(p + ".gone", p); },
     u"\\NandFlash\\VAQFuns"},
    {"VaqFlashLinkToAFolder",
     [](const std::string& p) {
       // The link's target is a real folder, so a check that followed links would choose \VAQFlash
       // here.
       std::filesystem::create_directory(p + ".real");
       std::filesystem::create_symlink(p + ".real", p);
     },
     u"\\NandFlash\\VAQFuns"},
};

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class Location : public DiskRoot, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(Location, FolderAndBothNamesFollowFromVaqFlash) {
  GetParam().plant(Host("VAQFlash"));
  // Only the lookup runs here, without a store, so no settings are loaded or saved.
  const SettingsLocation where = LocateSettings(fs::DefaultFileOps());
  const CString folder = GetParam().folder;
  EXPECT_EQ(where.folder, folder);
  EXPECT_EQ(where.file, folder + u"\\Settings.ini");
  EXPECT_EQ(where.bakFile, folder + u"\\Settings.ini.bak");
}

INSTANTIATE_TEST_SUITE_P(Devices, Location, ::testing::ValuesIn(kLocationCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Store, ChecksumOfAllOnesIs85) {
  std::filesystem::create_directories(Host("NandFlash/VAQFuns"));
  CSettingsFile store;
  // The load leaves byte 40 at 0 even when there are no files. Setting it back to 1 makes all 85
  // summed bytes 1.
  store.SetOption(40, 1);
  EXPECT_EQ(store.CalcChecksum(), 85);
}

struct ShortCase {
  const char* name;
  // The file's exact bytes. In the SumsToZero case 1 + 255 is 256, whose low byte is 0 and so
  // equals the zero that padding would put at byte 85.
  Bytes content;
};

// Each would pass the checksum if read as zero-padded: byte 85 is then 0.
const ShortCase kShortCases[] = {
    {"Empty", {}},
    {"SumsToZero", {1, 255}},
    {"EightyFiveZeros", Bytes(85, 0)},
};

// What lies beside the short primary.
enum class Beside { NoBackup, GoodBackup, SameShortBackup };

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Beside b, std::ostream* os) { *os << static_cast<int>(b); }

std::string ShortCaseName(const ::testing::TestParamInfo<std::tuple<ShortCase, Beside>>& info) {
  // Indexed by the enum's value, so the names must stay in the order of Beside.
  static const char* const kBeside[] = {"NoBackup", "GoodBackup", "SameShortBackup"};
  return std::string(std::get<0>(info.param).name) + "_" + kBeside[static_cast<int>(std::get<1>(info.param))];
}

class ShortPrimary : public DiskRoot, public ::testing::WithParamInterface<std::tuple<ShortCase, Beside>> {};

// Length is judged apart from the checksum. Two matching short copies are not accepted the way two
// matching damaged copies of full length are: both are set aside and the load fails.
TEST_P(ShortPrimary, IsATornWriteAndIsKeptAside) {
  const auto& [shortCopy, beside] = GetParam();
  Put(IniHost(), shortCopy.content);
  if (beside == Beside::GoodBackup) Put(BakHost(), ToBytes(kGood));
  if (beside == Beside::SameShortBackup) Put(BakHost(), shortCopy.content);

  CSettingsFile store;
  // The short primary is set aside in every combination, whether or not a backup can replace it.
  EXPECT_EQ(Get(IniAsideHost()), shortCopy.content);
  if (beside == Beside::GoodBackup) {
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_EQ(store.Record(), AsLoaded(kGood));
    EXPECT_EQ(Get(IniHost()), ToBytes(kGood));
    EXPECT_EQ(Get(BakHost()), ToBytes(kGood));
    // The good backup was only read and copied from, so nothing of it was set aside.
    EXPECT_FALSE(Get(BakAsideHost()).has_value());
  } else {
    EXPECT_FALSE(store.IsLoaded());
    EXPECT_EQ(store.GetOption(0), OPTION_UNKNOWN);
    EXPECT_FALSE(Get(IniHost()).has_value());
    EXPECT_FALSE(Get(BakHost()).has_value());
    EXPECT_EQ(Get(BakAsideHost()),
              beside == Beside::SameShortBackup ? std::optional(shortCopy.content) : std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortPrimary,
                         ::testing::Combine(::testing::ValuesIn(kShortCases),
                                            ::testing::Values(Beside::NoBackup, Beside::GoodBackup,
                                                              Beside::SameShortBackup)),
                         ShortCaseName);

// A copy longer than a record, however valid its first 86 bytes, is damaged
// like a short one: set aside whole by a rename, never copied over the other.
struct LongCase {
  const char* name;
  bool longPrimary, longBackup;  // otherwise that copy is kGood, or missing when both are false for it
  // Without this the backup is not planted at all, and longBackup has no effect.
  bool backupThere;
  bool loaded;
  friend void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }
};

const LongCase kLongCases[] = {
    {"PrimaryAlone", true, false, false, false},
    {"PrimaryWithGoodBackup", true, false, true, true},
    {"BackupWithGoodPrimary", false, true, true, true},
    {"BothTheSame", true, true, true, false},
};

class LongCopy : public Store, public ::testing::WithParamInterface<LongCase> {};

TEST_P(LongCopy, IsSetAsideWholeAndNeverCopied) {
  const LongCase& c = GetParam();
  // Filled in place: growing an 86-byte vector here trips GCC 12's bounds
  // check at -O3 with a false report inside vector::resize.
  Bytes content(200, 0xEE);
  // The first 86 bytes are a valid record and the other 114 are filler, so a reader that stopped
  // after 86 bytes would accept the file.
  std::copy(kGood.begin(), kGood.end(), content.begin());
  // A primary is planted in every case, long or good; only the backup can be missing.
  Put(IniHost(), c.longPrimary ? content : ToBytes(kGood));
  if (c.backupThere) Put(BakHost(), c.longBackup ? content : ToBytes(kGood));
  CSettingsFile store;
  EXPECT_EQ(store.IsLoaded(), c.loaded);
  EXPECT_EQ(Get(IniAsideHost()), c.longPrimary ? std::optional(content) : std::nullopt);
  EXPECT_EQ(Get(BakAsideHost()), c.longBackup ? std::optional(content) : std::nullopt);
  // What stays is one record or nothing: no repair carried the long file over.
  const std::optional<Bytes> whole = c.loaded ? std::optional(ToBytes(kGood)) : std::nullopt;
  // Both names must end up alike: two good records after a repair, or no file at either name when
  // no good copy was there.
  EXPECT_EQ(Get(IniHost()), whole);
  EXPECT_EQ(Get(BakHost()), whole);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongCopy, ::testing::ValuesIn(kLongCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Store, Byte40ReadsZeroAfterLoadAndIsSavedAsZero) {
  ASSERT_TRUE(test_support::WriteSettingsCopies(m_root.path(), kGood));
  CSettingsFile store;
  // Both files hold 1 in byte 40, so an answer of off comes from the load and not from the disk.
  EXPECT_EQ(store.GetOption(OPT_BYTE40), OPTION_OFF);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ((*Get(IniHost()))[40], 0);
}

TEST_F(Store, ValuesOtherThanZeroOrOneAreUnknownAndSavedUnchanged) {
  const SettingsRecord odd = MakeRecord(1, {{10, 2}, {11, 255}});
  ASSERT_TRUE(test_support::WriteSettingsCopies(m_root.path(), odd));
  CSettingsFile store;
  EXPECT_EQ(store.GetOption(10), OPTION_UNKNOWN);
  EXPECT_EQ(store.GetOption(11), OPTION_UNKNOWN);
  ASSERT_TRUE(store.Save());
  // Reading an odd value as unknown does not change it: the record keeps the byte itself, and Save
  // writes that.
  const auto saved = *Get(IniHost());
  EXPECT_EQ(saved[10], 2);
  EXPECT_EQ(saved[11], 255);
}

TEST_F(Store, SetOptionKeepsLowByteAndIgnoresIndicesFrom85) {
  ASSERT_TRUE(test_support::WriteSettingsCopies(m_root.path(), kGood));
  CSettingsFile store;
  const SettingsRecord before = store.Record();
  // Index 85 is the checksum byte. It lies inside the record but is not an option, so it must not
  // be settable.
  store.SetOption(85, 0x42);
  store.SetOption(86, 0);
  store.SetOption(0xFFFFFFFFu, 0);  // -1 when read as signed
  EXPECT_EQ(store.Record(), before);
  // 0x100 has a low byte of 0. Byte 3 was 1 in the file, so the change to off shows.
  store.SetOption(3, 0x100);
  EXPECT_EQ(store.GetOption(3), OPTION_OFF);
  EXPECT_EQ(store.GetOption(85), OPTION_UNKNOWN);
  EXPECT_EQ(store.GetOption(0x80000000u), OPTION_UNKNOWN);
}

// Odd things at the primary's path: each counts as an unreadable copy, the
// backup restores it by replacing the node itself, and nothing outside the
// folder is written.
enum class Node { Folder, Symlink, DanglingSymlink, Fifo };
void PrintTo(Node n, std::ostream* os) {
  // Indexed by the enum's value, so the order must match Node. The names also become the test
  // names.
  static constexpr const char* kNames[] = {"Folder", "Symlink", "DanglingSymlink", "Fifo"};
  *os << kNames[static_cast<int>(n)];
}

class OddPrimary : public DiskRoot, public ::testing::WithParamInterface<Node> {};

TEST_P(OddPrimary, CountsAsUnreadAndIsNeverWrittenThrough) {
  const std::string outside = Host("outside.bin");
  // The file outside is itself a valid record, so a loader that followed the link would load
  // kOther instead of kGood.
  const Bytes outsideBytes = ToBytes(kOther);
  Put(outside, outsideBytes);
  switch (GetParam()) {
    case Node::Folder:
      std::filesystem::create_directory(IniHost());
      break;
    case Node::Symlink:
      std::filesystem::create_symlink(outside, IniHost());
      break;
    case Node::DanglingSymlink:
      // The target does not exist. A write that went through the link would create it, which the
      // check for "missing" below would catch.
      std::filesystem::create_symlink(Host("missing"), IniHost());
      break;
    case Node::Fifo:
      // Opening a FIFO for reading normally waits for a writer, so a loader that opened it like a
      // plain file would hang here.
      ASSERT_EQ(::mkfifo(IniHost().c_str(), 0644), 0);
      break;
  }
  Put(BakHost(), ToBytes(kGood));

  CSettingsFile store;
  EXPECT_TRUE(store.IsLoaded());
  EXPECT_EQ(store.Record(), AsLoaded(kGood));
  EXPECT_EQ(Get(outside), outsideBytes);
  EXPECT_FALSE(std::filesystem::exists(Host("missing")));

  store.SetOption(0, 0);
  // Created after the load, so only what Save reports is collected.
  DebugLines debug;
  const BOOL saved = store.Save();
  if (GetParam() == Node::Folder) {
    // A folder is never removed, so the primary cannot be written, and the
    // debug channel says so once, with the system's reason.
    EXPECT_FALSE(saved);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{
                                 "Settings: save failed: rename \\NandFlash\\VAQFuns\\Settings.ini: Is a directory\n"});
    EXPECT_TRUE(std::filesystem::is_directory(IniHost()));
    // The backup still holds the old record: when the primary cannot be replaced, the save ends
    // without touching the other copy.
    EXPECT_EQ(Get(BakHost()), ToBytes(kGood));
  } else {
    EXPECT_TRUE(saved);
    EXPECT_TRUE(debug.Lines().empty());
    EXPECT_EQ((*Get(IniHost()))[0], 0);
    // The odd node is gone, and both names now hold the same newly saved record.
    EXPECT_EQ(Get(BakHost()), Get(IniHost()));
  }
  EXPECT_EQ(Get(outside), outsideBytes);
  // The temporary file must be gone in the failing folder case as well as after a good save.
  EXPECT_FALSE(std::filesystem::exists(fs::TempPathFor(IniHost())));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddPrimary,
                         ::testing::Values(Node::Folder, Node::Symlink, Node::DanglingSymlink, Node::Fifo),
                         [](const auto& p) { return ::testing::PrintToString(p.param); });

// A backup that cannot be written leaves the verdict to the durable primary,
// but not silently: one debug line with the call and the system's reason. The
// load before it, which could not restore the backup either, says so too.
TEST_F(Store, BackupBlockedByAFolderSavesAndSaysWhyOnce) {
  Put(IniHost(), ToBytes(kGood));
  // The folder at the backup's name has something in it, so the last check can tell that it was
  // left whole.
  std::filesystem::create_directories(BakHost() + "/in-the-way");
  const std::string why = "rename \\NandFlash\\VAQFuns\\Settings.ini.bak: Is a directory\n";
  // Set up before the store, because the load's own message is part of what is checked.
  DebugLines debug;
  CSettingsFile store;
  EXPECT_TRUE(store.IsLoaded());
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Settings: repair failed: " + why});
  store.SetOption(0, 0);
  // The primary was written, and that alone decides the result.
  EXPECT_TRUE(store.Save());
  // The lines add up over the whole test, so the load's message comes first and the save adds
  // exactly one.
  EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"Settings: repair failed: " + why,
                                                     "Settings: backup not written: " + why}));
  EXPECT_EQ((*Get(IniHost()))[0], 0);
  EXPECT_TRUE(std::filesystem::is_directory(BakHost() + "/in-the-way"));
}

// With a folder at each name there is no readable copy, so the load fails as on an empty device,
// and neither folder may be moved aside or removed.
TEST_F(Store, FolderAtBothPathsIsNeitherReadNorDeleted) {
  std::filesystem::create_directory(IniHost());
  std::filesystem::create_directory(BakHost());
  CSettingsFile store;
  EXPECT_FALSE(store.IsLoaded());
  EXPECT_TRUE(std::filesystem::is_directory(IniHost()));
  EXPECT_TRUE(std::filesystem::is_directory(BakHost()));
}

}  // namespace
}  // namespace settings_test
