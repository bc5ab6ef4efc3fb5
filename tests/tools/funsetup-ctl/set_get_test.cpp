// set and get through the real program; the dialog's own store then loads
// what set wrote.
#include <gtest/gtest.h>

#include <ostream>

#include "res/control_ids.h"
#include "settings/option_index.h"
#include "tests/support/control_names.h"
#include "tests/tools/funsetup-ctl/ctl_fixture.h"

namespace {

using test_support::Bytes;
using test_support::MakeRecord;

struct SetCase {
  const char* name;
  std::vector<std::string> pairs;
  std::vector<std::pair<UINT, BYTE>> bytes;  // what the record holds afterwards
  std::vector<UINT> boxes;                   // what the dialog's load ticks
  std::vector<std::pair<std::string, std::string>> got;  // what get says
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

const SetCase kSetCases[] = {
    {"Switches", {"usb=on", "navi=1", "key_light=off", "ma3_time=0"},
     {{OPT_USB, 1}, {OPT_NAVI, 1}, {OPT_KEY_LIGHT, 0}, {OPT_MA3_TIME, 0}},
     {IDC_USB_ON, IDC_NAVI_ON, IDC_KEY_LIGHT_OFF, IDC_MA3_TIME_OFF},
     {{"usb", "on"}, {"navi", "on"}, {"key_light", "off"}}},
    // The two rows that differ from the plain pattern.
    {"RdsAndDarkBacklight", {"rds=on", "poweroff_dark=on"}, {{OPT_RDS, 1}, {OPT_POWEROFF_DARK, 1}},
     {IDC_RDS_ON, IDC_POWEROFF_DARK}, {{"rds", "on"}, {"poweroff_dark", "on"}}},
    {"TvSource", {"tv_source=dvb"}, {{OPT_TV_CMMB_SOFT, 0}, {OPT_TV_DVB, 1}, {OPT_TV_ANALOG, 0}, {OPT_TV_CMMB_HARD, 0}},
     {IDC_TV_DVB}, {{"tv_source", "dvb"}}},
    {"TvSourceHard", {"tv_source=cmmb_hard"}, {{OPT_TV_CMMB_SOFT, 0}, {OPT_TV_DVB, 0}, {OPT_TV_CMMB_HARD, 1}},
     {IDC_TV_CMMB_HARD}, {{"tv_source", "cmmb_hard"}}},
    // Off clears the group, and the dialog's load then shows its first source.
    {"TvOff", {"tv_source=off"}, {{OPT_TV_CMMB_SOFT, 0}, {OPT_TV_DVB, 0}, {OPT_TV_ANALOG, 0}, {OPT_TV_CMMB_HARD, 0}},
     {IDC_TV_CMMB_SOFT}, {{"tv_source", "off"}}},
    {"OtherBytes", {"byte.3=7", "byte.84=255", "byte.34=1"}, {{3, 7}, {84, 255}, {OPT_USB, 1}},
     {IDC_USB_ON}, {{"byte.3", "7"}, {"byte.84", "255"}, {"usb", "on"}}},
};

class SetThenLoad : public CtlRoot, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetThenLoad, TheDialogsLoadSeesWhatSetWrote) {
  const SetCase& c = GetParam();
  // A record with every option byte 0 but two TV sources set and byte 40 set.
  WriteCopies(MakeRecord(0, {{OPT_TV_DVB, 1}, {OPT_TV_ANALOG, 1}, {OPT_BYTE40, 1}, {OPT_USB, 2}}));
  std::vector<std::string> args{"set"};
  args.insert(args.end(), c.pairs.begin(), c.pairs.end());
  const CtlResult r = Ctl(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // Both copies, whole and equal, with a checksum that fits.
  const Bytes primary = Primary();
  ASSERT_EQ(primary.size(), SETTINGS_RECORD_SIZE);
  EXPECT_EQ(Backup(), primary);
  SettingsRecord onDisk{};
  std::copy(primary.begin(), primary.end(), onDisk.begin());
  EXPECT_TRUE(IsValidRecord(onDisk));
  EXPECT_EQ(onDisk[OPT_BYTE40], 0) << "every save writes byte 40 as 0";
  for (auto [index, value] : c.bytes) EXPECT_EQ(onDisk[index], value) << "byte " << index;
  // Bytes no pair named keep their values.
  EXPECT_EQ(onDisk[OPT_SD], 0);
  const bool tvLeftAlone = c.pairs[0].rfind("tv_source", 0) != 0;
  if (tvLeftAlone) {
    EXPECT_EQ(onDisk[OPT_TV_DVB], 1);
    EXPECT_EQ(onDisk[OPT_TV_ANALOG], 1);
    // Two sources set: the first in the dialog's order is the one it shows.
    EXPECT_EQ(Ctl({"get", "tv_source"}).out, "dvb\n");
  }

  std::vector<std::string> getArgs{"get"};
  for (const auto& [name, value] : c.got) getArgs.push_back(name);
  const CtlResult got = Ctl(getArgs);
  ASSERT_EQ(got.status, 0) << got.err;
  std::string want;
  for (const auto& [name, value] : c.got) want += value + "\n";
  EXPECT_EQ(got.out, want);

  const DialogLoad d = LoadAsTheDialogDoes();
  ASSERT_TRUE(d.loaded);
  for (auto [index, value] : c.bytes) EXPECT_EQ(d.record[index], value) << "byte " << index;
  for (UINT box : c.boxes) EXPECT_TRUE(d.ticked.count(box)) << test_support::NameOfControl(box) << " not ticked";
  if (tvLeftAlone) {
    EXPECT_TRUE(d.ticked.count(IDC_TV_DVB));
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, SetThenLoad, ::testing::ValuesIn(kSetCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct BadSet {
  const char* name;
  std::vector<std::string> args;
  const char* says;  // part of the one line on stderr
};

void PrintTo(const BadSet& c, std::ostream* os) { *os << c.name; }

const BadSet kBadSets[] = {
    {"UnknownName", {"set", "usb=on", "usbb=on"}, "unknown setting usbb"},
    {"SwitchOutOfRange", {"set", "usb=on", "navi=2"}, "bad value 2 for navi (on, off, 1 or 0)"},
    {"ByteOutOfRange", {"set", "usb=on", "byte.3=256"}, "bad value 256 for byte.3 (0 to 255)"},
    {"NegativeByte", {"set", "byte.3=-1"}, "bad value -1 for byte.3"},
    {"NoSuchByte", {"set", "byte.85=0"}, "unknown setting byte.85"},
    {"UnknownSource", {"set", "tv_source=cable"}, "bad value cable for tv_source (cmmb_soft, dvb, analog, cmmb_hard, off)"},
    {"EmptyValue", {"set", "usb="}, "bad value (empty) for usb"},
    {"NotAPair", {"set", "usb=on", "navi"}, "not a NAME=VALUE pair: navi"},
    {"Twice", {"set", "usb=on", "usb=off"}, "usb sets byte 34 twice"},
    {"TwiceThroughTheGroup", {"set", "tv_source=dvb", "byte.37=0"}, "byte.37 sets byte 37 twice"},
    {"NoPairs", {"set"}, "give NAME=VALUE pairs"},
    {"GetUnknown", {"get", "usb", "nope"}, "unknown setting nope"},
    {"GetNothing", {"get"}, "name at least one setting"},
};

class SetRefused : public CtlRoot, public ::testing::WithParamInterface<BadSet> {};

TEST_P(SetRefused, IsBadUsageAndWritesNothing) {
  WriteCopies(MakeRecord(0));
  const auto before = Snapshot();
  const CtlResult r = Ctl(GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Args, SetRefused, ::testing::ValuesIn(kBadSets),
                         [](const auto& p) { return std::string(p.param.name); });

// A set needs a record to change: over settings that would not load it would
// save the store's stand-in bytes instead.
TEST_F(CtlRoot, SetOverSettingsThatWouldNotLoadIsRefused) {
  for (bool none : {true, false}) {
    SCOPED_TRACE(none ? "no settings" : "both damaged");
    const Bytes a = test_support::ToBytes(test_support::Damaged(MakeRecord(0)));
    const Bytes b = test_support::ToBytes(test_support::Damaged(MakeRecord(1)));
    if (!none) WriteEach(&a, &b);
    const auto before = Snapshot();
    const CtlResult r = Ctl({"set", "usb=on"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(none ? "no settings in " : "would not load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("import a whole export or run defaults"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Ctl({"get", "usb"}).status, 1);
  }
}

// Save refuses what it cannot make durable, and says which file and why.
TEST_F(CtlRoot, AFailedSaveNamesTheFileAndTheReason) {
  WriteCopies(MakeRecord(0));
  // A folder where the primary's temporary file goes makes the write fail.
  std::filesystem::create_directory(Folder() / "Settings.ini.tmp");
  const CtlResult r = Ctl({"set", "usb=on"});
  if (r.status == 0) GTEST_SKIP() << "this file system let the save through";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("funsetup-ctl: set: cannot save " + (Folder() / "Settings.ini").string() + ": "),
            std::string::npos)
      << r.err;
}

}  // namespace
