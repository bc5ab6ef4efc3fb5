// verify, show and repair for each state of the two copies the load tells apart.
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "settings/option_index.h"
#include "tests/tools/funsetup-ctl/ctl_fixture.h"

namespace {

using test_support::Bytes;
using test_support::Damaged;
using test_support::MakeRecord;
using test_support::ToBytes;

const Bytes kGood = ToBytes(MakeRecord(0, {{OPT_USB, 1}}));
const Bytes kOther = ToBytes(MakeRecord(1));
const Bytes kBad = ToBytes(Damaged(MakeRecord(0, {{OPT_SD, 1}})));
const Bytes kBadOther = ToBytes(Damaged(MakeRecord(1, {{OPT_SD, 0}})));
// Torn: a whole record's first half.
const Bytes kShort(kGood.begin(), kGood.begin() + 40);

struct CopyState {
  const char* name;
  const Bytes* primary;  // nullptr: missing
  const Bytes* backup;
  int verify;       // verify's status
  const char* says;  // verify's line begins so
  int repair;       // repair's status
  const char* repaired;  // its first line
  int verifyAfter;
  const char* then = nullptr;  // repair's second line, when the load does two things
};

void PrintTo(const CopyState& c, std::ostream* os) { *os << c.name; }

const CopyState kStates[] = {
    {"BothGoodAndEqual", &kGood, &kGood, 0, "both copies in ", 0, "nothing to repair", 0},
    {"BackupMissing", &kGood, nullptr, 3, "the load would repair a copy in ", 0,
     "copied Settings.ini over Settings.ini.bak", 0},
    {"PrimaryMissing", nullptr, &kGood, 3, "the load would repair a copy in ", 0,
     "copied Settings.ini.bak over Settings.ini", 0},
    {"BothGoodButDiffer", &kGood, &kOther, 3, "the load would repair a copy in ", 0,
     "set Settings.ini.bak aside as Settings.ini.bak.damaged", 0, "copied Settings.ini over Settings.ini.bak"},
    {"PrimaryDamaged", &kBad, &kGood, 3, "the load would repair a copy in ", 0,
     "set Settings.ini aside as Settings.ini.damaged", 0, "copied Settings.ini.bak over Settings.ini"},
    {"PrimaryTorn", &kShort, &kGood, 3, "the load would repair a copy in ", 0,
     "set Settings.ini aside as Settings.ini.damaged", 0, "copied Settings.ini.bak over Settings.ini"},
    {"OnlyADamagedPrimary", &kBad, nullptr, 4, "the settings in ", 1,
     "set Settings.ini aside as Settings.ini.damaged", 5},
    {"OnlyADamagedBackup", nullptr, &kBad, 4, "the settings in ", 1,
     "set Settings.ini.bak aside as Settings.ini.bak.damaged", 5},
    {"BothDamagedAndDiffer", &kBad, &kBadOther, 4, "the settings in ", 1,
     "set Settings.ini aside as Settings.ini.damaged", 5, "set Settings.ini.bak aside as Settings.ini.bak.damaged"},
    {"Neither", nullptr, nullptr, 5, "no settings in ", 1, "nothing to repair", 5},
    {"IdenticalButFailingTheirChecksum", &kBad, &kBad, 6, "both copies in ", 0, "nothing to repair", 6},
};

// verify --json names its status so.
const std::map<int, const char*> kVerdictNames = {
    {0, "good"}, {3, "would-repair"}, {4, "would-not-load"}, {5, "no-settings"}, {6, "checksum-wrong"}};

class CopyStates : public CtlRoot, public ::testing::WithParamInterface<CopyState> {};

TEST_P(CopyStates, VerifyTellsTheStateAndOnlyRepairChangesIt) {
  const CopyState& c = GetParam();
  WriteEach(c.primary, c.backup);
  const auto before = Snapshot();

  const CtlResult v = Ctl({"verify"});
  EXPECT_EQ(v.status, c.verify) << v.out << v.err;
  EXPECT_EQ(v.out.rfind(c.says, 0), 0u) << v.out;
  EXPECT_EQ(std::count(v.out.begin(), v.out.end(), '\n'), 1) << v.out;
  if (c.then) {
    // verify names in the present both steps that repair reports in the past, in their order.
    auto present = [](std::string s) { return s.rfind("copied ", 0) == 0 ? "copy " + s.substr(7) : s; };
    EXPECT_NE(v.out.find(present(c.repaired) + ", then " + present(c.then)), std::string::npos) << v.out;
  }
  const std::string json = Ctl({"verify", "--json"}).out;
  EXPECT_NE(json.find("\"status\":" + std::to_string(c.verify)), std::string::npos) << json;
  EXPECT_NE(json.find(std::string("\"verdict\":\"") + kVerdictNames.at(c.verify) + "\""), std::string::npos) << json;
  // The readers change nothing, whatever the load would do.
  EXPECT_EQ(Ctl({"show"}).status, 0);
  EXPECT_EQ(Ctl({"show", "--json"}).status, 0);
  Ctl({"get", "usb"});
  Ctl({"export"});
  EXPECT_EQ(Snapshot(), before);

  const CtlResult r = Ctl({"repair"});
  EXPECT_EQ(r.status, c.repair) << r.out << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.repaired) << r.out;
  EXPECT_EQ(r.out, std::string(c.repaired) + "\n" + (c.then ? std::string(c.then) + "\n" : "")) << r.out;
  EXPECT_EQ(Ctl({"verify"}).status, c.verifyAfter);
  if (c.verifyAfter == 0) {
    EXPECT_EQ(Primary(), Backup());
  }
}

