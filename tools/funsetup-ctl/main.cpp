// funsetup-ctl: the unit's settings from a script. Reads and writes the
// settings store of a device root as the dialog does, and speaks to the MCU
// on the window bus.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/version.h"
#include "platform/fs/default_root.h"
#include "platform/fs/device_path.h"
#include "tools/funsetup-ctl/bus_commands.h"
#include "tools/funsetup-ctl/command_help.h"
#include "tools/funsetup-ctl/commands.h"
#include "tools/funsetup-ctl/shown_text.h"

namespace {

using ctl::CommandInfo;

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

struct CommandLine {
  std::string root = fs::DefaultDeviceRoot();
  ctl::Options options;
  bool help = false;
  bool version = false;
  std::string command;
  std::vector<std::string> operands;  // for mcu and monitor: everything after the command, as given
};

// Options may stand before the command and, for the store commands, among its operands; "--" ends them.
std::optional<CommandLine> Parse(int argc, char** argv, std::string* why) {
  CommandLine c;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const bool busCommand = c.command == "mcu" || c.command == "monitor";
    // After mcu or monitor every word is kept as given, even "--json", so options for those two
    // must stand before the command. A lone "-" counts as an operand.
    if (busCommand || optionsEnded || a.size() < 2 || a[0] != '-') {
      if (c.command.empty()) c.command = a;
      else c.operands.push_back(a);
      continue;
    }
    std::string value;
    const size_t eq = a.find('=');
    // Only long options split at '=': "--root=/x" gives "--root" and "/x", while "-y=1" stays
    // whole and is refused as unknown.
    const bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    // Without an inline value this consumes the next word, whatever it looks like, and moves i
    // past it.
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (a == "--") {
      optionsEnded = true;
    } else if (IsHelp(a)) {
      c.help = true;
    } else if (a == "--version") {
      c.version = true;
    } else if (a == "--json") {
      c.options.json = true;
    } else if (a == "--yes" || a == "-y") {
      c.options.yes = true;
    } else if (a == "--root") {
      // The comma expression sets the message and then yields std::nullopt as the return value.
      if (!takeValue() || value.empty()) return *why = "--root needs a folder", std::nullopt;
      c.root = value;
    } else if (a == "--lib-dir") {
      if (!takeValue() || value.empty()) return *why = "--lib-dir needs a folder", std::nullopt;
      c.options.libDir = value;
    } else if (a == "--wait") {
      char* end = nullptr;
      const long seconds = takeValue() ? std::strtol(value.c_str(), &end, 10) : -1;
      // The empty test must come first: when no value was found, end is still null and must not be
      // read. "5x" fails on the leftover 'x', and a number too big for long is clamped by strtol
      // and fails the upper limit.
      if (value.empty() || *end != '\0' || seconds < 0 || seconds > 3600) {
        return *why = "--wait takes whole seconds, 0 to 3600", std::nullopt;
      }
      c.options.waitSeconds = static_cast<int>(seconds);
    } else {
      return *why = "unknown option " + a, std::nullopt;
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away ends a listing with a failed write, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  std::string why;
  const auto line = Parse(argc, argv, &why);
  if (!line) {
    std::fprintf(stderr, "funsetup-ctl: %s (funsetup-ctl --help)\n", ctl::ShownText(why).c_str());
    return 2;
  }
  if (line->version) {
    std::printf("funsetup-ctl %s\n", kProgramVersion);
    return 0;
  }
  if (line->command.empty()) {
    std::fputs(ctl::ProgramHelp().c_str(), line->help ? stdout : stderr);
    return line->help ? 0 : 2;
  }
  const CommandInfo* command = ctl::FindCommand(line->command);
  if (!command) {
    std::fprintf(stderr, "funsetup-ctl: unknown command %s (funsetup-ctl --help)\n",
                 ctl::ShownText(line->command).c_str());
    return 2;
  }
  const bool busCommand = command->run == nullptr;
  bool help = line->help;
  for (const std::string& a : line->operands) help = help || (busCommand && IsHelp(a));
  if (help) {
    std::fputs(ctl::CommandHelp(*command).c_str(), stdout);
    return 0;
  }
  if (line->root.empty()) {
    std::fprintf(stderr, "funsetup-ctl: %s\n", fs::NoDefaultRootReason().c_str());
    return 2;
  }
  std::error_code ec;
  const std::string root = std::filesystem::absolute(line->root, ec).lexically_normal().string();
  fs::SetDeviceRoot(root);
  if (line->command == "mcu") return ctl::RunMcu({fs::DeviceRoot(), line->options.json}, line->operands);
  if (line->command == "monitor") return ctl::RunMonitor({fs::DeviceRoot(), line->options.json}, line->operands);
  return command->run(line->options, line->operands);
}
