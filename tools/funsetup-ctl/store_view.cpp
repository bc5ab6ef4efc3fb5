/*
 * Reads both copies of the settings record, works out what a load would do with them, and turns
 * that into words and a verdict. ViewStore takes the snapshot the rest works on: the verdict
 * functions interpret its plan and the state of its copies, while JudgeRepair needs a snapshot
 * from before a load and compares it with the files that load left behind. DescribeAction supplies
 * the wording for both the forecast and the report.
 */
#include "tools/funsetup-ctl/store_view.h"

#include <filesystem>

#include "platform/base/utf.h"
#include "platform/fs/device_path.h"

namespace ctl {
namespace {

CopyView ViewCopy(fs::IFileOps& files, const CString& path) {
  CopyView v;
  v.hostPath = fs::HostPath(path);
  v.copy = ReadSettingsCopy(files, path);
  return v;
}

}  // namespace

// Takes what follows the last backslash: \NandFlash\Settings.ini gives Settings.ini. Without a
// backslash find_last_of returns npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string FileName(const CString& devicePath) {
  const std::string s = utf::ToUtf8(devicePath);
  return s.substr(s.find_last_of('\\') + 1);
}

StoreView ViewStore() {
  fs::IFileOps& files = fs::DefaultFileOps();
  StoreView view;
  view.where = LocateSettings(files);
  view.primary = ViewCopy(files, view.where.file);
  view.backup = ViewCopy(files, view.where.bakFile);
  view.equal = CopiesEqual(view.primary.copy, view.backup.copy);
  view.plan = PlanLoad(view.primary.copy, view.backup.copy);
  view.record.fill(1);
  // Only these two sources replace the fill; for any other value of plan.record the 1s stay.
  if (view.plan.record == LoadSource::Primary) view.record = view.primary.copy.bytes;
  if (view.plan.record == LoadSource::Backup) view.record = view.backup.copy.bytes;
  return view;
}

std::string DescribeAction(LoadAction action, const SettingsLocation& where, bool past) {
  const std::string file = FileName(where.file), bak = FileName(where.bakFile);
  // Only the copy wording has two tenses, since "set X aside" reads the same before and after.
  const std::string copy = past ? "copied " : "copy ", aside = "set ";
  switch (action) {
    case LoadAction::None:
      return {};
    case LoadAction::CopyBackupOverPrimary:
      return copy + bak + " over " + file;
    case LoadAction::CopyPrimaryOverBackup:
      return copy + file + " over " + bak;
    case LoadAction::SetPrimaryAside:
      return aside + file + " aside as " + FileName(where.damagedFile);
    case LoadAction::SetBackupAside:
      return aside + bak + " aside as " + FileName(where.damagedBakFile);
  }
  return {};
}

std::vector<std::string> DescribeActions(const LoadPlan& plan, const SettingsLocation& where, bool past) {
  std::vector<std::string> out;
  for (LoadAction a : {plan.first, plan.second}) {
    if (a != LoadAction::None) out.push_back(DescribeAction(a, where, past));
  }
  return out;
}

// Compares the target of each planned step with the bytes `before` holds for its source, so
// `before` must have been taken ahead of the load. A step took when its target now has the same
// length and bytes. The first that did not ends the walk, so `done` never names a step that comes
// after a failed one.
RepairOutcome JudgeRepair(const StoreView& before) {
  fs::IFileOps& files = fs::DefaultFileOps();
  const SettingsLocation& where = before.where;
  auto holds = [&](const CString& path, const SettingsCopy& copy) {
    const SettingsCopy now = ReadSettingsCopy(files, path);
    return now.length == copy.length && now.bytes == copy.bytes;
  };
  RepairOutcome out;
  for (LoadAction a : {before.plan.first, before.plan.second}) {
    const bool primaryAside = a == LoadAction::SetPrimaryAside, backupAside = a == LoadAction::SetBackupAside;
    bool took = true;
    if (primaryAside) took = holds(where.damagedFile, before.primary.copy);
    if (backupAside) took = holds(where.damagedBakFile, before.backup.copy);
    if (a == LoadAction::CopyBackupOverPrimary) took = holds(where.file, before.backup.copy);
    if (a == LoadAction::CopyPrimaryOverBackup) took = holds(where.bakFile, before.primary.copy);
    if (a == LoadAction::None) continue;
    if (took) {
      out.done.push_back(DescribeAction(a, where, true));
      continue;
    }
    if (primaryAside || backupAside) {
      const std::string copy = FileName(primaryAside ? where.file : where.bakFile);
      const CString& aside = primaryAside ? where.damagedFile : where.damagedBakFile;
      std::error_code ec;
      // symlink_status does not follow a link, so a link at the aside name counts as something
      // that is not a file, even when it leads to one. With nothing there, or a regular file, no
      // reason is added.
      const auto status = std::filesystem::symlink_status(fs::HostPath(aside), ec);
      const std::string what = std::filesystem::is_directory(status) ? " (a folder is there)"
                               : std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)
                                   ? " (something that is not a file is there)"
                                   : "";
      out.failed = "cannot set " + copy + " aside as " + FileName(aside) + what + "; " + copy + " is kept as it was";
      out.setAsideFailed = true;
    } else {
      out.failed = "cannot " + DescribeAction(a, where, false);
    }
    break;  // the load goes no further either
  }
  return out;
}

// The order of the tests matters: a store where neither copy was read is told apart from one that
// would not load, and a pending repair is reported ahead of a wrong checksum. The last test is
// reached only when the store loads without changing files, so an invalid copy there is one the
// load accepts as it stands.
Verdict VerdictOf(const StoreView& view) {
  if (!view.primary.copy.Read() && !view.backup.copy.Read()) return Verdict::NoSettings;
  if (!view.plan.loaded) return Verdict::WouldNotLoad;
  if (view.plan.ChangesFiles()) return Verdict::WouldRepair;
  if (!view.primary.copy.Valid() || !view.backup.copy.Valid()) return Verdict::UncheckedTwins;
  return Verdict::Good;
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Good:
      return "good";
    case Verdict::WouldRepair:
      return "would-repair";
    case Verdict::WouldNotLoad:
      return "would-not-load";
    case Verdict::NoSettings:
      return "no-settings";
    case Verdict::UncheckedTwins:
      return "checksum-wrong";
  }
  return "";
}

std::string VerdictText(const StoreView& view) {
  auto actions = [&] {
    std::string s;
    for (const std::string& a : DescribeActions(view.plan, view.where, false)) s += (s.empty() ? "" : ", then ") + a;
    return s;
  };
  const std::string folder = fs::HostPath(view.where.folder);
  switch (VerdictOf(view)) {
    case Verdict::Good:
      return "both copies in " + folder + " are valid and equal";
    case Verdict::WouldRepair:
      return "the load would repair a copy in " + folder + ": " + actions();
    case Verdict::WouldNotLoad:
      return "the settings in " + folder + " would not load: no valid copy (the load would " + actions() + ")";
    case Verdict::NoSettings:
      return "no settings in " + folder + ": neither copy is there";
    case Verdict::UncheckedTwins:
      return "both copies in " + folder +
             " are identical but fail their checksum: the load takes them unchecked; a save rewrites it";
  }
  return {};
}

}  // namespace ctl
