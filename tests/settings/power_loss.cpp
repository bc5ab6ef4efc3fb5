/*
 * Runs an operation on an in-memory device, cuts it after every possible number of calls, and
 * loads each disk image the cut can leave. CutEverywhere first runs the operation uncut, to learn
 * how many calls it makes and which record it writes. It then builds a fresh device for each cut,
 * lets RunUpTo stop it there, and loads each crash image twice: once to see which record survives,
 * once to see that nothing changes any more.
 */
#include "tests/settings/power_loss.h"

#include "platform/dbg/dbg.h"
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

// The two records differ, so a load that picks up stale bytes cannot pass for one that kept the
// old record.
const SettingsRecord kOld = MakeRecord(1, {{40, 1}, {7, 0}, {20, 2}});
const SettingsRecord kStale = MakeRecord(0, {{1, 1}, {2, 1}});

// Each entry is a builder rather than a finished device, because every cut needs an untouched one.
const StartState kStartStates[] = {
    {"both copies good", [] { return DeviceWith(ToBytes(kOld), ToBytes(kOld)); }},
    {"backup missing", [] { return DeviceWith(ToBytes(kOld), std::nullopt); }},
    {"backup damaged", [] { return DeviceWith(ToBytes(kOld), ToBytes(Damaged(kStale))); }},
    {"primary damaged", [] { return DeviceWith(ToBytes(Damaged(kStale)), ToBytes(kOld)); }},
    {"primary missing", [] { return DeviceWith(std::nullopt, ToBytes(kOld)); }},
    // A torn primary never counts, whatever its bytes sum to: the backup loads.
    {"primary empty", [] { return DeviceWith(Bytes{}, ToBytes(kOld)); }},
    {"primary short", [] { return DeviceWith(Bytes(40, 0), ToBytes(kOld)); }},
    {"both damaged", [] { return DeviceWith(ToBytes(Damaged(kOld)), ToBytes(Damaged(kStale))); }},
    {"earlier copies set aside",
     [] {
       MemFs m = DeviceWith(ToBytes(Damaged(kStale)), ToBytes(kOld));
       // The set-aside names are already taken here while the primary is damaged as well.
       m.PutFile(kMemIni + ".damaged", ToBytes(kOld));
       m.PutFile(kMemBak + ".damaged", ToBytes(kStale));
       return m;
     }},
    {"stale temporary files",
     [] {
       // The temporaries hold a record that is neither the old nor the new one, so loading from
       // them would count as a loss.
       MemFs m = DeviceWith(ToBytes(kOld), ToBytes(kOld));
       m.PutFile(fs::TempPathFor(kMemIni), ToBytes(kStale));
       m.PutFile(fs::TempPathFor(kMemBak), ToBytes(kStale));
       return m;
     }},
};

