// Cuts power at every call of Save and of the repairs in Load, from several
// starting states, and loads every disk state the cut can leave behind. The
// record that loads must be the one before the operation or the one it was
// writing, and loading again must change nothing.
#include "tests/settings/mem_store.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace settings_test {
namespace {

using memfs::CallKind;
using memfs::Image;
using memfs::MemFs;

const SettingsRecord kOld = MakeRecord(1, {{40, 1}, {7, 0}, {20, 2}});
const SettingsRecord kStale = MakeRecord(0, {{1, 1}, {2, 1}});

struct StartState {
  const char* name;
  std::function<MemFs()> build;
};

const StartState kStartStates[] = {
    {"both copies good", [] { return DeviceWith(ToBytes(kOld), ToBytes(kOld)); }},
    {"backup missing", [] { return DeviceWith(ToBytes(kOld), std::nullopt); }},
    {"backup damaged", [] { return DeviceWith(ToBytes(kOld), ToBytes(Damaged(kStale))); }},
    {"primary damaged", [] { return DeviceWith(ToBytes(Damaged(kStale)), ToBytes(kOld)); }},
    {"primary missing", [] { return DeviceWith(std::nullopt, ToBytes(kOld)); }},
    // An empty primary reads as a valid all-zero record: that is what loads.
    {"primary empty", [] { return DeviceWith(Bytes{}, ToBytes(kOld)); }},
    {"stale temporary files",
     [] {
       MemFs m = DeviceWith(ToBytes(kOld), ToBytes(kOld));
       m.PutFile(fs::TempPathFor(kMemIni), ToBytes(kStale));
       m.PutFile(fs::TempPathFor(kMemBak), ToBytes(kStale));
       return m;
     }},
};

// The save as first described, kept here only to show that this harness
// catches what it is meant to: truncate the primary in place, write it, copy
// it over the backup the same way, and flush nothing.
BOOL TruncateInPlaceSave(SettingsRecord record, fs::ISysCalls& sys) {
  record[CHECKSUM_OFFSET] = ChecksumOf(record);
  const int fd = sys.Open(kMemIni, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return FALSE;
  sys.Write(fd, record.data(), record.size());
  sys.Close(fd);
  const int src = sys.Open(kMemIni, O_RDONLY, 0);
  const int dst = sys.Open(kMemBak, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  BYTE buf[128];
  for (ssize_t n; src >= 0 && dst >= 0 && (n = sys.Read(src, buf, sizeof buf)) > 0;) {
    sys.Write(dst, buf, static_cast<size_t>(n));
  }
  if (src >= 0) sys.Close(src);
  if (dst >= 0) sys.Close(dst);
  return TRUE;
}

enum class Operation { Load, Save, TruncateInPlaceSave };

const char* NameOf(Operation op) {
  switch (op) {
    case Operation::Load:
      return "load";
    case Operation::Save:
      return "save";
    case Operation::TruncateInPlaceSave:
      return "truncate-in-place save";
  }
  return "";
}

const char* NameOf(CallKind k) {
  static const char* const names[] = {"open",   "read",  "write", "fsync",      "close", "rename",
                                      "unlink", "mkdir", "syncdir", "lstat", "fstat"};
  return names[static_cast<int>(k)];
}

void ChangeOptions(CSettingsFile& store) {
  for (UINT i = 0; i < 10; ++i) store.SetOption(i, store.Record()[i] == 1 ? 0 : 1);
}

struct Outcome {
  size_t cutPoints = 0;
  size_t crashStates = 0;
  size_t lost = 0;
  std::string calls;
};

struct Loaded {
  SettingsRecord record;
  BOOL loaded;
};

Loaded LoadFrom(MemFs& m) {
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  return {store.Record(), store.IsLoaded()};
}

// Brings the device to the moment just before the operation, then runs it.
// Power goes after `cut` calls of the operation, if given.
void RunUpTo(MemFs& m, Operation op, std::optional<size_t> cut, SettingsRecord* written = nullptr) {
  if (op == Operation::Load) {
    m.ClearTrace();
    if (cut) m.CutAfter(*cut);
    LoadFrom(m);
    return;
  }
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  m.SettleAll();
  ChangeOptions(store);
  if (written) {
    *written = store.Record();
    (*written)[CHECKSUM_OFFSET] = store.CalcChecksum();
  }
  m.ClearTrace();
  if (cut) m.CutAfter(*cut);
  if (op == Operation::Save) {
    store.Save();
  } else {
    TruncateInPlaceSave(store.Record(), m);
  }
}

Outcome CutEverywhere(const StartState& start, Operation op) {
  MemFs before = start.build();
  const Loaded old = LoadFrom(before);
  SettingsRecord written = old.record;

  MemFs clean = start.build();
  RunUpTo(clean, op, std::nullopt, &written);
  const size_t calls = clean.Trace().size();

  Outcome out;
  for (CallKind k : clean.Trace()) out.calls += std::string(NameOf(k)) + " ";
  for (size_t cut = 0; cut <= calls; ++cut) {
    ++out.cutPoints;
    MemFs m = start.build();
    RunUpTo(m, op, cut);
    for (const Image& image : m.CrashImages()) {
      ++out.crashStates;
      MemFs after(image);
      const Loaded first = LoadFrom(after);
      const Image settled = after.Live();
      const Loaded second = LoadFrom(after);
      const bool kept = first.loaded == old.loaded && (first.record == old.record || first.record == written);
      const bool stable = second.record == first.record && second.loaded == first.loaded && after.Live() == settled;
      if (!kept || !stable) {
        ++out.lost;
        if (op != Operation::TruncateInPlaceSave) {
          ADD_FAILURE() << start.name << ", " << NameOf(op) << ", cut after " << cut << " calls"
                        << (kept ? ": second load changed files" : ": record lost") << "\n"
                        << image.Describe();
        }
      }
    }
  }
  return out;
}

void Report(const char* title, const std::vector<std::pair<std::string, Outcome>>& rows) {
  std::printf("%s\n", title);
  size_t cuts = 0, states = 0, lost = 0;
  for (const auto& [name, o] : rows) {
    std::printf("  %-40s cut points %3zu  crash states %5zu  lost %zu\n", name.c_str(), o.cutPoints, o.crashStates,
                o.lost);
    std::printf("    calls cut after: %s\n", o.calls.c_str());
    cuts += o.cutPoints;
    states += o.crashStates;
    lost += o.lost;
  }
  std::printf("  total: cut points %zu, crash states %zu, records lost %zu\n", cuts, states, lost);
}

TEST(PowerLoss, DurableSaveAndRepairsNeverLoseTheRecord) {
  std::vector<std::pair<std::string, Outcome>> rows;
  size_t lost = 0;
  for (const StartState& start : kStartStates) {
    for (Operation op : {Operation::Load, Operation::Save}) {
      Outcome o = CutEverywhere(start, op);
      lost += o.lost;
      rows.emplace_back(std::string(NameOf(op)) + " from " + start.name, o);
    }
  }
  Report("power cuts, durable replace:", rows);
  EXPECT_EQ(lost, 0u);
}

TEST(PowerLoss, HarnessCatchesTheTruncateInPlaceSave) {
  std::vector<std::pair<std::string, Outcome>> rows;
  size_t lost = 0;
  for (const StartState& start : kStartStates) {
    Outcome o = CutEverywhere(start, Operation::TruncateInPlaceSave);
    lost += o.lost;
    rows.emplace_back(std::string("truncate-in-place save from ") + start.name, o);
  }
  Report("power cuts, truncate-in-place save:", rows);
  EXPECT_GT(lost, 0u);
}

}  // namespace
}  // namespace settings_test
