// diff: this root's settings against another root's or an export file's.
#include <filesystem>
#include <set>

#include "platform/fs/device_path.h"
#include "settings/option_catalogue.h"
#include "tools/funsetup-ctl/commands.h"
#include "tools/funsetup-ctl/export_text.h"
#include "tools/funsetup-ctl/json_text.h"
#include "tools/funsetup-ctl/store_view.h"

namespace ctl {
namespace {

// Status when the comparison could not be made at all; 1 is already taken by "compared, and
// differences were found".
constexpr int kDiffTrouble = 2;

// Joins the bytes as "byte.34=2 byte.35=0", the same numbered form an export uses for values that
// have no name.
std::string RawBytes(const std::vector<UINT>& bytes, const SettingsRecord& r) {
  std::string s;
  for (UINT i : bytes) {
    if (!s.empty()) s += ' ';
    s += "byte." + std::to_string(i) + "=" + std::to_string(r[i]);
  }
  return s;
}

// The other side's record, and which bytes it gives (an export may give only some).
struct OtherSide {
  SettingsRecord record{};
  std::set<UINT> given;
};

std::optional<OtherSide> ReadOther(const std::string& other, const SettingsRecord& here, std::string* why) {
  OtherSide side;
  std::error_code ec;
  if (std::filesystem::is_directory(other, ec)) {
    const std::string ownRoot = fs::DeviceRoot();
    fs::SetDeviceRoot(std::filesystem::absolute(other, ec).lexically_normal().string());
    const StoreView view = ViewStore();
    // The verdict's paths are the other root's only while it is the device root.
    const std::string verdict = VerdictText(view);
    fs::SetDeviceRoot(ownRoot);
    if (!view.plan.loaded) {
      *why = verdict;
      return std::nullopt;
    }
    side.record = view.record;
    for (UINT i = 0; i < OPTION_COUNT; ++i) side.given.insert(i);
    return side;
  }
  const auto text = ReadExportFile(other, why);
  if (!text) return std::nullopt;
  const auto imported = ParseExport(*text, other, why);
  if (!imported) return std::nullopt;
  side.record = here;
  for (const ByteWrite& w : imported->writes) {
    side.record[w.index] = w.value;
    side.given.insert(w.index);
  }
  return side;
}

}  // namespace

int RunDiff(const Options& options, const Operands& operands) {
  if (operands.size() != 1) return Fail("diff", "give one OTHER: a device root or an export file", 2);
  const StoreView view = ViewStore();
  if (!view.plan.loaded) return Fail("diff", VerdictText(view), kDiffTrouble);
  std::string why;
  const auto other = ReadOther(operands[0], view.record, &why);
  if (!other) return Fail("diff", why, kDiffTrouble);

  std::vector<std::string> jsonItems;
  int differences = 0;
  for (const auto* list : {&NamedSettings(), &OtherBytes()}) {
    for (const Setting& s : *list) {
      const std::vector<UINT> bytes = BytesOf(s);
      bool differs = false;
      // Bytes missing from the other side never count as a difference: an export holding one line
      // is compared on that line's bytes alone.
      for (UINT i : bytes) differs = differs || (other->given.count(i) && view.record[i] != other->record[i]);
      if (!differs) continue;
      ++differences;
      std::string here = ShowValue(s, view.record), there = ShowValue(s, other->record);
      // Two groups can read as one source yet differ in their bytes.
      if (here == there) {
        here = RawBytes(bytes, view.record);
        there = RawBytes(bytes, other->record);
      }
      if (options.json) {
        jsonItems.push_back(JsonObject({{"name", JsonString(s.name)}, {"here", JsonString(here)}, {"other", JsonString(there)}}));
      } else {
        PrintLine(s.name + ": " + here + " here, " + there + " in " + operands[0]);
      }
    }
  }
  // JSON comes out as one object after the loop, even when nothing differs ("same" true, an empty
  // list); plain text prints nothing in that case.
  if (options.json) PrintLine(JsonObject({{"same", JsonBool(differences == 0)}, {"differences", JsonArray(jsonItems)}}));
  return differences == 0 ? 0 : 1;
}

}  // namespace ctl
