// Feeds the settings store a device made from the input: \VAQFlash there or not (or a file), the
// settings folder there or not, each copy missing, a folder, or a file of any length and bytes,
// stale .damaged copies and a decoy pair in the other location; then option sets.
// Checks the real CSettingsFile against a model of the load rules written here in plain code: the
// record, the result, GetOption, and every node of the device afterwards (which copy is kept,
// replaced or set aside as .damaged). Then Save: both copies hold the record with its checksum, or
// FALSE and nothing changed; and a second store loads what was saved.
//
// Input: flags, primary length, backup length, more flags, the primary's bytes, the backup's
// bytes, then (index, value) pairs for SetOption.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file_ops.h"
#include "platform/base/utf.h"
#include "platform/dbg/dbg.h"
#include "settings/settings_file.h"

namespace {

using fuzz::Bytes;
using fuzz::MemFileOps;
using Tree = MemFileOps::Tree;
using Record = std::array<std::uint8_t, 86>;

// The unit's paths, written out as the unit names them.
struct Paths {
  CString root, folder, file, bak, fileDamaged, bakDamaged;
};
const Paths kVaq{u"\\VAQFlash",
                 u"\\VAQFlash\\VAQFuns",
                 u"\\VAQFlash\\VAQFuns\\Settings.ini",
                 u"\\VAQFlash\\VAQFuns\\Settings.ini.bak",
                 u"\\VAQFlash\\VAQFuns\\Settings.ini.damaged",
                 u"\\VAQFlash\\VAQFuns\\Settings.ini.bak.damaged"};
const Paths kNand{u"\\NandFlash",
                  u"\\NandFlash\\VAQFuns",
                  u"\\NandFlash\\VAQFuns\\Settings.ini",
                  u"\\NandFlash\\VAQFuns\\Settings.ini.bak",
                  u"\\NandFlash\\VAQFuns\\Settings.ini.damaged",
                  u"\\NandFlash\\VAQFuns\\Settings.ini.bak.damaged"};

bool IsFolder(const Tree& t, const CString& p) {
  auto it = t.find(p);
  return it != t.end() && it->second.kind == MemFileOps::Kind::Folder;
}
const Bytes* FileAt(const Tree& t, const CString& p) {
  auto it = t.find(p);
  return it != t.end() && it->second.kind == MemFileOps::Kind::File ? &it->second.bytes : nullptr;
}

// The first 86 bytes, a short file reading as if the rest were 0.
Record First86(const Bytes& b) {
  Record r{};
  for (size_t i = 0; i < r.size() && i < b.size(); ++i) r[i] = b[i];
  return r;
}
std::uint8_t Sum85(const Record& r) {
  unsigned sum = 0;
  for (size_t i = 0; i < 85; ++i) sum += r[i];
  return static_cast<std::uint8_t>(sum);
}
// Valid: one whole record whose checksum byte matches. A short copy is a torn save and a long one
// not ours: neither is ever valid.
bool Valid(const Bytes& b) { return b.size() == 86 && Sum85(First86(b)) == b[85]; }

// Whole-file copy with replace; nothing when the source is gone or a folder is in the way.
void ModelCopy(Tree& t, const CString& from, const CString& to) {
  const Bytes* src = FileAt(t, from);
  if (!src || IsFolder(t, to)) return;
  t[to] = MemFileOps::Node{MemFileOps::Kind::File, *src};
}
// A copy that does not survive a load is renamed aside instead of deleted (a mend of the store).
void ModelSetAside(Tree& t, const CString& from, const CString& to) {
  const Bytes* src = FileAt(t, from);
  if (!src || IsFolder(t, to)) return;
  MemFileOps::Node moved{MemFileOps::Kind::File, *src};
  t.erase(from);
  t[to] = std::move(moved);
}

struct Loaded {
  Record record;
  bool ok;
};

// Construction and load of the store, on the model's own copy of the device.
Loaded ModelConstruct(Tree& t, const Paths& where) {
  Record record;
  record.fill(1);
  if (!t.count(where.folder) && IsFolder(t, where.root)) t[where.folder] = MemFileOps::Node{MemFileOps::Kind::Folder, {}};
  // A copy counts as read when it is a file that opens; a folder at its name is not read.
  const Bytes* a = FileAt(t, where.file);
  const Bytes* b = FileAt(t, where.bak);
  const Bytes aBytes = a ? *a : Bytes{};
  const Bytes bBytes = b ? *b : Bytes{};
  bool ok = false;
  if (!a && !b) {
    ok = false;
  } else if (!a) {
    record = First86(bBytes);
    ok = Valid(bBytes);
    if (ok) ModelCopy(t, where.bak, where.file);
    else ModelSetAside(t, where.bak, where.bakDamaged);
  } else if (!b) {
    record = First86(aBytes);
    ok = Valid(aBytes);
    if (ok) ModelCopy(t, where.file, where.bak);
    else ModelSetAside(t, where.file, where.fileDamaged);
  } else if (aBytes.size() == 86 && bBytes.size() == 86 && aBytes == bBytes) {
    // Identical whole copies are taken without a checksum test.
    record = First86(aBytes);
    ok = true;
  } else if (Valid(aBytes)) {
    record = First86(aBytes);
    ok = true;
    ModelSetAside(t, where.bak, where.bakDamaged);
    ModelCopy(t, where.file, where.bak);
  } else if (Valid(bBytes)) {
    record = First86(bBytes);
    ok = true;
    ModelSetAside(t, where.file, where.fileDamaged);
    ModelCopy(t, where.bak, where.file);
  } else {
    record = First86(bBytes);
    ok = false;
    ModelSetAside(t, where.file, where.fileDamaged);
    ModelSetAside(t, where.bak, where.bakDamaged);
  }
  record[40] = 0;
  return {record, ok};
}

std::string Hex(const Record& r) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : r) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string Describe(const Tree& t) {
  std::string s;
  for (const auto& [path, node] : t) {
    s += "  " + utf::ToUtf8(path);
    if (node.kind == MemFileOps::Kind::Folder) s += " (folder)\n";
    else s += " (" + std::to_string(node.bytes.size()) + " bytes: " + Hex(First86(node.bytes)) + ")\n";
  }
  return s;
}

