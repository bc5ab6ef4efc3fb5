// show, get, verify, export and diff: they read the store and change nothing on disk.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/fs/device_path.h"
#include "platform/fs/durable_file.h"
#include "tools/funsetup-ctl/commands.h"
#include "tools/funsetup-ctl/export_text.h"
#include "tools/funsetup-ctl/json_text.h"
#include "tools/funsetup-ctl/setting_names.h"
#include "tools/funsetup-ctl/store_view.h"

namespace ctl {
namespace {

// The file name of the copy whose bytes are in view.record, or "" when neither was taken.
std::string SourceName(const StoreView& view) {
  switch (view.plan.record) {
    case LoadSource::Primary:
      return FileName(view.where.file);
    case LoadSource::Backup:
      return FileName(view.where.bakFile);
    case LoadSource::Unchanged:
      break;
  }
  return "";
}

std::string CopyText(const CopyView& v) {
  if (!v.copy.Read()) return "missing";
  return std::string(v.copy.longer ? "more than " : "") + std::to_string(*v.copy.length) + " bytes, checksum " +
         (v.copy.Valid() ? "valid" : "NOT valid");
}

std::string CopyJson(const CopyView& v) {
  return JsonObject({{"path", JsonString(v.hostPath)},
                     {"present", JsonBool(v.copy.Read())},
                     {"length", v.copy.Read() ? std::to_string(*v.copy.length) : "null"},
                     {"longer", JsonBool(v.copy.longer)},
                     {"valid", JsonBool(v.copy.Valid())}});
}

// Values are the same words that `get` prints, as JSON strings. Bytes without a name are not
// included.
std::string SettingsJson(const SettingsRecord& record) {
  std::vector<std::pair<std::string, std::string>> members;
  for (const Setting& s : NamedSettings()) members.emplace_back(s.name, JsonString(ShowValue(s, record)));
  return JsonObject(members);
}

// Reading commands that need a record refuse one the dialog would not load.
bool RefuseUnloaded(const std::string& command, const StoreView& view, int* status) {
  // *status is written only on refusal, so the callers return it only when this is true.
  if (view.plan.loaded) return false;
  *status = Fail(command, VerdictText(view), 1);
  return true;
}

}  // namespace

// Shows whatever was read, even a record that would not load, and returns 0 whatever the verdict.
// A script that wants the verdict as an exit status uses RunVerify.
int RunShow(const Options& options, const Operands& operands) {
  if (!operands.empty()) return Fail("show", "takes no operands (got " + operands[0] + ")", 2);
  const StoreView view = ViewStore();
  if (options.json) {
    std::vector<std::string> actions;
    // The false asks for the "copy" wording and not "copied", since nothing has been done.
    for (const std::string& a : DescribeActions(view.plan, view.where, false)) actions.push_back(JsonString(a));
    // source and settings are null when no copy supplied bytes. That is a different test from
    // loaded: a damaged copy gives loaded false with both members filled.
    PrintLine(JsonObject({{"root", JsonString(fs::DeviceRoot())},
                          {"folder", JsonString(fs::HostPath(view.where.folder))},
                          {"loaded", JsonBool(view.plan.loaded)},
                          {"source", view.plan.record == LoadSource::Unchanged ? "null" : JsonString(SourceName(view))},
                          {"settings", view.plan.record == LoadSource::Unchanged ? "null" : SettingsJson(view.record)},
                          {"primary", CopyJson(view.primary)},
                          {"backup", CopyJson(view.backup)},
                          {"equal", JsonBool(view.equal)},
                          {"load_actions", JsonArray(actions)},
                          {"verdict", JsonString(VerdictName(VerdictOf(view)))}}));
    return 0;
  }
  const std::string folder = fs::HostPath(view.where.folder);
  // Without a source, view.record holds only filler ones, which would print each switch as "on".
  // The loop below therefore stops before its first line.
  const bool nothingRead = view.plan.record == LoadSource::Unchanged;
  PrintLine(view.plan.loaded ? "settings in " + folder + " (as loaded from " + SourceName(view) + "):"
            : nothingRead    ? "no settings in " + folder + "; the dialog would show every switch off"
                             : "settings in " + folder + " would not load; the dialog would show every switch " +
                                "off. The bytes of " + SourceName(view) + ":");
  for (const Setting& s : NamedSettings()) {
    if (nothingRead) break;
    const std::string value = ShowValue(s, view.record);
    // Values start in a common column: "usb" gets 13 spaces after it. The min caps the name at 15,
    // so a longer one still gets one space and the unsigned subtraction cannot wrap.
    std::string line = "  " + s.name + std::string(16 - std::min<size_t>(s.name.size(), 15), ' ') + value;
    if (s.kind == SettingKind::TvSource && value == "off") {
      line += " (the dialog ticks cmmb_soft, its first source, for a group with none set)";
    }
    PrintLine(line);
  }
  if (!nothingRead)   PrintLine("  other bytes: funsetup-ctl export lists every byte");
  PrintLine(FileName(view.where.file) + ": " + CopyText(view.primary));
  PrintLine(FileName(view.where.bakFile) + ": " + CopyText(view.backup) +
            (view.equal ? "; equal to " + FileName(view.where.file) : ""));
  PrintLine("verdict: " + VerdictText(view));
  return 0;
}

// Resolves each name before the store is read, so one wrong name ends the command with status 2
// and no values printed. Values come out in the order of the operands, and a name given twice
// appears twice.
int RunGet(const Options& options, const Operands& operands) {
  if (operands.empty()) return Fail("get", "name at least one setting (funsetup-ctl show lists them)", 2);
  std::vector<Setting> settings;
  for (const std::string& name : operands) {
    std::string why;
    const auto s = FindSetting(name, &why);
    if (!s) return Fail("get", why, 2);
    settings.push_back(*s);
  }
  const StoreView view = ViewStore();
  int status = 0;
  // Comes before the output, so a script never receives values from a record that would not load.
  if (RefuseUnloaded("get", view, &status)) return status;
  std::vector<std::pair<std::string, std::string>> members;
  for (const Setting& s : settings) {
    // Without --json each value is a line of its own, and a failed write ends the command with
    // status 1.
    if (options.json) members.emplace_back(s.name, JsonString(ShowValue(s, view.record)));
    else if (!PrintLine(ShowValue(s, view.record))) return 1;
  }
  if (options.json && !PrintLine(JsonObject(members))) return 1;
  return 0;
}

// The exit status is the numeric value of Verdict, and the JSON "status" member carries the same
// number. Renumbering that enum therefore changes what scripts see.
int RunVerify(const Options& options, const Operands& operands) {
  if (!operands.empty()) return Fail("verify", "takes no operands (got " + operands[0] + ")", 2);
  const StoreView view = ViewStore();
  const Verdict verdict = VerdictOf(view);
  if (options.json) {
    PrintLine(JsonObject({{"verdict", JsonString(VerdictName(verdict))},
                          {"status", std::to_string(static_cast<int>(verdict))},
                          {"message", JsonString(VerdictText(view))}}));
  } else {
    PrintLine(VerdictText(view));
  }
  return static_cast<int>(verdict);
}

int RunExport(const Options& options, const Operands& operands) {
  if (operands.size() > 1) return Fail("export", "takes one FILE at most", 2);
  const std::string path = operands.empty() ? "-" : operands[0];
  const StoreView view = ViewStore();
  int status = 0;
  if (RefuseUnloaded("export", view, &status)) return status;
  const std::string from = fs::HostPath(view.plan.record == LoadSource::Backup ? view.where.bakFile : view.where.file);
  if (path == "-") {
    if (!options.json) return std::fputs(FormatExport(view.record, from).c_str(), stdout) >= 0 ? 0 : 1;
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [name, value] : ExportLines(view.record)) members.emplace_back(name, JsonString(value));
    return PrintLine(JsonObject({{"format", std::to_string(kExportFormat)}, {"settings", JsonObject(members)}})) ? 0 : 1;
  }
  const std::string text = FormatExport(view.record, from);
  fs::Failure failure;
  if (!fs::WriteOutputFile(path, text.data(), text.size(), &failure)) {
    return Fail("export", "cannot write " + path + ": " + fs::Describe(failure), 1);
  }
  if (options.json) PrintLine(JsonObject({{"exported", JsonString(path)}}));
  return 0;
}

}  // namespace ctl
