// set, repair, defaults and import: they write the store as the dialog does,
// under its lock, and say what they changed.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <set>

#include "platform/fs/device_path.h"
#include "tools/funsetup-ctl/commands.h"
#include "tools/funsetup-ctl/export_text.h"
#include "tools/funsetup-ctl/fresh_apply.h"
#include "tools/funsetup-ctl/json_text.h"
#include "tools/funsetup-ctl/shown_text.h"
#include "tools/funsetup-ctl/store_view.h"
#include "tools/funsetup-ctl/store_writer.h"

namespace ctl {
namespace {

std::string Saved(const StoreView& view) {
  return "saved " + view.primary.hostPath + " and " + FileName(view.where.bakFile);
}

// The lock, the folders, and a view of the store taken under the lock.
struct WriteSession {
  // Stays in the session, so the lock object lives until the command that began the session
  // returns.
  std::optional<fs::RootLock> lock;
  StoreView before;
};

// The folders are made before the lock is asked for, so they can exist afterwards even when the
// lock is refused. The view comes last: taken earlier, it could be out of date by the time another
// holder lets go of the lock. Repair passes `prepare` as false and so makes no folders.
std::optional<WriteSession> Begin(const Options& options, bool prepare, std::string* why) {
  WriteSession s;
  if (prepare && !PrepareRoot(why)) return std::nullopt;
  s.lock = LockForWrite(options.waitSeconds, why);
  if (!s.lock) return std::nullopt;
  s.before = ViewStore();
  return s;
}

// Writes over a store that loads, or a whole record over one that does not.
int Write(const std::string& command, const Options& options, const std::vector<ByteWrite>& writes, bool whole,
          const std::vector<std::string>& names) {
  std::string why;
  auto session = Begin(options, true, &why);
  if (!session) return Fail(command, why, 1);
  // Must come before LoadQuietly, whose load may already move or replace files; returning here
  // leaves both copies as they were found. A whole record passes, since it needs nothing from the
  // old one.
  if (!whole && !session->before.plan.loaded) {
    return Fail(command, VerdictText(session->before) + "; import a whole export or run defaults", 1);
  }
  std::optional<CSettingsFile> store;
  LoadQuietly(store);
  // Saving would replace a damaged copy the load could not set aside.
  if (session->before.plan.ChangesFiles()) {
    // Only a failed set-aside stops the write. A failed copy step does not, because SaveWrites
    // goes on to check that both copies hold the new record.
    const RepairOutcome repair = JudgeRepair(session->before);
    if (repair.setAsideFailed) return Fail(command, repair.failed + "; nothing written", 1);
  }
  if (!SaveWrites(*store, writes, &why)) return Fail(command, why, 1);
  const StoreView after = ViewStore();
  if (options.json) {
    std::vector<std::string> quoted;
    for (const std::string& n : names) quoted.push_back(JsonString(n));
    PrintLine(JsonObject({{"saved", JsonString(after.primary.hostPath)}, {"settings", JsonArray(quoted)}}));
  } else {
    PrintLine(Saved(after));
  }
  return 0;
}

// Only "y" and "yes" in lower case go ahead; an empty line, "Y" or the end of input counts as no.
// Without a terminal it refuses rather than waits, so a script has to pass --yes.
bool Confirmed(const std::string& question, const Options& options, std::string* why) {
  if (options.yes) return true;
  if (!::isatty(STDIN_FILENO)) {
    *why = "no terminal to ask on; give --yes to go ahead";
    return false;
  }
  // The question contains the device root, a path from outside, so ShownText turns an ESC in it
  // into \x1b before it reaches the terminal.
  std::fprintf(stderr, "%s [y/N] ", ShownText(question).c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer) || (answer != "y" && answer != "yes")) {
    *why = "not confirmed; nothing written";
    return false;
  }
  return true;
}

}  // namespace

int RunSet(const Options& options, const Operands& operands) {
  if (operands.empty()) return Fail("set", "give NAME=VALUE pairs (funsetup-ctl show lists the names)", 2);
  // Every pair is checked before anything is written.
  std::vector<ByteWrite> writes;
  std::vector<std::string> names;
  // Holds byte indexes over all pairs, not names, so two different settings that touch the same
  // byte are refused as well as one name given twice.
  std::set<UINT> given;
  for (const std::string& pair : operands) {
    // Splits at the first '=', so A=B=C gives the name A and the value B=C, and A= hands an empty
    // value to ParseValue.
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) return Fail("set", "not a NAME=VALUE pair: " + pair, 2);
    std::string why;
    const auto setting = FindSetting(pair.substr(0, eq), &why);
    if (!setting) return Fail("set", why, 2);
    const auto bytes = ParseValue(*setting, pair.substr(eq + 1), &why);
    if (!bytes) return Fail("set", why, 2);
    for (const ByteWrite& w : *bytes) {
      if (!given.insert(w.index).second) return Fail("set", setting->name + " sets byte " + std::to_string(w.index) + " twice", 2);
    }
    writes.insert(writes.end(), bytes->begin(), bytes->end());
    names.push_back(setting->name);
  }
  return Write("set", options, writes, false, names);
}

