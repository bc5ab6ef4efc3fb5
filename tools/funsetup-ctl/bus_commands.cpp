#include "tools/funsetup-ctl/bus_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "mcu/mcu_protocol.h"
#include "platform/bus/bus.h"
#include "platform/dbg/dbg.h"
#include "platform/fs/root_lock.h"
#include "tools/funsetup-ctl/commands.h"
#include "tools/funsetup-ctl/json_text.h"
#include "tools/funsetup-ctl/mcu_items.h"
#include "tools/funsetup-ctl/mcu_session.h"
#include "tools/funsetup-ctl/monitor_bus.h"
#include "tools/funsetup-ctl/monitor_format.h"

namespace ctl {
namespace {

// --help and -h never get here: main.cpp answers them among a bus command's arguments.
struct McuArgs {
  // json and root start from the options given before the command; the same options among the
  // operands override them.
  bool json = false;
  std::string root;
  int timeoutMs = bus::kDefaultSendTimeoutMs;
  std::string verb;
  std::vector<std::string> words;
};

// Options may stand anywhere. The first word without a leading "--" becomes the verb and later
// ones its operands, so "fm_sens get" is refused with fm_sens as an unknown command. On failure
// the result is empty and *error holds the reason.
std::optional<McuArgs> ParseMcuArgs(const std::vector<std::string>& args, const BusCommandContext& context,
                                    std::string* error) {
  McuArgs out;
  out.json = context.json;
  out.root = context.root;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      out.json = true;
    } else if (a == "--root" || a.rfind("--root=", 0) == 0) {
      // "--root" is 6 characters, so anything longer is the "=" form with its value from index 7:
      // "--root=/mnt" gives "/mnt". A bare "--root=" and a "--root" at the end both give an empty
      // string, refused below.
      std::string dir = a.size() > 6 ? a.substr(7) : i + 1 < args.size() ? args[++i] : "";
      if (dir.empty()) {
        *error = "--root needs a folder";
        return std::nullopt;
      }
      // Made absolute against the working directory, with "." and ".." folded by text alone;
      // symbolic links are not resolved.
      out.root = std::filesystem::absolute(dir).lexically_normal().string();
    } else if (a == "--bus-timeout-ms" || a.rfind("--bus-timeout-ms=", 0) == 0) {
      std::string text;
      // The option name is 16 characters and the "=" sits at index 16, so "--bus-timeout-ms=500"
      // yields "500".
      if (a.size() > 16) text = a.substr(17);
      else if (i + 1 < args.size()) text = args[++i];
      auto ms = bus::ParseTimeoutMs(text);
      if (!ms) {
        *error = "--bus-timeout-ms takes whole milliseconds, 1 to 600000";
        return std::nullopt;
      }
      out.timeoutMs = *ms;
    } else if (a.rfind("--", 0) == 0) {
      *error = "unknown option " + a;
      return std::nullopt;
    } else if (out.verb.empty()) {
      out.verb = a;
    } else {
      out.words.push_back(a);
    }
  }
  // Checked after the loop, so a bad option is reported ahead of a missing or wrong verb.
  if (out.verb != "get" && out.verb != "set") {
    *error = out.verb.empty() ? "say get or set" : "unknown mcu command " + out.verb + " (get or set)";
    return std::nullopt;
  }
  return out;
}

// The dialog owns the MCU conversation while it runs: it takes every answer, and an answer it did
// not ask for clicks its boxes. So neither a set nor a query may go out then.
std::optional<fs::RootLock> TakeRoot(const std::string& root, std::string* why) {
  fs::RootLockHolder holder;
  // Under the tool's own name, as its writes take it: a dialog that starts meanwhile waits for it.
  auto lock = fs::RootLock::Acquire(root, "funsetup", fs::RootLockRequest{"funsetup-ctl", 0, {}}, &holder, why);
  if (!lock && holder.program == "funsetup" && holder.pid > 0) {
    std::string shown = root;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    *why = "funsetup is running on " + shown + " (pid " + std::to_string(holder.pid) +
           "); the dialog owns the MCU conversation";
  }
  return lock;
}

// Members keep the order in which the items were answered.
std::string ValuesJson(const std::vector<std::pair<UINT, LPARAM>>& values) {
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& [item, value] : values) members.emplace_back(McuItemName(item), std::to_string(value));
  return JsonObject(members);
}

}  // namespace

