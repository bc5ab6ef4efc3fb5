#include "tools/funsetup-ctl/fresh_apply.h"

#include <set>

#include "settings/option_catalogue.h"
#include "settings/settings_file.h"

namespace ctl {
namespace {

// A unit whose flash holds nothing and takes nothing.
class NoFiles final : public fs::IFileOps {
 public:
  bool Exists(const CString&) override { return false; }
  bool CreateFolder(const CString&) override { return false; }
  std::optional<size_t> ReadUpTo(const CString&, void*, size_t) override { return std::nullopt; }
  bool WriteWhole(const CString&, const void*, size_t, fs::Failure*) override { return false; }
  bool CopyReplace(const CString&, const CString&, fs::Failure*) override { return false; }
  bool MoveReplace(const CString&, const CString&, fs::Failure*) override { return false; }
};

}  // namespace

SettingsRecord FreshApplyRecord() {
  NoFiles nothing;
  CSettingsFile store(nothing);
  std::set<UINT> ticked;
  LoadOptionChecks(store, [&](UINT id) { ticked.insert(id); });
  SaveOptionChecks([&](UINT id) { return ticked.count(id) > 0; }, store);
  SettingsRecord record = store.Record();
  // Worked out after the save rule has run, so that it covers the saved options, and put into the
  // returned copy.
  record[CHECKSUM_OFFSET] = store.CalcChecksum();
  return record;
}

}  // namespace ctl
