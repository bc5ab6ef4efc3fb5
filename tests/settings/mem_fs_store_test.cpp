// The store on the in-memory file system: failures a real disk will not
// produce on demand.
#include "tests/settings/mem_store.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace settings_test {
namespace {

using memfs::CallKind;
using test_support::RecordDiff;
using memfs::Fault;

const SettingsRecord kNew = MakeRecord(1, {{40, 0}, {2, 0}});
const SettingsRecord kOld = MakeRecord(0, {{40, 0}, {3, 1}});

// Index of the nth call of a kind in a trace.
std::optional<size_t> NthCall(const std::vector<CallKind>& trace, CallKind kind, size_t nth) {
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] == kind && nth-- == 0) return i;
  }
  return std::nullopt;
}

struct UnreadCase {
  const char* name;
  CallKind call;
  friend void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }
};

// The primary fails on open or on a read after a good open: either way it
// counts as unread, so the backup is taken and copied over it.
const UnreadCase kUnreadCases[] = {{"OpenFails", CallKind::Open}, {"ReadFailsAfterOpen", CallKind::Read}};

class UnreadablePrimary : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadablePrimary, BackupIsTakenAndRestoresIt) {
  memfs::MemFs probe = DeviceWith(ToBytes(kNew), ToBytes(kOld));
  {
    fs::DeviceFileOps files(probe);
    CSettingsFile store(files);
  }
  const auto at = NthCall(probe.Trace(), GetParam().call, 0);
  ASSERT_TRUE(at.has_value());

  memfs::MemFs m = DeviceWith(ToBytes(kNew), ToBytes(kOld));
  m.InjectAt(*at, Fault::IoError);
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  EXPECT_TRUE(store.IsLoaded());
  EXPECT_EQ(RecordDiff(store.Record(), kOld), "");
  EXPECT_EQ(RecordDiff(m.FileBytes(kMemIni).value_or(Bytes{}), ToBytes(kOld)), "");
  EXPECT_EQ(m.OpenDescriptors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Failures, UnreadablePrimary, ::testing::ValuesIn(kUnreadCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MemStore, SymlinkedPrimaryIsReplacedNotFollowed) {
  memfs::MemFs m = DeviceWith(std::nullopt, ToBytes(kOld));
  m.PutFile(kMemRoot + "/elsewhere", ToBytes(kNew));
  m.PutLink(kMemIni, kMemRoot + "/elsewhere");
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  EXPECT_EQ(RecordDiff(store.Record(), kOld), "");
  EXPECT_EQ(m.Live().names.at(kMemIni).kind, fs::NodeKind::File);
  EXPECT_EQ(m.FileBytes(kMemRoot + "/elsewhere"), ToBytes(kNew));
}

TEST(MemStore, SaveAndLoadLeaveNoDescriptorOpenOrTemporaryBehind) {
  memfs::MemFs m = DeviceWith(ToBytes(kOld), std::nullopt);
  m.PutFile(fs::TempPathFor(kMemIni), ToBytes(kNew));
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  EXPECT_EQ(m.OpenDescriptors(), 0u);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(m.OpenDescriptors(), 0u);
  for (const auto& [name, entry] : m.Live().names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}  // namespace
}  // namespace settings_test
