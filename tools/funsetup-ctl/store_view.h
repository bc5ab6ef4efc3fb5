// The settings store of the current device root as the dialog's load would
// find it, read without changing anything: both copies, the load's plan, and
// the record the store would then hold.
#pragma once

#include <string>
#include <vector>

#include "settings/load_plan.h"
#include "settings/settings_file.h"

namespace ctl {

struct CopyView {
  std::string hostPath;
  SettingsCopy copy;  // as the load reads it
};

struct StoreView {
  SettingsLocation where;
  CopyView primary;
  CopyView backup;
  bool equal = false;  // as the load compares them
  LoadPlan plan{};
  // The bytes the store would hold after the load (all 1 when it read
  // nothing), as on disk: the store clears byte 40 in memory only.
  SettingsRecord record{};
};

StoreView ViewStore();

// What the load would do to the files, in words: "copy Settings.ini over Settings.ini.bak".
std::string DescribeAction(LoadAction action, const SettingsLocation& where, bool past);
// Each action of the plan in words, first then second; none when the load changes nothing.
std::vector<std::string> DescribeActions(const LoadPlan& plan, const SettingsLocation& where, bool past);

// What a load that ran did of the plan `before` showed, judged by the files afterwards: the
// steps that took, in words, and the first that did not ("cannot set Settings.ini aside as
// Settings.ini.damaged (a folder is there); Settings.ini is kept as it was").
struct RepairOutcome {
  std::vector<std::string> done;
  std::string failed;          // empty when every step took
  bool setAsideFailed = false;  // a damaged copy is still at its name, kept
};
RepairOutcome JudgeRepair(const StoreView& before);

// The verdict of verify; the values are its exit statuses.
enum class Verdict : int { Good = 0, WouldRepair = 3, WouldNotLoad = 4, NoSettings = 5, UncheckedTwins = 6 };
Verdict VerdictOf(const StoreView& view);
// One line: "both copies valid and equal", "the load would set Settings.ini aside ..."
std::string VerdictText(const StoreView& view);
const char* VerdictName(Verdict verdict);

// The file name alone, for short messages.
std::string FileName(const CString& devicePath);

}  // namespace ctl