void CheckStore(const CSettingsFile& store, const Loaded& want, const MemFileOps& files, const Tree& tree,
                const char* when) {
  FUZZ_CHECK(bool(store.IsLoaded()) == want.ok, "%s: loaded %d, the rules say %d\ndevice now:\n%s", when,
             store.IsLoaded(), want.ok, Describe(files.Nodes()).c_str());
  FUZZ_CHECK(store.Record() == want.record, "%s: record\n  got  %s\n  want %s", when, Hex(store.Record()).c_str(),
             Hex(want.record).c_str());
  FUZZ_CHECK(files.Nodes() == tree, "%s: device\ngot:\n%s\nwant:\n%s", when, Describe(files.Nodes()).c_str(),
             Describe(tree).c_str());
  for (UINT i : {0u, 1u, 33u, 40u, 84u, 85u, 86u, 255u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    UINT expect = OPTION_UNKNOWN;
    if (want.ok && i < 85) expect = want.record[i] == 1 ? OPTION_ON : want.record[i] == 0 ? OPTION_OFF : OPTION_UNKNOWN;
    FUZZ_CHECK(store.GetOption(i) == expect, "%s: GetOption(%u) = %u, want %u", when, i, store.GetOption(i), expect);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  dbg::SetSink([](const std::u16string&) {});
  fuzz::ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const size_t lenA = in.Byte();
  const size_t lenB = in.Byte();
  const std::uint8_t more = in.Byte();
  const bool vaq = flags & 1;
  const bool vaqIsFile = vaq && (more & 0x10);
  const bool folderThere = (flags & 2) && !vaqIsFile;
  const int kindA = folderThere ? (flags >> 2) & 3 : 0;  // 0 missing, 2 folder, else file
  const int kindB = folderThere ? (flags >> 4) & 3 : 0;

  Bytes a(lenA), b(lenB);
  for (auto& x : a) x = in.Byte(1);
  if (more & 4) {
    for (size_t i = 0; i < b.size(); ++i) b[i] = i < a.size() ? a[i] : 1;  // a copy of the primary, maybe cut or grown
  } else {
    for (auto& x : b) x = in.Byte(1);
  }
  if ((more & 1) && a.size() >= 86) a[85] = Sum85(First86(a));
  if ((more & 2) && b.size() >= 86) b[85] = Sum85(First86(b));
  if ((more & 8) && !b.empty()) b[b.size() > 85 ? 84 : b.size() - 1] ^= 0x01;  // one bit away from the primary

  const Paths& where = vaq ? kVaq : kNand;
  MemFileOps files;
  files.AddFolder(u"\\NandFlash");
  if (vaq && vaqIsFile) files.PutFile(u"\\VAQFlash", {7});
  else if (vaq) files.AddFolder(u"\\VAQFlash");
  if (folderThere) files.AddFolder(where.folder);
  auto place = [&](int kind, const CString& path, const Bytes& bytes) {
    if (kind == 2) files.AddFolder(path);
    else if (kind != 0) files.PutFile(path, bytes);
  };
  place(kindA, where.file, a);
  place(kindB, where.bak, b);
  if (folderThere && (flags & 0x80)) {
    files.PutFile(where.fileDamaged, {0xEE});
    files.PutFile(where.bakDamaged, {0xEE, 0xEE});
  }
  if (vaq && (flags & 0x40)) {  // the other location's copies are never the store's business
    files.AddFolder(kNand.folder);
    files.PutFile(kNand.file, a);
    files.PutFile(kNand.bak, b);
  }

  Tree tree = files.Nodes();
  Loaded want = ModelConstruct(tree, where);
  CSettingsFile store(files);
  CheckStore(store, want, files, tree, "load");

  while (in.Left() >= 2) {
    const std::uint8_t i = in.Byte();
    const UINT index = i >= 0xF0 ? (0xFFFFFF00u | i) : i;
    const UINT value = in.Byte() * 0x01010101u;  // the high bits must be dropped
    store.SetOption(index, value);
    if (index < 85) want.record[index] = static_cast<std::uint8_t>(value);
  }

  // Save writes the primary whole, then copies it over the backup; FALSE only when the primary
  // cannot be written, and then nothing changes.
  const bool canWrite = IsFolder(tree, where.folder) && !IsFolder(tree, where.file);
  const BOOL saved = store.Save();
  FUZZ_CHECK(bool(saved) == canWrite, "save returned %d with the folder %s and a folder at the primary %s", saved,
             IsFolder(tree, where.folder) ? "there" : "missing", IsFolder(tree, where.file) ? "yes" : "no");
  if (saved) {
    want.record[85] = Sum85(want.record);
    const Bytes out(want.record.begin(), want.record.end());
    tree[where.file] = MemFileOps::Node{MemFileOps::Kind::File, out};
    ModelCopy(tree, where.file, where.bak);
    FUZZ_CHECK(FileAt(files.Nodes(), where.file) && *FileAt(files.Nodes(), where.file) == out && Valid(out),
               "primary after save");
    FUZZ_CHECK(IsFolder(tree, where.bak) || (FileAt(files.Nodes(), where.bak) && *FileAt(files.Nodes(), where.bak) == out),
               "backup after save");
  }
  CheckStore(store, {want.record, want.ok}, files, tree, "save");

  // The next start loads what was saved: the primary is whole and valid, byte 40 is cleared again.
  Loaded again = ModelConstruct(tree, where);
  if (saved) {
    FUZZ_CHECK(again.ok, "a saved record did not load again");
    Record expect = want.record;
    expect[40] = 0;
    FUZZ_CHECK(again.record == expect, "reload of the saved record");
  }
  CSettingsFile second(files);
  CheckStore(second, again, files, tree, "second load");
  return 0;
}