INSTANTIATE_TEST_SUITE_P(Load, CopyStates, ::testing::ValuesIn(kStates),
                         [](const auto& p) { return std::string(p.param.name); });

// The repair is the dialog's own load: the primary wins over a valid backup,
// and both damaged copies stay beside the folder for recovery.
TEST_F(CtlRoot, RepairKeepsWhatTheDialogsLoadKeeps) {
  WriteEach(&kGood, &kOther);
  ASSERT_EQ(Ctl({"repair"}).status, 0);
  EXPECT_EQ(Primary(), kGood);
  EXPECT_EQ(Backup(), kGood);
  EXPECT_EQ(test_support::ReadHostFile(Folder() / "Settings.ini.bak.damaged"), kOther);

  const CtlResult shown = Ctl({"show"});
  EXPECT_NE(shown.out.find("\n  usb             on\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nSettings.ini.bak: 86 bytes, checksum valid; equal to Settings.ini\n"),
            std::string::npos)
      << shown.out;
}

// A copy that cannot be set aside (a folder holds the .damaged name) is not replaced either:
// repair says which step failed and exits 1, and a write refuses instead of saving over it.
TEST_F(CtlRoot, ACopyThatCannotBeSetAsideIsKept) {
  struct Case {
    const char* name;
    const Bytes* primary;
    const Bytes* backup;
    const char* damaged;  // the name a folder blocks
    const char* kept;     // the copy that must keep its bytes
  };
  const Case cases[] = {
      {"PrimaryDamaged", &kBad, &kGood, "Settings.ini.damaged", "Settings.ini"},
      {"BothGoodButDiffer", &kGood, &kOther, "Settings.ini.bak.damaged", "Settings.ini.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Folder());
    WriteEach(c.primary, c.backup);
    std::filesystem::create_directories(Folder() / c.damaged / "inside");
    const Bytes keptBytes = *test_support::ReadHostFile(Folder() / c.kept);
    const std::string why = std::string("cannot set ") + c.kept + " aside as " + c.damaged + " (a folder is there); " +
                            c.kept + " is kept as it was";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"repair"}, {"set", "usb=on"}}) {
      SCOPED_TRACE(args[0]);
      const CtlResult r = Ctl(args);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(r.out.find(" aside as "), std::string::npos) << "nothing was set aside: " << r.out;
      EXPECT_EQ(r.err, "funsetup-ctl: " + args[0] + ": " + why + (args[0] == "set" ? "; nothing written\n" : "\n"));
      EXPECT_EQ(test_support::ReadHostFile(Folder() / c.kept), keptBytes);
    }
    EXPECT_EQ(Ctl({"verify"}).status, 3) << "the repair is still to do";
  }
}

}  // namespace
