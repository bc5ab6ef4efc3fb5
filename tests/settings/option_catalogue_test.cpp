#include "settings/option_catalogue.h"

#include "tests/settings/mem_store.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace settings_test {
namespace {

// The check boxes as the dialog would hold them.
struct Boxes {
  std::vector<UINT> ticks;  // in the order ticked
  std::set<UINT> ticked;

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
  CSettingsFile& StoreWith(std::optional<SettingsRecord> record) {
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

  memfs::MemFs m_fs;
  std::unique_ptr<fs::DeviceFileOps> m_files;
  std::unique_ptr<CSettingsFile> m_store;
};

std::set<UINT> OffBoxesAnd(UINT tv) {
  std::set<UINT> out{tv};
  for (const OptionBinding& b : OPTION_BINDINGS) out.insert(b.offBox);
  return out;
}

TEST_F(Catalogue, UnloadedStoreShowsOffBoxesAndCmmbSoftThenSavesThem) {
  CSettingsFile& store = StoreWith(std::nullopt);
  Boxes boxes = LoadBoxes(store);
  EXPECT_EQ(boxes.ticked, OffBoxesAnd(TV_DEFAULT_BOX));
  EXPECT_EQ(boxes.ticks.size(), boxes.ticked.size());  // none ticked twice
  EXPECT_TRUE(boxes.ticked.count(1103) && boxes.ticked.count(1112));

  SaveOptionChecks(boxes.IsTicked(), store);
  for (const OptionBinding& b : OPTION_BINDINGS) EXPECT_EQ(store.Record()[b.index], 0) << b.index;
  EXPECT_EQ(store.Record()[OPT_TV_CMMB_SOFT], 1);
  EXPECT_EQ(store.Record()[OPT_TV_DVB], 0);
  EXPECT_EQ(store.Record()[OPT_TV_ANALOG], 0);
  EXPECT_EQ(store.Record()[OPT_TV_CMMB_HARD], 0);
}

TEST_F(Catalogue, AllOnesShowsEveryOnBoxAndRoundTrips) {
  const SettingsRecord ones = MakeRecord(1);
  CSettingsFile& store = StoreWith(ones);
  Boxes boxes = LoadBoxes(store);
  std::set<UINT> expected{1027};
  for (const OptionBinding& b : OPTION_BINDINGS) expected.insert(b.onBox);
  EXPECT_EQ(boxes.ticked, expected);  // 64 and 65 both on: no interlock here
  SaveOptionChecks(boxes.IsTicked(), store);
  for (const OptionBinding& b : OPTION_BINDINGS) EXPECT_EQ(store.Record()[b.index], 1) << b.index;
}

// Each pair byte holding a value that is neither 0 nor 1.
class OddPairByte : public Catalogue, public ::testing::WithParamInterface<std::tuple<OptionBinding, BYTE>> {};

TEST_P(OddPairByte, ShowsOffBoxAndIsWrittenBackZero) {
  const auto [binding, value] = GetParam();
  CSettingsFile& store = StoreWith(MakeRecord(1, {{binding.index, value}}));
  Boxes boxes = LoadBoxes(store);
  EXPECT_TRUE(boxes.ticked.count(binding.offBox));
  EXPECT_FALSE(boxes.ticked.count(binding.onBox));
  SaveOptionChecks(boxes.IsTicked(), store);
  EXPECT_EQ(store.Record()[binding.index], 0);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, OddPairByte,
                         ::testing::Combine(::testing::ValuesIn(OPTION_BINDINGS), ::testing::Values(BYTE{2}, BYTE{255})),
                         [](const auto& p) {
                           return "Byte" + std::to_string(std::get<0>(p.param).index) + "Is" +
                                  std::to_string(std::get<1>(p.param));
                         });

struct TvCase {
  std::vector<UINT> setBytes;
  UINT box;
  UINT winner;
};

const TvCase kTvCases[] = {
    {{26, 37, 49, 52}, 1027, 26}, {{37, 49, 52}, 1028, 37}, {{49, 52}, 1029, 49},
    {{52}, 1076, 52},             {{37, 52}, 1028, 37},     {{}, 1027, 26},
};

class TvPrecedence : public Catalogue, public ::testing::WithParamInterface<TvCase> {};

TEST_P(TvPrecedence, FirstSetByteWinsAndAloneIsSaved) {
  SettingsRecord r = MakeRecord(0);
  for (UINT i : GetParam().setBytes) r[i] = 1;
  r[CHECKSUM_OFFSET] = ChecksumOf(r);
  CSettingsFile& store = StoreWith(r);
  Boxes boxes = LoadBoxes(store);
  size_t tvTicked = 0;
  for (const TvSourceBinding& tv : TV_SOURCES) tvTicked += boxes.ticked.count(tv.box);
  EXPECT_EQ(tvTicked, 1u);
  EXPECT_TRUE(boxes.ticked.count(GetParam().box));
  EXPECT_FALSE(boxes.ticked.count(TV_OFF_BOX));

  SaveOptionChecks(boxes.IsTicked(), store);
  for (const TvSourceBinding& tv : TV_SOURCES) {
    EXPECT_EQ(store.Record()[tv.index], tv.index == GetParam().winner ? 1 : 0) << tv.index;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, TvPrecedence, ::testing::ValuesIn(kTvCases));

TEST_F(Catalogue, TvOffClearsAllFourWhateverElseIsTicked) {
  CSettingsFile& store = StoreWith(MakeRecord(1));
  Boxes boxes;
  boxes.ticked = {TV_OFF_BOX, 1027, 1028, 1029, 1076};
  SaveOptionChecks(boxes.IsTicked(), store);
  for (const TvSourceBinding& tv : TV_SOURCES) EXPECT_EQ(store.Record()[tv.index], 0) << tv.index;
}

struct ReversedCase {
  const char* name;
  UINT index;
  std::set<UINT> ticked;
  BYTE saved;
};

// Byte 66 is on when the backlight stays dark (box 1104); byte 62 is saved
// from its off box 1112.
const ReversedCase kReversedCases[] = {
    {"DarkTicked", OPT_POWEROFF_DARK, {1104}, 1},
    {"LitTicked", OPT_POWEROFF_DARK, {1103}, 0},
    {"RdsOffTicked", OPT_RDS, {1112}, 0},
    {"RdsOnTicked", OPT_RDS, {1113}, 1},
    {"RdsNeither", OPT_RDS, {}, 1},
    {"RdsBoth", OPT_RDS, {1112, 1113}, 0},
};

class ReversedRow : public Catalogue, public ::testing::WithParamInterface<ReversedCase> {};

TEST_P(ReversedRow, SavesFromTheRightBox) {
  CSettingsFile& store = StoreWith(MakeRecord(1, {{GetParam().index, 5}}));
  Boxes boxes;
  boxes.ticked = GetParam().ticked;
  std::vector<BYTE> rds;
  SaveOptionChecks(boxes.IsTicked(), store, [&](BYTE v) { rds.push_back(v); });
  EXPECT_EQ(store.Record()[GetParam().index], GetParam().saved);
  ASSERT_EQ(rds.size(), 1u);
  EXPECT_EQ(rds[0], store.Record()[OPT_RDS]);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReversedRow, ::testing::ValuesIn(kReversedCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Catalogue, ReversedRowsLoadTheirOwnOnBox) {
  Boxes dark = LoadBoxes(StoreWith(MakeRecord(0, {{OPT_POWEROFF_DARK, 1}, {OPT_RDS, 1}})));
  EXPECT_TRUE(dark.ticked.count(1104) && dark.ticked.count(1113));
  EXPECT_FALSE(dark.ticked.count(1103) || dark.ticked.count(1112));
  Boxes lit = LoadBoxes(StoreWith(MakeRecord(1, {{OPT_POWEROFF_DARK, 0}, {OPT_RDS, 0}})));
  EXPECT_TRUE(lit.ticked.count(1103) && lit.ticked.count(1112));
}

TEST_F(Catalogue, BytesOutsideTheCatalogueSurviveAnApply) {
  SettingsRecord r{};
  for (size_t i = 0; i < OPTION_COUNT; ++i) r[i] = static_cast<BYTE>(i * 37 + 3);
  r[CHECKSUM_OFFSET] = ChecksumOf(r);
  CSettingsFile& store = StoreWith(r);
  Boxes boxes = LoadBoxes(store);
  SaveOptionChecks(boxes.IsTicked(), store);
  ASSERT_TRUE(store.Save());

  std::set<UINT> catalogued{OPT_TV_CMMB_SOFT, OPT_TV_DVB, OPT_TV_ANALOG, OPT_TV_CMMB_HARD};
  for (const OptionBinding& b : OPTION_BINDINGS) catalogued.insert(b.index);
  EXPECT_EQ(catalogued.size(), 23u);
  const Bytes saved = *m_fs.FileBytes(kMemIni);
  for (UINT i = 0; i < OPTION_COUNT; ++i) {
    if (catalogued.count(i)) continue;
    EXPECT_EQ(saved[i], i == OPT_BYTE40 ? 0 : r[i]) << "byte " << i;
  }
  SettingsRecord asSaved{};
  std::copy(saved.begin(), saved.end(), asSaved.begin());
  EXPECT_EQ(saved[CHECKSUM_OFFSET], ChecksumOf(asSaved));
}

// Stands in for the store and notes what the rules ask of it, in order.
struct RecordingStore {
  std::map<UINT, UINT> states;
  mutable std::vector<std::string> log;

  UINT GetOption(UINT index) const {
    log.push_back("get " + std::to_string(index));
    auto it = states.find(index);
    return it == states.end() ? OPTION_OFF : it->second;
  }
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
  EXPECT_EQ(store.log, Expect("get", {65, 44, 51, 13, 15, 41, 50, 35, 36, 63, 33, 34, 64, 26, 37, 49, 66, 62, 38, 24,
                                      42, 67}));
  EXPECT_EQ(ticks, (std::vector<UINT>{1102, 1018, 1026, 1096, 1094, 1098, 1024, 1080, 1078, 1088, 1082, 1084, 1090,
                                      1029, 1103, 1112, 1115, 1117, 1119, 1121}));
}

TEST(CatalogueOrder, SaveWritesInItsOrderWithTheBroadcastAfterRds) {
  struct OrderCase {
    std::set<UINT> ticked;
    std::vector<std::string> tv;
  };
  const OrderCase cases[] = {
      {{1028}, {"set 26=0", "set 37=1", "set 49=0", "set 52=0"}},
      {{TV_OFF_BOX, 1028}, {"set 26=0", "set 49=0", "set 37=0", "set 52=0"}},
  };
  for (const OrderCase& c : cases) {
    RecordingStore store;
    SaveOptionChecksTo([&](UINT id) { return c.ticked.count(id) != 0; }, store,
                       [&](BYTE v) { store.log.push_back("rds " + std::to_string(v)); });
    std::vector<std::string> expected;
    for (UINT i : {44, 51, 50, 35, 36, 65, 33, 34, 63, 15, 13, 41, 64}) expected.push_back("set " + std::to_string(i) + "=0");
    expected.push_back("set 62=1");
    expected.push_back("rds 1");
    expected.insert(expected.end(), c.tv.begin(), c.tv.end());
    for (UINT i : {66, 38, 24, 42, 67}) expected.push_back("set " + std::to_string(i) + "=0");
    EXPECT_EQ(store.log, expected);
  }
}

}  // namespace
}  // namespace settings_test