int RunImport(const Options& options, const Operands& operands) {
  if (operands.size() != 1) return Fail("import", "give one FILE", 2);
  std::string why;
  const auto text = ReadExportFile(operands[0], &why);
  if (!text) return Fail("import", why, 1);
  const auto imported = ParseExport(*text, operands[0], &why);
  if (!imported) return Fail("import", why + "; nothing written", 1);
  if (imported->writes.empty()) return Fail("import", operands[0] + " gives no settings; nothing written", 1);
  // Complete() decides whether the file may stand in for a store that does not load. An export
  // with only some of the settings needs a loadable store to supply the rest.
  return Write("import", options, imported->writes, imported->Complete(), {operands[0]});
}

int RunDefaults(const Options& options, const Operands& operands) {
  if (!operands.empty()) return Fail("defaults", "takes no operands (got " + operands[0] + ")", 2);
  std::string why;
  // Asked before Write takes the lock, so a question left unanswered does not keep other writers
  // out.
  if (!Confirmed("Replace every setting on " + fs::DeviceRoot() + " with what Apply writes on a fresh unit?", options,
                 &why)) {
    return Fail("defaults", why, 1);
  }
  const SettingsRecord fresh = FreshApplyRecord();
  std::vector<ByteWrite> writes;
  // Gives every index from 0 to OPTION_COUNT - 1 a value, which is why Write can be told the
  // record is whole and go ahead over a store that does not load.
  for (UINT i = 0; i < OPTION_COUNT; ++i) writes.push_back({i, fresh[i]});
  return Write("defaults", options, writes, true, {"defaults"});
}

// Lets the store's own load do the repair, then judges it twice: JudgeRepair checks the planned
// steps one by one, and a second ViewStore shows whether the result loads. The load is skipped
// when the plan changes no files. Bad operands return 2, other failures 1.
int RunRepair(const Options& options, const Operands& operands) {
  if (!operands.empty()) return Fail("repair", "takes no operands (got " + operands[0] + ")", 2);
  std::string why;
  auto session = Begin(options, false, &why);
  if (!session) return Fail("repair", why, 1);
  const StoreView& before = session->before;
  RepairOutcome outcome;
  if (before.plan.ChangesFiles()) {
    std::optional<CSettingsFile> store;
    LoadQuietly(store);  // its load is the repair, exactly as the dialog's start does it
    outcome = JudgeRepair(before);
  }
  const std::vector<std::string>& done = outcome.done;
  const StoreView after = ViewStore();
  const Verdict verdict = VerdictOf(after);
  // Loadable, nothing more the load would change, and no copy of the record lost on the way.
  const bool repaired = after.plan.loaded && !after.plan.ChangesFiles();
  // Printed ahead of the failure checks below, so the steps that took are reported even when the
  // command then fails.
  if (options.json) {
    std::vector<std::string> quoted;
    for (const std::string& d : done) quoted.push_back(JsonString(d));
    PrintLine(JsonObject({{"changed", JsonArray(quoted)}, {"verdict", JsonString(VerdictName(verdict))}}));
  } else {
    if (done.empty() && outcome.failed.empty()) PrintLine("nothing to repair");
    for (const std::string& d : done) PrintLine(d);
  }
  // The most specific reason goes first: the step that failed, then a store that loaded before but
  // is not settled now, then one that still has nothing to load. Setting damaged copies aside can
  // therefore succeed step by step and still end in status 1, because no loadable record is left.
  if (!outcome.failed.empty()) return Fail("repair", outcome.failed, 1);
  if (before.plan.ChangesFiles() && before.plan.loaded && !repaired) {
    return Fail("repair", "the repair did not take: " + VerdictText(after), 1);
  }
  if (!after.plan.loaded) return Fail("repair", VerdictText(after) + "; import an export or run defaults", 1);
  return 0;
}

}  // namespace ctl