// Operation::TruncateInPlaceSave.
BOOL TruncateInPlaceSave(SettingsRecord record, fs::ISysCalls& sys) {
  record[CHECKSUM_OFFSET] = ChecksumOf(record);
  // Truncation empties the primary before any new byte is written, so a cut here leaves only the
  // backup.
  const int fd = sys.Open(kMemIni, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return FALSE;
  sys.Write(fd, record.data(), record.size());
  sys.Close(fd);
  const int src = sys.Open(kMemIni, O_RDONLY, 0);
  // Nothing has flushed the primary when the backup is emptied, so one cut can spoil both copies.
  // This is the loss the harness has to catch.
  const int dst = sys.Open(kMemBak, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  BYTE buf[128];
  // Reads only if both opens worked, and stops at end of file or on an error. An 86-byte record
  // takes one pass.
  for (ssize_t n; src >= 0 && dst >= 0 && (n = sys.Read(src, buf, sizeof buf)) > 0;) {
    sys.Write(dst, buf, static_cast<size_t>(n));
  }
  if (src >= 0) sys.Close(src);
  if (dst >= 0) sys.Close(dst);
  return TRUE;
}

const char* NameOf(CallKind k) {
  // Indexed by the enum's value, so the order must match CallKind.
  static const char* const names[] = {"open",   "read",  "write", "fsync",      "close", "rename",
                                      "unlink", "mkdir", "syncdir", "lstat", "fstat"};
  return names[static_cast<int>(k)];
}

// Every one of the ten bytes changes: a 1 becomes 0 and anything else becomes 1. The record to
// save therefore differs from the old one.
void ChangeOptions(CSettingsFile& store) {
  for (UINT i = 0; i < 10; ++i) store.SetOption(i, store.Record()[i] == 1 ? 0 : 1);
}

struct Loaded {
  SettingsRecord record;
  BOOL loaded;
  // A store that did not load answers nothing, so its record does not count.
  bool Same(const Loaded& other) const { return loaded == other.loaded && (!loaded || record == other.record); }
};

// The bytes a copy held are still on the disk: at a copy's own name or set aside.
bool StillHeld(const Image& image, const Bytes& bytes) {
  for (const std::string& name : {kMemIni, kMemBak, kMemIni + ".damaged", kMemBak + ".damaged"}) {
    auto it = image.names.find(name);
    // Only a regular file counts; a link or folder at the name does not hold the copy.
    if (it == image.names.end() || it->second.kind != fs::NodeKind::File) continue;
    auto data = image.data.find(it->second.inode);
    if (data != image.data.end() && data->second == bytes) return true;
  }
  return false;
}

// Constructing the store does the load and its repairs, so m may be changed afterwards.
Loaded LoadFrom(MemFs& m) {
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  return {store.Record(), store.IsLoaded()};
}

// Brings the device to the moment just before the operation, then runs it.
// Power goes after `cut` calls of the operation, if given.
void RunUpTo(MemFs& m, Operation op, std::optional<size_t> cut, SettingsRecord* written = nullptr) {
  if (op == Operation::Load) {
    // For a load the constructor is the operation, so the trace and the cut must be set before the
    // store exists.
    m.ClearTrace();
    if (cut) m.CutAfter(*cut);
    LoadFrom(m);
    return;
  }
  fs::DeviceFileOps files(m);
  CSettingsFile store(files);
  // Settles whatever the load above did, so that the crash images come from the save alone.
  m.SettleAll();
  ChangeOptions(store);
  // Taken with the checksum of the changed options, so that it can be compared whole with a record
  // loaded later.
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
  // Saves that the cut fails each say why; thousands of such lines tell nothing here.
  dbg::SetSink([](const std::u16string&) {});
  // The destructor resets the sink however the function is left.
  struct RestoreSink {
    ~RestoreSink() { dbg::SetSink({}); }
  } restore;
  MemFs before = start.build();
  // A load only repairs: every copy it finds must survive, if only set aside.
  std::vector<Bytes> copies;
  // Collected before LoadFrom below, whose repairs may rename or replace these files.
  if (op == Operation::Load) {
    for (const std::string& name : {kMemIni, kMemBak})
      if (auto bytes = before.FileBytes(name)) copies.push_back(*bytes);
  }
  const Loaded old = LoadFrom(before);
  // A load leaves this as it is, because RunUpTo returns before filling it in.
  SettingsRecord written = old.record;

  MemFs clean = start.build();
  RunUpTo(clean, op, std::nullopt, &written);
  // A whole save leaves a store that loads, even over one that did not.
  const Loaded saved{written, TRUE};
  const size_t calls = clean.Trace().size();

  Outcome out;
  for (CallKind k : clean.Trace()) out.calls += std::string(NameOf(k)) + " ";
  // Both ends are included: 0 cuts before the first call and the last value after the final one,
  // so 5 calls give 6 cut points.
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
      // After a cut save either record is accepted, but after a cut load only the old one. If
      // nothing loaded before, a result that does not load also counts as kept.
      const bool kept = first.Same(old) || (op != Operation::Load && first.Same(saved));
      const bool stable = second.Same(first) && after.Live() == settled;
      bool copiesHeld = true;
      // Checked both in the crash image and after the repairs of the first load, since either
      // could drop a copy.
      for (const Bytes& bytes : copies) copiesHeld = copiesHeld && StillHeld(image, bytes) && StillHeld(settled, bytes);
      if (!kept || !stable || !copiesHeld) {
        ++out.lost;
        // Each image counts once, under the first check that failed.
        const char* what = !kept ? ": record lost" : !stable ? ": second load changed files" : ": a copy's bytes lost";
        out.failures.push_back(std::string(start.name) + ", " + NameOf(op) + ", cut after " + std::to_string(cut) +
                               " calls" + what + "\n" + image.Describe());
      }
    }
  }
  return out;
}

}  // namespace settings_test
