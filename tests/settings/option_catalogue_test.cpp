/*
 * Checks how the option rules turn record bytes into check box ticks and ticks back into bytes.
 * Tables written out by hand give the expected byte and boxes of each row. The fixture builds a
 * store over an in-memory device, a load fills a Boxes, a save reads that Boxes back into the
 * store, and the result is compared with the tables. StoreWith has to run before Apply, which uses
 * the store it built. The last two tests put a call recorder in the store's place to pin the order
 * of reads, ticks and writes.
 */
#include "settings/option_catalogue.h"

#include "res/control_ids.h"
#include "settings/settings_file.h"
#include "tests/settings/mem_store.h"
#include "tests/support/control_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace settings_test {
namespace {

// The catalogue as the settings file's readers and the dialog's labels define it, written
// out here on its own so that a wrong row in the product's table shows.
struct PairRow {
  const char* name;
  UINT byte;
  UINT onBox;   // ticked when the byte is 1
  UINT offBox;  // ticked for any other value
};

const PairRow kPairRows[] = {
    {"Navi", 13, IDC_NAVI_ON, IDC_NAVI_OFF},
    {"Bluetooth", 15, IDC_BLUETOOTH_ON, IDC_BLUETOOTH_OFF},
    {"Dvd", 24, IDC_DVD_ON, IDC_DVD_OFF},
    {"Sd", 33, IDC_SD_ON, IDC_SD_OFF},
    {"Usb", 34, IDC_USB_ON, IDC_USB_OFF},
    {"Ipod", 35, IDC_IPOD_ON, IDC_IPOD_OFF},
    {"Cdc", 36, IDC_CDC_ON, IDC_CDC_OFF},
    {"Radio", 38, IDC_RADIO_ON, IDC_RADIO_OFF},
    {"WheelLearn", 41, IDC_WHEEL_LEARN_ON, IDC_WHEEL_LEARN_OFF},
    {"Amplifier", 42, IDC_AMPLIFIER_ON, IDC_AMPLIFIER_OFF},
    {"SpeedCamera", 44, IDC_SPEED_CAMERA_ON, IDC_SPEED_CAMERA_OFF},
    {"TyrePressure", 50, IDC_TYRE_PRESSURE_ON, IDC_TYRE_PRESSURE_OFF},
    {"RadioRegion", 51, IDC_RADIO_REGION_ON, IDC_RADIO_REGION_OFF},
    {"Rds", 62, IDC_RDS_ON, IDC_RDS_OFF},
    {"ReverseLines", 63, IDC_REVERSE_LINES_ON, IDC_REVERSE_LINES_OFF},
    {"Ma6Time", 64, IDC_MA6_TIME_ON, IDC_MA6_TIME_OFF},
    {"Ma3Time", 65, IDC_MA3_TIME_ON, IDC_MA3_TIME_OFF},
    {"PowerOffDark", 66, IDC_POWEROFF_DARK, IDC_POWEROFF_LIT},
    {"KeyLight", 67, IDC_KEY_LIGHT_ON, IDC_KEY_LIGHT_OFF},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// PairRow.
void PrintTo(const PairRow& row, std::ostream* os) { *os << row.name << " (byte " << row.byte << ")"; }

// One TV byte and the box that stands for it. Unlike the pair rows, these bytes share a single
// choice: a save leaves at most one of them at 1.
struct TvRow {
  UINT byte;
  UINT box;
};
// In order of precedence.
const TvRow kTvRows[] = {{26, IDC_TV_CMMB_SOFT}, {37, IDC_TV_DVB}, {49, IDC_TV_ANALOG}, {52, IDC_TV_CMMB_HARD}};

// The check boxes as the dialog would hold them.
struct Boxes {
  // Keeps repeats, so a size larger than the set's below means that a box was ticked twice.
  std::vector<UINT> ticks;  // in the order ticked
  // This is what a save reads. Tests that choose boxes by hand fill only this set and leave the
  // list above empty.
  std::set<UINT> ticked;

  // The returned function holds a pointer to this object, so it must not be used once the object
  // is gone.
  std::function<void(UINT)> Tick() {
    return [this](UINT id) {
      ticks.push_back(id);
      ticked.insert(id);
    };
  }
  std::function<bool(UINT)> IsTicked() const {
    return [this](UINT id) { return ticked.count(id) != 0; };
  }
};

// A store on an in-memory device, loaded from the given record or, with none,
// not loaded at all.
class Catalogue : public ::testing::Test {
 protected:
  // Each layer is built over the one before it, hence the order: device, file operations, store. A
  // second call destroys the earlier store, so a reference kept from an earlier call is stale from
  // then on.
  CSettingsFile& StoreWith(std::optional<SettingsRecord> record) {
    // Primary and backup get the same bytes, so the load has no difference between the copies to
    // settle.
    m_fs = record ? DeviceWith(ToBytes(*record), ToBytes(*record)) : EmptyDevice();
    m_files = std::make_unique<fs::DeviceFileOps>(m_fs);
    m_store = std::make_unique<CSettingsFile>(*m_files);
    return *m_store;
  }
  Boxes LoadBoxes(const CSettingsFile& store) {
    Boxes boxes;
    LoadOptionChecks(store, boxes.Tick());
    return boxes;
  }
  // Apply as the dialog does it: the rule, then the store's save; the bytes as saved.
  Bytes Apply(const Boxes& boxes) {
    SaveOptionChecks(boxes.IsTicked(), *m_store);
    EXPECT_TRUE(m_store->Save());
    // The bytes are read from the device, not from the store's memory, so the file write is
    // covered too. A missing file gives an empty vector, which is why callers assert the size
    // before they index into it.
    return m_fs.FileBytes(kMemIni).value_or(Bytes{});
  }

  // Members are destroyed in reverse order, so the store goes before the file operations it uses,
  // and those before the device.
  memfs::MemFs m_fs;
  std::unique_ptr<fs::DeviceFileOps> m_files;
  std::unique_ptr<CSettingsFile> m_store;
};

// The boxes a load ticks when every pair byte is off but those named, and the TV byte given is set.
std::set<UINT> Expected(std::set<UINT> onBytes, UINT tvBox) {
  std::set<UINT> out{tvBox};
  // With onBytes {13} this adds IDC_NAVI_ON and the off boxes of the other 18 rows; with the TV
  // box that makes 20 ids.
  for (const PairRow& r : kPairRows) out.insert(onBytes.count(r.byte) ? r.onBox : r.offBox);
  return out;
}

// Catalogue is already a ::testing::Test, so the parameter comes in through WithParamInterface and
// not through a second Test base.
class EachPairRow : public Catalogue, public ::testing::WithParamInterface<PairRow> {};

// One byte on and every other catalogue byte off: the load ticks that row's on box and every
// other row's off box, and an Apply writes the same bytes back.
TEST_P(EachPairRow, LoadsItsOwnBoxesAndApplyWritesThemBack) {
  const PairRow& row = GetParam();
  // Byte 26 has to be set as well. With no TV byte set the load would still tick IDC_TV_CMMB_SOFT,
  // and the save would then write a 1 to byte 26 that the record did not have.
  const SettingsRecord record = MakeRecord(0, {{row.byte, 1}, {26, 1}});
  StoreWith(record);
  Boxes boxes = LoadBoxes(*m_store);
  EXPECT_EQ(boxes.ticked, Expected({row.byte}, IDC_TV_CMMB_SOFT));
  EXPECT_EQ(boxes.ticks.size(), boxes.ticked.size()) << "a box ticked twice";

  const Bytes saved = Apply(boxes);
  ASSERT_EQ(saved.size(), 86u);
  // This compares the whole record, so the checksum and the bytes that no row covers must come
  // back the same too.
  EXPECT_EQ(saved, ToBytes(record));
}

INSTANTIATE_TEST_SUITE_P(Rows, EachPairRow, ::testing::ValuesIn(kPairRows),
                         [](const auto& p) { return std::string(p.param.name); });

// Neither box or both boxes ticked is a state that a load does not produce, and only there does it
// show which box the save looks at. With nothing ticked byte 62 becomes 1, because its off box is
// clear; with both ticked it becomes 0.
TEST_F(Catalogue, ApplyReadsEachPairFromItsOnBoxButRdsFromItsOffBox) {
  StoreWith(MakeRecord(0));
  Boxes none;
  Bytes saved = Apply(none);
  ASSERT_EQ(saved.size(), 86u);
  for (const PairRow& r : kPairRows) EXPECT_EQ(saved[r.byte], r.byte == 62 ? 1 : 0) << r.name << ", nothing ticked";

  Boxes both;
  for (const PairRow& r : kPairRows) both.ticked.insert({r.onBox, r.offBox});
  saved = Apply(both);
  for (const PairRow& r : kPairRows) EXPECT_EQ(saved[r.byte], r.byte == 62 ? 0 : 1) << r.name << ", both ticked";
}

// A store that read nothing answers OPTION_UNKNOWN for every index. That is not on, so each pair
// falls to its off box and the TV choice to its default.
TEST_F(Catalogue, UnloadedStoreShowsOffBoxesAndCmmbSoftThenSavesThem) {
  CSettingsFile& store = StoreWith(std::nullopt);
  Boxes boxes = LoadBoxes(store);
  EXPECT_EQ(boxes.ticked, Expected({}, IDC_TV_CMMB_SOFT));
  EXPECT_EQ(boxes.ticks.size(), boxes.ticked.size());  // none ticked twice

  SaveOptionChecks(boxes.IsTicked(), store);
  // A store that read no file holds ones in these bytes, so a zero here was written by the save.
  for (const PairRow& r : kPairRows) EXPECT_EQ(store.Record()[r.byte], 0) << r.name;
  for (const TvRow& tv : kTvRows) EXPECT_EQ(store.Record()[tv.byte], tv.byte == 26 ? 1 : 0) << tv.byte;
}

TEST_F(Catalogue, AllOnesShowsEveryOnBoxAndRoundTrips) {
  CSettingsFile& store = StoreWith(MakeRecord(1));
  Boxes boxes = LoadBoxes(store);
  std::set<UINT> allOn;
  for (const PairRow& r : kPairRows) allOn.insert(r.byte);
  // All four TV bytes are 1 as well, and only the box of the first, byte 26, is expected.
  EXPECT_EQ(boxes.ticked, Expected(allOn, IDC_TV_CMMB_SOFT));  // 64 and 65 both on: no interlock here
  SaveOptionChecks(boxes.IsTicked(), store);
  for (const PairRow& r : kPairRows) EXPECT_EQ(store.Record()[r.byte], 1) << r.name;
}

// Each pair byte holding a value that is neither 0 nor 1.
class OddPairByte : public Catalogue, public ::testing::WithParamInterface<std::tuple<PairRow, BYTE>> {};

// The store reports 2 and 255 as unknown, which ticks the off box. Applying without touching
// anything therefore replaces the odd value with 0.
TEST_P(OddPairByte, ShowsOffBoxAndIsWrittenBackZero) {
  const auto [row, value] = GetParam();
  CSettingsFile& store = StoreWith(MakeRecord(1, {{row.byte, value}}));
  Boxes boxes = LoadBoxes(store);
  EXPECT_TRUE(boxes.ticked.count(row.offBox));
  EXPECT_FALSE(boxes.ticked.count(row.onBox));
  SaveOptionChecks(boxes.IsTicked(), store);
  EXPECT_EQ(store.Record()[row.byte], 0);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, OddPairByte,
                         ::testing::Combine(::testing::ValuesIn(kPairRows), ::testing::Values(BYTE{2}, BYTE{255})),
                         [](const auto& p) {
                           // The value prints as a number, giving names such as NaviIs255. Each
                           // row meets both values, so the value is needed to keep the names
                           // unique.
                           return std::string(std::get<0>(p.param).name) + "Is" +
                                  std::to_string(std::get<1>(p.param));
                         });

struct TvCase {
  std::vector<UINT> setBytes;
  UINT box;
  // The one TV byte left at 1 after an Apply. With no byte set it is 26, since the default box is
  // ticked and then saved.
  UINT winner;
};

void PrintTo(const TvCase& c, std::ostream* os) {
  *os << "bytes set {";
  for (UINT b : c.setBytes) *os << " " << b;
  *os << " } show " << test_support::NameOfControl(c.box);
}

const TvCase kTvCases[] = {
    {{26, 37, 49, 52}, IDC_TV_CMMB_SOFT, 26}, {{37, 49, 52}, IDC_TV_DVB, 37}, {{49, 52}, IDC_TV_ANALOG, 49},
    {{52}, IDC_TV_CMMB_HARD, 52},             {{37, 52}, IDC_TV_DVB, 37},     {{}, IDC_TV_CMMB_SOFT, 26},
};

class TvPrecedence : public Catalogue, public ::testing::WithParamInterface<TvCase> {};

TEST_P(TvPrecedence, FirstSetByteWinsAndAloneIsSaved) {
  SettingsRecord r = MakeRecord(0);
  for (UINT i : GetParam().setBytes) r[i] = 1;
  // The TV bytes were changed after MakeRecord returned, so the checksum has to be worked out
  // again to match them.
  r[CHECKSUM_OFFSET] = ChecksumOf(r);
  CSettingsFile& store = StoreWith(r);
  Boxes boxes = LoadBoxes(store);
  size_t tvTicked = 0;
  for (const TvRow& tv : kTvRows) tvTicked += boxes.ticked.count(tv.box);
  EXPECT_EQ(tvTicked, 1u);
  EXPECT_TRUE(boxes.ticked.count(GetParam().box));
  // A load does not tick the TV off box, not even when no TV byte is set.
  EXPECT_FALSE(boxes.ticked.count(IDC_TV_OFF));

  const Bytes saved = Apply(boxes);
  ASSERT_EQ(saved.size(), 86u);
  // Loading and applying is not neutral here: a record with 37, 49 and 52 set comes back with only
  // 37 set.
  for (const TvRow& tv : kTvRows) EXPECT_EQ(saved[tv.byte], tv.byte == GetParam().winner ? 1 : 0) << tv.byte;
}

INSTANTIATE_TEST_SUITE_P(Sets, TvPrecedence, ::testing::ValuesIn(kTvCases));

TEST_F(Catalogue, EachTvBoxAloneSavesItsOwnByte) {
  for (const TvRow& picked : kTvRows) {
    // Every TV byte starts at 1 on each pass, so the three that were not picked must really be
    // cleared and nothing carries over from the pass before.
    StoreWith(MakeRecord(1));
    Boxes boxes;
    boxes.ticked = {picked.box};
    const Bytes saved = Apply(boxes);
    ASSERT_EQ(saved.size(), 86u);
    for (const TvRow& tv : kTvRows) EXPECT_EQ(saved[tv.byte], tv.byte == picked.byte ? 1 : 0) << picked.box;
  }
}

TEST_F(Catalogue, TvOffClearsAllFourWhateverElseIsTicked) {
  CSettingsFile& store = StoreWith(MakeRecord(1));
  Boxes boxes;
  boxes.ticked = {IDC_TV_OFF, IDC_TV_CMMB_SOFT, IDC_TV_DVB, IDC_TV_ANALOG, IDC_TV_CMMB_HARD};
  SaveOptionChecks(boxes.IsTicked(), store);
  for (const TvRow& tv : kTvRows) EXPECT_EQ(store.Record()[tv.byte], 0) << tv.byte;
}

struct ReversedCase {
  const char* name;
  UINT index;
  std::set<UINT> ticked;
  BYTE saved;
};

// Byte 66 is on when the backlight stays dark; byte 62 is saved from its off box.
const ReversedCase kReversedCases[] = {
    {"DarkTicked", OPT_POWEROFF_DARK, {IDC_POWEROFF_DARK}, 1},
    {"LitTicked", OPT_POWEROFF_DARK, {IDC_POWEROFF_LIT}, 0},
    {"RdsOffTicked", OPT_RDS, {IDC_RDS_OFF}, 0},
    {"RdsOnTicked", OPT_RDS, {IDC_RDS_ON}, 1},
    {"RdsNeither", OPT_RDS, {}, 1},
    {"RdsBoth", OPT_RDS, {IDC_RDS_OFF, IDC_RDS_ON}, 0},
};

void PrintTo(const ReversedCase& c, std::ostream* os) { *os << c.name; }

class ReversedRow : public Catalogue, public ::testing::WithParamInterface<ReversedCase> {};

TEST_P(ReversedRow, SavesFromTheRightBox) {
  // The byte starts at 5, which no case expects, so a save that left it alone would show.
  CSettingsFile& store = StoreWith(MakeRecord(1, {{GetParam().index, 5}}));
  Boxes boxes;
  boxes.ticked = GetParam().ticked;
  std::vector<BYTE> rds;
  SaveOptionChecks(boxes.IsTicked(), store, [&](BYTE v) { rds.push_back(v); });
  EXPECT_EQ(store.Record()[GetParam().index], GetParam().saved);
  // The callback runs once per save, whichever row is under test, and gets the value that was
  // stored in the RDS byte.
  ASSERT_EQ(rds.size(), 1u);
  EXPECT_EQ(rds[0], store.Record()[OPT_RDS]);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReversedRow, ::testing::ValuesIn(kReversedCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Catalogue, ReversedRowsLoadTheirOwnOnBox) {
  // The boxes are returned by value, so they outlast the store that the next StoreWith call
  // replaces.
  Boxes dark = LoadBoxes(StoreWith(MakeRecord(0, {{OPT_POWEROFF_DARK, 1}, {OPT_RDS, 1}})));
  EXPECT_TRUE(dark.ticked.count(IDC_POWEROFF_DARK) && dark.ticked.count(IDC_RDS_ON));
  EXPECT_FALSE(dark.ticked.count(IDC_POWEROFF_LIT) || dark.ticked.count(IDC_RDS_OFF));
  Boxes lit = LoadBoxes(StoreWith(MakeRecord(1, {{OPT_POWEROFF_DARK, 0}, {OPT_RDS, 0}})));
  EXPECT_TRUE(lit.ticked.count(IDC_POWEROFF_LIT) && lit.ticked.count(IDC_RDS_OFF));
}

TEST_F(Catalogue, BytesOutsideTheCatalogueSurviveAnApply) {
  SettingsRecord r{};
  // 37 is odd, so no value repeats within the record and a byte saved in the wrong place shows.
  // Byte 0 gets 3, byte 1 gets 40, and byte 7 gets 262, cut to 6.
  for (size_t i = 0; i < OPTION_COUNT; ++i) r[i] = static_cast<BYTE>(i * 37 + 3);
  r[CHECKSUM_OFFSET] = ChecksumOf(r);
  CSettingsFile& store = StoreWith(r);
  Boxes boxes = LoadBoxes(store);
  SaveOptionChecks(boxes.IsTicked(), store);
  ASSERT_TRUE(store.Save());

  std::set<UINT> catalogued;
  for (const TvRow& tv : kTvRows) catalogued.insert(tv.byte);
  for (const PairRow& row : kPairRows) catalogued.insert(row.byte);
  // 19 pair bytes and 4 TV bytes; a smaller set would mean that two rows name the same byte.
  EXPECT_EQ(catalogued.size(), 23u);
  const Bytes saved = *m_fs.FileBytes(kMemIni);
  for (UINT i = 0; i < OPTION_COUNT; ++i) {
    if (catalogued.count(i)) continue;
    EXPECT_EQ(saved[i], i == OPT_BYTE40 ? 0 : r[i]) << "byte " << i;
  }
  SettingsRecord asSaved{};
  std::copy(saved.begin(), saved.end(), asSaved.begin());
  // The catalogued bytes have changed, so the checksum is worked out from what was saved and not
  // compared with the one in r.
  EXPECT_EQ(saved[CHECKSUM_OFFSET], ChecksumOf(asSaved));
}

// Stands in for the store and notes what the rules ask of it, in order.
struct RecordingStore {
  std::map<UINT, UINT> states;
  // Mutable because reads are logged too, and GetOption is const.
  mutable std::vector<std::string> log;

  UINT GetOption(UINT index) const {
    log.push_back("get " + std::to_string(index));
    auto it = states.find(index);
    return it == states.end() ? OPTION_OFF : it->second;
  }
  // Only logs: states stays as it was, so a later read does not see the value.
  void SetOption(UINT index, UINT value) {
    log.push_back("set " + std::to_string(index) + "=" + std::to_string(value));
  }
};

std::vector<std::string> Expect(const char* verb, std::initializer_list<UINT> indices) {
  std::vector<std::string> out;
  for (UINT i : indices) out.push_back(std::string(verb) + " " + std::to_string(i));
  return out;
}

TEST(CatalogueOrder, LoadReadsAndTicksInItsOrder) {
  RecordingStore store;
  store.states[OPT_TV_ANALOG] = OPTION_ON;
  std::vector<UINT> ticks;
  LoadOptionChecksFrom(store, [&](UINT id) { ticks.push_back(id); });
  // Byte 49 is on, so the TV search stops there and byte 52 is never read; the next read is 66.
  // That makes 19 pair reads and 3 TV reads, but only 20 ticks.
  EXPECT_EQ(store.log, Expect("get", {65, 44, 51, 13, 15, 41, 50, 35, 36, 63, 33, 34, 64, 26, 37, 49, 66, 62, 38, 24,
                                      42, 67}));
  EXPECT_EQ(ticks, (std::vector<UINT>{IDC_MA3_TIME_OFF, IDC_SPEED_CAMERA_OFF, IDC_RADIO_REGION_OFF, IDC_NAVI_OFF,
                                      IDC_BLUETOOTH_OFF, IDC_WHEEL_LEARN_OFF, IDC_TYRE_PRESSURE_OFF, IDC_IPOD_OFF,
                                      IDC_CDC_OFF, IDC_REVERSE_LINES_OFF, IDC_SD_OFF, IDC_USB_OFF, IDC_MA6_TIME_OFF,
                                      IDC_TV_ANALOG, IDC_POWEROFF_LIT, IDC_RDS_OFF, IDC_RADIO_OFF, IDC_DVD_OFF,
                                      IDC_AMPLIFIER_OFF, IDC_KEY_LIGHT_OFF}));
}

TEST(CatalogueOrder, SaveWritesInItsOrderWithTheBroadcastAfterRds) {
  struct OrderCase {
    std::set<UINT> ticked;
    std::vector<std::string> tv;
  };
  const OrderCase cases[] = {
      {{IDC_TV_DVB}, {"set 26=0", "set 37=1", "set 49=0", "set 52=0"}},
      {{IDC_TV_OFF, IDC_TV_DVB}, {"set 26=0", "set 49=0", "set 37=0", "set 52=0"}},
  };
  for (const OrderCase& c : cases) {
    RecordingStore store;
    // The broadcast goes into the same log as the writes, so its place between byte 62 and the TV
    // bytes is checked as well.
    SaveOptionChecksTo([&](UINT id) { return c.ticked.count(id) != 0; }, store,
                       [&](BYTE v) { store.log.push_back("rds " + std::to_string(v)); });
    std::vector<std::string> expected;
    for (UINT i : {44, 51, 50, 35, 36, 65, 33, 34, 63, 15, 13, 41, 64}) expected.push_back("set " + std::to_string(i) + "=0");
    // No RDS box is ticked in either case, and byte 62 follows its off box, so it is the one pair
    // byte written as 1.
    expected.push_back("set 62=1");
    expected.push_back("rds 1");
    expected.insert(expected.end(), c.tv.begin(), c.tv.end());
    for (UINT i : {66, 38, 24, 42, 67}) expected.push_back("set " + std::to_string(i) + "=0");
    EXPECT_EQ(store.log, expected);
  }
}

}  // namespace
}  // namespace settings_test
