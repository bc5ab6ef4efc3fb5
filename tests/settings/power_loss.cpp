#include "tests/settings/power_loss.h"

#include "settings/settings_file.h"
#include "tests/settings/mem_store.h"

#include <fcntl.h>

#include <iterator>
#include <optional>
#include <string>

namespace settings_test {
namespace {

using memfs::CallKind;
using memfs::Image;
using memfs::MemFs;

const SettingsRecord kOld = MakeRecord(1, {{40, 1}, {7, 0}, {20, 2}});
const SettingsRecord kStale = MakeRecord(0, {{1, 1}, {2, 1}});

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

// Operation::TruncateInPlaceSave.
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

const char* NameOf(CallKind k) {
  static const char* const names[] = {"open",   "read",  "write", "fsync",      "close", "rename",
                                      "unlink", "mkdir", "syncdir", "lstat", "fstat"};
  return names[static_cast<int>(k)];
}

void ChangeOptions(CSettingsFile& store) {
  for (UINT i = 0; i < 10; ++i) store.SetOption(i, store.Record()[i] == 1 ? 0 : 1);
}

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

}  // namespace

std::span<const StartState> PowerLossStartStates() { return kStartStates; }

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
        out.failures.push_back(std::string(start.name) + ", " + NameOf(op) + ", cut after " + std::to_string(cut) +
                               " calls" + (kept ? ": second load changed files" : ": record lost") + "\n" +
                               image.Describe());
      }
    }
  }
  return out;
}

}  // namespace settings_test
