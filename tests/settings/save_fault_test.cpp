// One fault at a time at every call of Save where it can strike.
#include "tests/settings/mem_store.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace settings_test {
namespace {

using memfs::CallKind;
using memfs::Fault;
using memfs::MemFs;

const SettingsRecord kOld = MakeRecord(1, {{40, 0}, {7, 0}});

struct FaultCase {
  const char* name;
  Fault fault;
  std::vector<CallKind> strikes;
  bool survivable;     // retried or resumed, so Save must still succeed
  const char* reason;  // the system's text a failed Save reports
};

const FaultCase kFaultCases[] = {
    {"Interrupted",
     Fault::Interrupt,
     {CallKind::Open, CallKind::Read, CallKind::Write, CallKind::Fsync, CallKind::Close, CallKind::Rename,
      CallKind::Unlink, CallKind::SyncFolder, CallKind::Lstat, CallKind::Fstat},
     true, ""},
    {"ShortWrite", Fault::ShortWrite, {CallKind::Write}, true, ""},
    {"NoSpace", Fault::NoSpace, {CallKind::Write}, false, "No space left on device"},
    {"FlushFails", Fault::FlushFails, {CallKind::Fsync, CallKind::SyncFolder}, false, "Input/output error"},
};

// Both copies hold kOld; the store has changed options and is about to save.
template <class Body>
void WithStoreBeforeSave(Body body) {
  MemFs m = DeviceWith(ToBytes(kOld), ToBytes(kOld));
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  m.SettleAll();
  store.SetOption(3, 0);
  store.SetOption(60, 7);
  SettingsRecord written = store.Record();
  written[CHECKSUM_OFFSET] = store.CalcChecksum();
  m.ClearTrace();
  body(m, store, written);
}

SettingsRecord LoadRecord(MemFs& m) {
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  EXPECT_TRUE(store.IsLoaded());
  return store.Record();
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SaveFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SaveFault, ResultTellsWhetherThePrimaryIsDurable) {
  const FaultCase& c = GetParam();
  std::vector<CallKind> trace;
  WithStoreBeforeSave([&](MemFs& m, CSettingsFile& store, const SettingsRecord&) {
    ASSERT_TRUE(store.Save());
    trace = m.Trace();
  });

  size_t struck = 0;
  for (size_t at = 0; at < trace.size(); ++at) {
    if (std::find(c.strikes.begin(), c.strikes.end(), trace[at]) == c.strikes.end()) continue;
    ++struck;
    WithStoreBeforeSave([&](MemFs& m, CSettingsFile& store, const SettingsRecord& written) {
      m.InjectAt(at, c.fault);
      const SettingsRecord before = store.Record();
      DebugLines debug;
      const BOOL saved = store.Save();
      SCOPED_TRACE("fault at call " + std::to_string(at));
      EXPECT_EQ(m.OpenDescriptors(), 0u);
      // A failed save says why, once; a good one says nothing unless its
      // backup was not written, which it says once too.
      if (saved) {
        ASSERT_LE(debug.Lines().size(), 1u);
        if (!debug.Lines().empty()) {
          const std::string& line = debug.Lines()[0];
          EXPECT_EQ(line.rfind("Settings: backup not written: ", 0), 0u) << line;
          EXPECT_NE(line.find(" \\NandFlash\\VAQFuns"), std::string::npos) << line;
          EXPECT_NE(line.find(std::string(": ") + c.reason + "\n"), std::string::npos) << line;
        }
      } else {
        ASSERT_EQ(debug.Lines().size(), 1u);
        const std::string& line = debug.Lines()[0];
        EXPECT_EQ(line.rfind("Settings: save failed: ", 0), 0u) << line;
        EXPECT_NE(line.find(" \\NandFlash\\VAQFuns"), std::string::npos) << line;  // a device path
        EXPECT_NE(line.find(std::string(": ") + c.reason + "\n"), std::string::npos) << line;
      }
      if (c.survivable) {
        EXPECT_TRUE(saved);
      }
      // Memory takes the new checksum only with a durable primary; a failed
      // save leaves every byte, 85 included, as it was.
      const SettingsRecord& expected = saved ? written : before;
      EXPECT_EQ(+store.Record()[CHECKSUM_OFFSET], +expected[CHECKSUM_OFFSET]) << "checksum byte in memory";
      EXPECT_EQ(store.Record(), expected);

      // What the disk holds if power goes now, with nothing pending kept.
      MemFs disk(m.Durable());
      const bool primaryDurable = disk.FileBytes(kMemIni) == ToBytes(written);
      EXPECT_EQ(saved == TRUE, primaryDurable);
      const SettingsRecord afterCut = LoadRecord(disk);
      EXPECT_TRUE(afterCut == kOld || afterCut == written);
      const SettingsRecord afterRestart = LoadRecord(m);
      EXPECT_TRUE(afterRestart == kOld || afterRestart == written);
      if (saved) {
        EXPECT_EQ(afterCut, written);
      }
    });
  }
  EXPECT_GT(struck, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace settings_test
