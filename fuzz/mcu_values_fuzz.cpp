// Feeds the stand-in's values file: missing, a folder in its place, or any bytes (past the read
// cap too), then sets of any item and value, then a save and a fresh load.
// Checks: every value after a load is one the item accepts; a set is stored exactly when the item
// accepts it; a save that reports success loads back as the same values; a failed save says why.
//
// Input: flags, the file's length (two bytes, little-endian), its bytes, then (item, value) sets.
#include <cstdint>
#include <string>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/mem_file_ops.h"
#include "peers/mcu-transfer/mcu_values.h"

namespace {

using Values = std::array<LPARAM, mcu::kItemCount>;

Values Read(const mcu::McuValues& v) {
  Values out{};
  for (UINT i = 0; i < mcu::kItemCount; ++i) FUZZ_CHECK(v.Get(i, &out[i]), "Get(%u) failed", i);
  LPARAM none = 0;
  FUZZ_CHECK(!v.Get(mcu::kItemCount, &none), "Get of an unknown item succeeded");
  return out;
}

void CheckAccepted(const Values& values, const char* when) {
  for (UINT i = 0; i < mcu::kItemCount; ++i)
    FUZZ_CHECK(mcu::Accepts(i, values[i]), "%s: %s = %d is outside %s", when, mcu::kItems[i].name, values[i],
               mcu::AcceptedRange(i).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  const std::uint8_t flags = in.Byte();
  const size_t length = in.Byte() | size_t{in.Byte()} << 8;
  const std::string text = in.Text(length);

  fuzz::MemFileOps files;
  files.AddFolder(u"\\NandFlash");
  if (flags & 1) files.AddFolder(u"\\NandFlash\\McuTransfer");
  const bool folderInTheWay = (flags & 1) && (flags & 4);
  if (folderInTheWay) files.AddFolder(mcu::kValuesDevicePath);
  else if ((flags & 1) && (flags & 2)) files.PutFile(mcu::kValuesDevicePath, fuzz::Bytes(text.begin(), text.end()));

  mcu::McuValues values(mcu::kValuesDevicePath, files);
  values.Load();
  Values want = Read(values);
  CheckAccepted(want, "load");

  while (in.Left() >= 5) {
    const UINT item = in.Byte() % 8;
    const LPARAM v = static_cast<LPARAM>(in.U32());
    const mcu::SetResult r = values.Set(item, v);
    const mcu::SetResult expect = item >= mcu::kItemCount ? mcu::SetResult::UnknownItem
                                  : mcu::Accepts(item, v)  ? mcu::SetResult::Stored
                                                           : mcu::SetResult::OutOfRange;
    FUZZ_CHECK(r == expect, "Set(%u, %d) gave %d, want %d", item, v, static_cast<int>(r), static_cast<int>(expect));
    if (r == mcu::SetResult::Stored) want[item] = v;
    FUZZ_CHECK(Read(values) == want, "values after Set(%u, %d)", item, v);
  }

  const bool unsaved = values.Unsaved();
  const bool saved = values.Save();
  // Only a folder where the file goes stops a save here.
  FUZZ_CHECK(saved == !(unsaved && folderInTheWay), "save gave %d with %s in the way", saved,
             folderInTheWay ? "a folder" : "nothing");
  if (!saved) {
    FUZZ_CHECK(!values.LastFailure().empty() && values.Unsaved(), "a failed save without a reason or still unsaved");
    return 0;
  }
  FUZZ_CHECK(!values.Unsaved(), "unsaved after a save");

  mcu::McuValues again(mcu::kValuesDevicePath, files);
  again.Load();
  FUZZ_CHECK(Read(again) == want, "a saved set of values loads back differently");
  const fuzz::MemFileOps::Node* file = files.Find(mcu::kValuesDevicePath);
  if (unsaved) FUZZ_CHECK(file && file->bytes.size() <= mcu::McuValues::kMaxFileBytes, "the saved file");
  return 0;
}
