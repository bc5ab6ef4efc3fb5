#include "settings/load_plan.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

enum class Need : BYTE { Any, Yes, No };

struct LoadRule {
  Need primaryRead;
  Need backupRead;
  Need equal;
  Need primaryValid;
  Need backupValid;
  LoadPlan plan;
};

using N = Need;
using S = LoadSource;
using F = LoadAction;

// Tried top to bottom; the first row that fits decides. No copy that fails its
// checksum survives a load unless both copies are identical; a copy that goes
// is set aside, not deleted, so its bytes stay for recovery.
constexpr LoadRule LOAD_RULES[] = {
    {N::No, N::No, N::Any, N::Any, N::Any, {S::Unchanged, F::None, F::None, FALSE}},
    {N::No, N::Yes, N::Any, N::Any, N::Yes, {S::Backup, F::CopyBackupOverPrimary, F::None, TRUE}},
    {N::No, N::Yes, N::Any, N::Any, N::No, {S::Backup, F::SetBackupAside, F::None, FALSE}},
    {N::Yes, N::No, N::Any, N::Yes, N::Any, {S::Primary, F::CopyPrimaryOverBackup, F::None, TRUE}},
    {N::Yes, N::No, N::Any, N::No, N::Any, {S::Primary, F::SetPrimaryAside, F::None, FALSE}},
    {N::Yes, N::Yes, N::Yes, N::Any, N::Any, {S::Primary, F::None, F::None, TRUE}},
    {N::Yes, N::Yes, N::No, N::Yes, N::Any, {S::Primary, F::SetBackupAside, F::CopyPrimaryOverBackup, TRUE}},
    {N::Yes, N::Yes, N::No, N::No, N::Yes, {S::Backup, F::SetPrimaryAside, F::CopyBackupOverPrimary, TRUE}},
    {N::Yes, N::Yes, N::No, N::No, N::No, {S::Backup, F::SetPrimaryAside, F::SetBackupAside, FALSE}},
};

constexpr bool Fits(Need need, bool fact) { return need == Need::Any || (need == Need::Yes) == fact; }

}  // namespace

SettingsCopy ReadSettingsCopy(fs::IFileOps& files, const CString& path) {
  SettingsCopy copy;
  if (!files.Exists(path)) return copy;
  // One byte past the record tells a long file from a whole one without reading the rest.
  std::array<BYTE, SETTINGS_RECORD_SIZE + 1> buf{};
  const std::optional<size_t> got = files.ReadUpTo(path, buf.data(), buf.size());
  if (!got) return copy;
  copy.longer = *got > SETTINGS_RECORD_SIZE;
  copy.length = std::min(*got, SETTINGS_RECORD_SIZE);
  std::copy_n(buf.begin(), SETTINGS_RECORD_SIZE, copy.bytes.begin());
  return copy;
}

bool CopiesEqual(const SettingsCopy& primary, const SettingsCopy& backup) {
  return primary.Whole() && backup.Whole() && primary.bytes == backup.bytes;
}

LoadPlan PlanLoad(const SettingsCopy& primary, const SettingsCopy& backup) {
  const bool equal = CopiesEqual(primary, backup);
  for (const LoadRule& rule : LOAD_RULES) {
    if (Fits(rule.primaryRead, primary.Read()) && Fits(rule.backupRead, backup.Read()) && Fits(rule.equal, equal) &&
        Fits(rule.primaryValid, primary.Valid()) && Fits(rule.backupValid, backup.Valid())) {
      return rule.plan;
    }
  }
  return LOAD_RULES[std::size(LOAD_RULES) - 1].plan;  // unreachable: the rows cover every case
}