int RunMcu(const BusCommandContext& context, const std::vector<std::string>& args) {
  std::string error;
  auto parsed = ParseMcuArgs(args, context, &error);
  if (!parsed) return Fail("mcu", error + " (funsetup-ctl mcu --help)", 2);
  const std::string command = "mcu " + parsed->verb;
  // Every value is checked before anything is sent.
  auto requests = parsed->verb == "get" ? ParseMcuGets(parsed->words, &error) : ParseMcuSets(parsed->words, &error);
  // Nothing has been locked or sent yet, so status 2 means the MCU was left alone.
  if (!requests) return Fail(command, error, 2);

  std::string why;
  // Lives until RunMcu returns, so the lock covers every exchange, including those before a
  // failure.
  auto lock = TakeRoot(parsed->root, &why);
  if (!lock) return Fail(command, why, 1);
  // The platform's debug lines say the same as our one line, in the bus's words.
  dbg::SetSink([](const std::u16string&) {});
  auto session = McuSession::Open(parsed->timeoutMs, &why);
  if (!session) return Fail(command, why, 1);

  std::vector<std::pair<UINT, LPARAM>> answered;
  for (const McuRequest& r : *requests) {
    auto value = session->Exchange(r, &why);
    // A set succeeds only when the answer equals the request. Asked for 12 and answered 10, it
    // fails with "the MCU kept fm_sens 10 (asked for 12)". A query accepts whatever value comes
    // back.
    if (value && r.value != MCU_QUERY && *value != r.value) {
      why = std::string("the MCU kept ") + McuItemName(r.item) + " " + std::to_string(*value) + " (asked for " +
            std::to_string(r.value) + ")";
      value.reset();
    }
    if (!value) {
      // Earlier items of a set are not rolled back, so the message names them: if the third of
      // three fails, the first two are listed as already set.
      if (parsed->verb == "set" && !answered.empty()) {
        why += "; set before it:";
        for (const auto& a : answered) why += std::string(" ") + McuItemName(a.first);
      }
      return Fail(command, why, 1);
    }
    answered.emplace_back(r.item, *value);
    // Text lines go out as answers arrive, so a later failure leaves the earlier ones printed.
    // JSON waits for the whole list and prints no object on failure.
    if (!parsed->json && !PrintLine(std::string(McuItemName(r.item)) + " " + std::to_string(*value)))
      return Fail(command, std::string("cannot write the output (") + std::strerror(errno) + ")", 1);
  }
  if (parsed->json && !PrintLine(ValuesJson(answered)))
    return Fail(command, std::string("cannot write the output (") + std::strerror(errno) + ")", 1);
  return 0;
}

int RunMonitor(const BusCommandContext& context, const std::vector<std::string>& args) {
  bool json = context.json;
  // If both mode options are given, the later one wins.
  FollowMode mode = FollowMode::Auto;
  for (const std::string& a : args) {
    if (a == "--json") json = true;
    else if (a == "--eavesdrop") mode = FollowMode::Eavesdrop;
    else if (a == "--become-monitor") mode = FollowMode::Monitor;
    else return Fail("monitor", "unknown argument " + a + " (funsetup-ctl monitor --help)", 2);
  }
  // SIGPIPE is ignored (main.cpp): a reader that goes away fails the write, as EPIPE.
  bool readerGone = false;
  std::string why;
  const bool stopped = FollowBus(
      mode,
      [&](const BusMessage& m) {
        if (PrintLine(json ? FormatJson(m) : FormatText(m))) return true;
        // Only EPIPE counts as the reader leaving, which ends with status 0. Another write error,
        // such as a full disk, is reported with status 1.
        readerGone = errno == EPIPE;
        why = std::string("cannot write the output (") + std::strerror(errno) + ")";
        return false;
      },
      &why);
  if (stopped || readerGone) return 0;  // `monitor | head` ends when head has its lines
  return Fail("monitor", why, 1);
}

std::string McuHelp() {
  std::string items;
  // Item numbers must run from 0 without a gap, since the first one without a name ends the table.
  for (UINT i = 0; McuItemName(i); ++i) {
    // snprintf cuts a row at 79 characters, its newline included, so a longer range text would
    // need a larger buffer.
    char row[80];
    std::snprintf(row, sizeof row, "  %-12s %s\n", McuItemName(i), McuAcceptedRange(i).c_str());
    items += row;
  }
  // The default of 3000 is typed into this text, while the parser takes it from
  // bus::kDefaultSendTimeoutMs; a change to the constant has to be made here too.
  return "Usage: funsetup-ctl [--root DIR] [--json] mcu get ITEM...\n"
         "       funsetup-ctl [--root DIR] [--json] mcu set ITEM=VALUE...\n"
         "Asks the MCU transfer process for MCU-side settings, or changes them, over the window bus,\n"
         "in the setup dialog's place: as a window titled \"FunSetup\", each item with MSG_MCUSET\n"
         "(255 asks) and the MCU's MSG_MCUSETRETURN as its answer. It holds the device root's lock\n"
         "meanwhile, so no dialog starts in the middle, and refuses while the dialog runs there: the\n"
         "dialog owns the MCU conversation.\n"
         "Items and the values the MCU takes (decimal, or 0x hex):\n" +
         items +
         "Options:\n"
         "  --bus-timeout-ms N  bound on each item's send and answer, 1 to 600000 ms (default 3000)\n"
         "  --json              one object, {\"fm_sens\":12,...}, instead of \"fm_sens 12\" lines\n"
         "Exit status: 0 every item answered (a set: stored as asked); 1 refused or failed (the dialog\n"
         "runs, no bus, no MCU window, no answer within the bound, the MCU kept another value); 2 bad\n"
         "usage (unknown item, value out of range: then nothing is sent).\n";
}

std::string MonitorHelp() {
  return "Usage: funsetup-ctl [--json] monitor [--eavesdrop | --become-monitor]\n"
         "Prints every window message on the bus as it passes, one line each, until SIGINT or SIGTERM:\n"
         "  MSG_MCUSET item=fm_sens value=12 from :1.7 to :1.3 send hwnd=65536\n"
         "  MSG_SETUP_STARTED wparam=3 lparam=6666 from :1.9 broadcast\n"
         "(send, post: SendMessage and PostMessage to one process; broadcast: a posted HWND_BROADCAST).\n"
         "It becomes the bus's monitor, else it adds an eavesdropping match; --become-monitor or\n"
         "--eavesdrop takes only that way. dbus-daemon grants either to its own user and root only.\n"
         "  --json   one JSON object a line: message, number, wparam, lparam, item, query, from, to,\n"
         "           hwnd, via\n"
         "A bus that goes away is waited for and followed again when it is back (one line each on stderr).\n"
         "Exit status: 0 stopped by SIGINT or SIGTERM, or the reader of its output went away; 1 no bus at\n"
         "the start, or it may not follow the bus; 2 bad usage.\n";
}

}  // namespace ctl
