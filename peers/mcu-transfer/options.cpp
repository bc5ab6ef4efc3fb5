/*
 * Turns the command line into an Options value in one left-to-right pass. A long option is first
 * split at its '=', then matched by name, and its value comes from behind the '=' or else from the
 * next argument. Settings gather in a local Options that is copied to the caller only once the
 * whole line has parsed, so a failure leaves *out untouched and puts a message in *error. When an
 * option is repeated, the last value wins.
 */
#include "peers/mcu-transfer/options.h"

#include <charconv>
#include <string_view>

#include "platform/bus/bus.h"

namespace mcu {

namespace {

// The end check rejects trailing text: "50" gives 50, but "50ms" stops at the m and fails. Empty
// text and numbers too large for an int fail through ec. *out is written only on success.
bool ParseCount(std::string_view text, int* out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return false;
  *out = v;
  return true;
}

}  // namespace

const char* Usage() {
  return "usage: mcu-transfer [--root DIR] [--reply=post|send|none] [--wrong-tuner] [--delay-ms N]\n"
         "                    [--log FILE] [--bus-timeout-ms N] [--save-delay-ms N] [--help] [--version]\n"
         "Stands in for the unit's MCU transfer process: owns the hidden window DVDTransferMSGWND,\n"
         "keeps the MCU-side values under DIR and answers MSG_MCUSET with MSG_MCUSETRETURN.\n"
         "  --root DIR          device root (default: the dialog's, $XDG_STATE_HOME/funsetup/device\n"
         "                      or ~/.local/state/funsetup/device; none without HOME)\n"
         "  --reply=MODE        post the reply (default), send it from inside the handler, or none\n"
         "  --wrong-tuner       report a tuner index other than the stored one\n"
         "  --delay-ms N        wait N ms before replying (inside the handler)\n"
         "  --log FILE          append one line per message received and per reply\n"
         "  --bus-timeout-ms N  bound for its own sends over the bus (default 3000)\n"
         "  --save-delay-ms N   write the values once sets have paused N ms (default 50)\n";
}

bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool hasValue = false;
    // Only the first '=' splits, so "--log=a=b" yields the value "a=b". hasValue tells an empty
    // value, as in "--log=", from none at all.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    // Moves i past the argument it takes, whatever that looks like: "--log --help" names a log
    // file "--help" and does not ask for help.
    auto needValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) {
        *error = std::string(arg) + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--wrong-tuner") {
      o.wrongTuner = true;
    } else if (arg == "--root") {
      if (!needValue()) return false;
      o.root = value;
      // An empty root means "use the default" to main, so "--root=" is refused here instead of
      // silently selecting that folder.
      if (o.root.empty()) {
        *error = "--root needs a folder";
        return false;
      }
    } else if (arg == "--log") {
      if (!needValue()) return false;
      o.logPath = value;
    } else if (arg == "--reply") {
      if (!needValue()) return false;
      if (value == "post") o.reply = ReplyMode::Post;
      else if (value == "send") o.reply = ReplyMode::Send;
      else if (value == "none") o.reply = ReplyMode::None;
      else {
        *error = "--reply takes post, send or none";
        return false;
      }
    } else if (arg == "--delay-ms") {
      if (!needValue()) return false;
      if (!ParseCount(value, &o.delayMs)) {
        *error = "--delay-ms takes a whole number of milliseconds";
        return false;
      }
    } else if (arg == "--save-delay-ms") {
      if (!needValue()) return false;
      if (!ParseCount(value, &o.saveDelayMs)) {
        *error = "--save-delay-ms takes a whole number of milliseconds";
        return false;
      }
    } else if (arg == "--bus-timeout-ms") {
      if (!needValue()) return false;
      std::optional<int> ms = bus::ParseTimeoutMs(value);
      if (!ms) {
        *error = "--bus-timeout-ms takes 1 to 600000";
        return false;
      }
      o.busTimeoutMs = *ms;
    } else {
      *error = "unknown argument: " + std::string(argv[i]);
      return false;
    }
  }
  *out = o;
  return true;
}

}  // namespace mcu
