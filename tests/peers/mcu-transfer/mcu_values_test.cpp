/*
 * Tests a small store of numbered items kept as lines of text in a file, and the parser for the
 * program's command-line options. The fixture sets a temporary folder as the device root, so
 * kValuesDevicePath leads to m_path inside it. File tests put text at m_path, load it into a fresh
 * McuValues and compare the items with what should have been believed. In the other direction Set
 * changes a value in memory only, and Save brings it to the disk.
 */
#include "peers/mcu-transfer/mcu_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mcu/mcu_protocol.h"
#include "peers/mcu-transfer/options.h"
#include "platform/fs/device_path.h"

namespace mcu {
namespace {

// Gives each test an empty device root. The process id keeps test programs running side by side
// apart, while tests within one process reuse the same folder name, so it is cleared before and
// after each of them.
class McuValuesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = ::testing::TempDir() + "mcu-values-" + std::to_string(getpid());
    std::filesystem::remove_all(m_dir);
    m_path = m_dir + "/NandFlash/McuTransfer/values.txt";
    // Only the root is made here. The folders below it stay absent unless a test calls Write, so
    // the first save in the missing-file test has to create them too.
    std::filesystem::create_directories(m_dir);
    fs::SetDeviceRoot(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  void Write(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a Load
    // that follows sees the whole text.
    std::ofstream(m_path) << text;
  }
  // The array index is the item number. In the expected lists slot 0 is the tuner, 3 is am_sens, 4
  // is rear and 5 is control_vol.
  std::array<LPARAM, kItemCount> All(const McuValues& v) {
    std::array<LPARAM, kItemCount> out{};
    for (UINT i = 0; i < kItemCount; ++i) v.Get(i, &out[i]);
    return out;
  }
  std::string m_dir, m_path;
};

TEST_F(McuValuesFile, MissingFileGivesTheInitialValuesAndASaveCreatesIt) {
  McuValues v(kValuesDevicePath);
  v.Load();
  EXPECT_EQ(All(v), (std::array<LPARAM, kItemCount>{0, 0, 10, 10, 0, 1}));
  ASSERT_EQ(v.Set(2, -4), SetResult::Stored);
  EXPECT_FALSE(std::filesystem::exists(m_path)) << "a set alone does not touch the disk";
  ASSERT_TRUE(v.Save());
  EXPECT_TRUE(v.Save()) << "nothing unsaved";
  // Storing -4 over -4 succeeds but must not mark anything as unsaved, or the next Save would
  // bring the write count to 2.
  EXPECT_EQ(v.Set(2, -4), SetResult::Stored) << "the same value again";
  EXPECT_TRUE(v.Save());
  EXPECT_EQ(v.Writes(), 1) << "only a change is written";
  // A second object has nothing in memory, so the -4 it reports can only have come from the file.
  McuValues again(kValuesDevicePath);
  again.Load();
  EXPECT_EQ(All(again), (std::array<LPARAM, kItemCount>{0, 0, -4, 10, 0, 1}));
  EXPECT_FALSE(std::filesystem::exists(m_path + ".tmp")) << "no temporary file left behind";
}

TEST_F(McuValuesFile, GarbledLinesLeaveTheirItemAtItsInitialValue) {
  // The lines for tuner and control_vol are good, and rear counts despite its extra blanks. The
  // others fail in different ways: no number, a number far too large, an unknown name, no value at
  // all. A bad line must not stop the reading of those after it.
  Write("tuner 2\nencoder x\nfm_sens 99999999999\nbogus 5\nam_sens\n  rear   1  \ncontrol_vol 0\n");
  McuValues v(kValuesDevicePath);
  v.Load();
  EXPECT_EQ(All(v), (std::array<LPARAM, kItemCount>{2, 0, 10, 10, 1, 0}));
}

// A file a fuzzer or an older stand-in filled is not believed either.
TEST_F(McuValuesFile, OutOfRangeLinesLeaveTheirItemAtItsInitialValue) {
  // Only am_sens 100 is acceptable, being exactly the upper edge, so slot 3 alone changes from 10
  // to 100. fm_sens misses its lower edge of -100 by one.
  Write("tuner 1005591473\nencoder 128\nfm_sens -101\nam_sens 100\nrear 2\ncontrol_vol -1\n");
  McuValues v(kValuesDevicePath);
  v.Load();
  EXPECT_EQ(All(v), (std::array<LPARAM, kItemCount>{0, 0, 10, 100, 0, 1}));
}

// LPARAM is 32 bits: a wider number must be refused, not wrapped into range (2^32 + 1 would be 1).
TEST_F(McuValuesFile, NumbersPast32BitsAreNotWrappedIntoRange) {
  // Cut to 32 bits these would read 1, 1 and 0, each acceptable for its item, so the range check
  // has to see the number before it is narrowed.
  Write("tuner 4294967297\nrear 4294967297\ncontrol_vol -4294967296\n");
  McuValues v(kValuesDevicePath);
  v.Load();
  EXPECT_EQ(All(v), (std::array<LPARAM, kItemCount>{0, 0, 10, 10, 0, 1}));
}

// Each item's rule at and just past its edges; a refused value leaves the item as it was.
TEST_F(McuValuesFile, SetsOutsideAnItemsRangeAreRefused) {
  struct Case {
    UINT item;
    LPARAM value;
    bool accepted;
  };
  // The panel keys follow a bit mask, not an interval: 0x40 lies within 0x4F and passes, while the
  // smaller 0x10 is a bit outside it and is refused. -1 has every bit set and fails as well.
  const Case cases[] = {
      {MCU_ITEM_TUNER, 0, true},
      {MCU_ITEM_TUNER, 3, true},
      {MCU_ITEM_TUNER, 4, false},
      {MCU_ITEM_TUNER, -1, false},
      {MCU_ITEM_TUNER, 1005591473, false},
      {MCU_ITEM_PANEL_KEYS, 0x4F, true},
      {MCU_ITEM_PANEL_KEYS, 0x40, true},
      {MCU_ITEM_PANEL_KEYS, 0x10, false},
      {MCU_ITEM_PANEL_KEYS, 0x20, false},
      {MCU_ITEM_PANEL_KEYS, 0x80, false},
      {MCU_ITEM_PANEL_KEYS, -1, false},
      {MCU_ITEM_FM_SENS, -100, true},
      {MCU_ITEM_FM_SENS, 100, true},
      {MCU_ITEM_FM_SENS, 101, false},
      {MCU_ITEM_FM_SENS, -101, false},
      {MCU_ITEM_AM_SENS, -100, true},
      {MCU_ITEM_AM_SENS, 100, true},
      {MCU_ITEM_AM_SENS, 101, false},
      {MCU_ITEM_AM_SENS, -101, false},
      {MCU_ITEM_REAR, 1, true},
      {MCU_ITEM_REAR, 2, false},
      {MCU_ITEM_REAR, -1, false},
      {MCU_ITEM_CONTROL_VOL, 0, true},
      {MCU_ITEM_CONTROL_VOL, 2, false},
      {MCU_ITEM_CONTROL_VOL, -1, false},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so that an accepted value does not become the starting point
    // of the next one.
    McuValues v(kValuesDevicePath);
    const LPARAM before = kItems[c.item].initial;
    EXPECT_EQ(v.Set(c.item, c.value), c.accepted ? SetResult::Stored : SetResult::OutOfRange)
        << kItems[c.item].name << " " << c.value;
    LPARAM now = 0;
    ASSERT_TRUE(v.Get(c.item, &now));
    EXPECT_EQ(now, c.accepted ? c.value : before) << kItems[c.item].name << " " << c.value;
    // Accepted is not the same as changed: tuner 0 is stored but equals the initial value, so
    // nothing is unsaved, while tuner 3 leaves something to save.
    EXPECT_EQ(v.Unsaved(), c.accepted && c.value != before) << kItems[c.item].name << " " << c.value;
  }
  EXPECT_EQ(AcceptedRange(MCU_ITEM_TUNER), "0 to 3");
  EXPECT_EQ(AcceptedRange(MCU_ITEM_PANEL_KEYS), "bits 0x4f");
}

TEST_F(McuValuesFile, UnknownItemsAreRefused) {
  McuValues v(kValuesDevicePath);
  LPARAM x = 0;
  // The items are numbered 0 to 5, so 6 is the first number past the end. The largest UINT, tried
  // below, would turn into -1 and slip past an upper bound checked in signed arithmetic.
  EXPECT_FALSE(v.Get(6, &x));
  EXPECT_EQ(v.Set(6, 1), SetResult::UnknownItem);
  EXPECT_EQ(v.Set(0xFFFFFFFFu, 1), SetResult::UnknownItem);
  EXPECT_FALSE(v.Unsaved());
}

// A link planted on the way to the values file never carries a read or a write
// out of the device root: a linked folder makes the file missing and unwritable,
// a link at the file's own name is replaced by the first save.
struct PlantedLink {
  const char* at;  // below the root
  bool saves;
};
const PlantedLink kPlantedLinks[] = {
    {"NandFlash", false},
    {"NandFlash/McuTransfer", false},
    {"NandFlash/McuTransfer/values.txt", true},
};

TEST_F(McuValuesFile, LinksInsideTheRootLeadNowhere) {
  for (const PlantedLink& c : kPlantedLinks) {
    SCOPED_TRACE(c.at);
    // Clears the link and any file saved in the round before. remove_all deletes a link itself and
    // does not follow it.
    std::filesystem::remove_all(m_dir);
    // A sibling of the root, not a folder in it, so TearDown does not reach it and each round
    // removes it at its end.
    const std::string outside = m_dir + "-outside";
    std::filesystem::remove_all(outside);
    std::filesystem::create_directories(outside + "/McuTransfer");
    // Both places hold a value of 42, so whichever link is planted, following it would find a
    // readable file and give itself away.
    std::ofstream(outside + "/McuTransfer/values.txt") << "fm_sens 42\n";
    std::ofstream(outside + "/values.txt") << "fm_sens 42\n";
    // Makes only the real folders above the link. The link's own name must stay free, or
    // create_symlink throws.
    std::filesystem::create_directories(std::filesystem::path(m_dir + "/" + c.at).parent_path());
    const std::string target = std::string(c.at) == "NandFlash" ? outside : outside + "/McuTransfer";
    std::filesystem::create_symlink(std::string(c.at).ends_with(".txt") ? outside + "/values.txt" : target,
                                    m_dir + "/" + c.at);

    McuValues v(kValuesDevicePath);
    v.Load();
    LPARAM fm = 0;
    v.Get(MCU_ITEM_FM_SENS, &fm);
    EXPECT_EQ(fm, kItems[MCU_ITEM_FM_SENS].initial) << "read through the link";
    ASSERT_EQ(v.Set(MCU_ITEM_FM_SENS, -7), SetResult::Stored);
    EXPECT_EQ(v.Save(), c.saves);
    if (!c.saves) {
      EXPECT_NE(v.LastFailure().find("symbolic links"), std::string::npos) << v.LastFailure();
    }
    // Nothing outside changed, and nothing new appeared there.
    for (const char* f : {"/McuTransfer/values.txt", "/values.txt"}) {
      std::ifstream in(outside + f);
      std::string line;
      std::getline(in, line);
      EXPECT_EQ(line, "fm_sens 42") << f;
    }
    // The three entries are the McuTransfer folder, the file in it and the file beside it. A
    // temporary file written through a link would be a fourth.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(outside), {}), 3);
    if (c.saves) {
      EXPECT_FALSE(std::filesystem::is_symlink(m_path));
    }
    std::filesystem::remove_all(outside);
  }
}

TEST(McuOptions, ParsesEveryOptionInBothSpellings) {
  // A value may follow its option after "=" or as the next argument, while --wrong-tuner takes
  // none. The count of 11 passed below includes the program name.
  const char* argv[] = {"mcu-transfer", "--root", "/r", "--reply=send", "--wrong-tuner", "--delay-ms=25",
                        "--log", "/l", "--bus-timeout-ms", "900", "--save-delay-ms=0"};
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions(11, argv, &o, &error)) << error;
  EXPECT_EQ(o.root, "/r");
  EXPECT_EQ(o.reply, ReplyMode::Send);
  EXPECT_TRUE(o.wrongTuner);
  EXPECT_EQ(o.delayMs, 25);
  EXPECT_EQ(o.logPath, "/l");
  EXPECT_EQ(o.busTimeoutMs, 900);
  EXPECT_EQ(o.saveDelayMs, 0);

  const char* missing[] = {"mcu-transfer", "--root"};
  EXPECT_FALSE(ParseOptions(2, missing, &o, &error));
  EXPECT_EQ(error, "--root needs a value");
}

}  // namespace
}  // namespace mcu
