#include "tools/funsetup-ctl/command_help.h"

#include <cctype>

#include "platform/fs/default_root.h"
#include "tools/funsetup-ctl/bus_commands.h"
#include "tools/funsetup-ctl/machine_number_command.h"
#include "tools/funsetup-ctl/setting_names.h"
#include "tools/funsetup-ctl/shown_text.h"

namespace ctl {
namespace {

constexpr CommandInfo kCommands[] = {
    {"show", "show", "every named setting, both copies and what the dialog's load would do",
     "Prints the named settings as the dialog's load would take them, then the state of\n"
     "Settings.ini and Settings.ini.bak (present, length, checksum, equal) and the load's verdict.\n"
     "Changes nothing on disk.\n",
     RunShow},
    {"get", "get NAME...", "the values of some settings, one a line",
     "Prints each value on a line of its own (--json: one object). Refused (1) when the\n"
     "settings would not load.\n",
     RunGet},
    {"set", "set NAME=VALUE...", "change settings and save both copies",
     "Checks every pair first and writes nothing if one is wrong (2). Then loads the store as\n"
     "the dialog does (repairing a copy if the load would), sets the values and saves both\n"
     "copies with the store's own save; byte 40 is written as 0 unless set, as every save\n"
     "writes it.\n"
     "tv_source=SOURCE sets that source's byte and clears the other three; tv_source=off\n"
     "clears all four. Refused (1) while the dialog runs, and when the settings would not\n"
     "load (import a whole export or run defaults then).\n",
     RunSet},
    {"verify", "verify", "exit status says whether both copies are good",
     "Prints one line and exits with:\n"
     "  0  both copies valid and equal\n"
     "  3  the dialog's load would repair a copy\n"
     "  4  the settings would not load (no valid copy)\n"
     "  5  no settings at all (neither copy is there)\n"
     "  6  both copies identical but failing their checksum: the load takes them unchecked\n"
     "  2  bad usage\n",
     RunVerify},
    {"repair", "repair", "run the dialog's load now and say what it changed",
     "Runs the load rules the dialog runs at its start: copies a valid copy over a missing or\n"
     "stale one and sets a damaged copy aside as *.damaged. Prints each change, or \"nothing to\n"
     "repair\". Exits 1 when the settings still do not load afterwards, and when a damaged\n"
     "copy cannot be set aside (a folder at its *.damaged name, say): that copy is then kept\n"
     "as it is, nothing is copied over it, and set, import and defaults refuse until it can.\n",
     RunRepair},
    {"defaults", "defaults [--yes]", "write what Apply writes on a fresh unit",
     "Replaces the whole record with the one the dialog's Apply writes on a unit with no\n"
     "settings: every switch off, tv_source cmmb_soft, every other byte 1 (byte 40: 0).\n"
     "Asks on the terminal first; without a terminal it needs --yes, else it refuses (1).\n",
     RunDefaults},
    {"export", "export [FILE]", "write every byte as name=value lines (to stdout without FILE)",
     "A comment header with the format version, then one name=value line per named setting\n"
     "and per other byte (byte.N=0..255); a named byte whose value its name cannot say is\n"
     "written as byte.N. FILE is replaced whole (a temporary file renamed over it; a link at\n"
     "its name is replaced, not followed). --json prints the lines as one object.\n",
     RunExport},
    {"import", "import FILE", "check an export and save it",
     "Checks every line first: an unknown name, a value out of range, a byte given twice or a\n"
     "line that is not name=value is refused (1) with FILE:LINE, and nothing is written. An\n"
     "export that gives every byte replaces the record, even one that would not load; a file\n"
     "with only some lines changes those over settings that load. FILE is a regular file of\n"
     "at most 1 MiB; anything else (a device, a FIFO, a folder) is refused unread.\n",
     RunImport},
    {"diff", "diff OTHER", "compare with another device root or an export file",
     "Lists each setting that differs (an export file that gives only some bytes is compared on\n"
     "those). Exits 0 when the same, 1 when different, 2 when either side cannot be read or\n"
     "would not load, or on bad usage.\n",
     RunDiff},
    {"machine-number", "machine-number set VALUE", "hand a machine number to AreaCode.dll, as the keypad does",
     "VALUE is what the keypad could type: 1 to 8 characters of 0-9 and A-Z; anything else\n"
     "is refused (2) and nothing is loaded or called. Then, as the keypad's \"设置编号\": loads\n"
     "AreaCode.dll from --lib-dir DIR (default: the tool's own folder) in a helper process,\n"
     "calls its SetAreaCode with the number and its length, and prints the keypad's text\n"
     "(--json: {\"result\":WORD,\"text\":TEXT}):\n"
     "  set       exit 0  设置机器编码成功!\n"
     "  failed    exit 1  设置机器编码失败!  (SetAreaCode failed, or the library crashed or hung)\n"
     "  missing   exit 1  文件缺失,设置失败!  (no library, or one that is refused)\n"
     "  noexport  exit 1  NULL!  (the library has no SetAreaCode)\n"
     "The library keeps the number under the device root (--root). The settings are not\n"
     "touched and no lock is taken.\n",
     RunMachineNumber},
    {"mcu", "mcu get|set ...", "the MCU's own settings, over the window bus", nullptr, nullptr},
    {"monitor", "monitor", "watch the messages between the dialog and the MCU", nullptr, nullptr},
};

// Lists the setting names separated by spaces, wrapped and indented by two, for the end of the
// program help.
std::string Names() {
  std::string out;
  // Counts the characters on the current line and starts at 2 for the indent.
  size_t column = 2;
  out += "  ";
  for (const Setting& s : NamedSettings()) {
    // Breaks before a name that would pass column 96: at column 90 a name of 6 characters still
    // fits, while one of 7 moves to the next line. The space after the name is left out of this
    // test.
    if (column + s.name.size() > 96) {
      out += "\n  ";
      column = 2;
    }
    out += s.name + " ";
    // The extra one is the space just appended.
    column += s.name.size() + 1;
  }
  return out + "\n";
}

}  // namespace

// Matches the whole name with case, so an abbreviation finds nothing and gives null. The pointer
// leads into the static table, so it stays valid for the whole run and the caller must not free
// it.
const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string ProgramHelp() {
  std::string out =
      "Usage: funsetup-ctl [options] COMMAND [operands]\n"
      "The unit's factory settings from a script: the settings record on a device root,\n"
      "read and written as the funsetup dialog does.\n\nCommands:\n";
  for (const CommandInfo& c : kCommands) {
    std::string usage = c.usage;
    out += "  " + usage + std::string(usage.size() < 26 ? 26 - usage.size() : 1, ' ') + c.summary + "\n";
  }
  out += "\nOptions (before the command or among its operands):\n"
         "  --root DIR     the device root (default: " + ShownText(fs::DefaultDeviceRootShown()) + ")\n"
         "  --json         print one JSON object instead of text (UTF-8; a byte of a path or\n"
         "                 argument that is not UTF-8 is the four characters \\xHH there)\n"
         "  --wait SECS    a write waits up to SECS for the dialog or another writer to let go\n"
         "  --lib-dir DIR  machine-number: the folder of AreaCode.dll (default: the tool's own)\n"
         "  --yes          do not ask (defaults)\n"
         "  --help         this text; COMMAND --help for one command\n"
         "  --version      the program's version\n\n"
         "Settings: on/off switches (on, off, 1, 0), tv_source (cmmb_soft, dvb, analog,\n"
         "cmmb_hard, off) and byte.N for any option byte N, 0 to 84 (0 to 255):\n" +
         Names() +
         "\nWrites take the dialog's lock on the root: while funsetup runs there they are\n"
         "refused (\"funsetup is running on ROOT (pid N)\") unless --wait outlasts it.\n\n"
         "Text that comes from outside (paths, arguments, the lines of an imported file) is\n"
         "printed with each control character and each byte that is not UTF-8 as \\xHH.\n\n"
         "Exit status: 0 success, 1 a refused or failed operation, 2 bad usage;\n"
         "verify and diff have their own (see their --help).\n";
  return out;
}

// Composes one command's page as usage, summary, details, a note for commands that write, and the
// exit statuses.
std::string CommandHelp(const CommandInfo& command) {
  const std::string name = command.name;
  // These two must leave before the code below, because their details pointer is null and
  // appending a null character pointer to a string is undefined.
  if (name == "mcu") return McuHelp();
  if (name == "monitor") return MonitorHelp();
  std::string summary = command.summary;
  // Turns "every named setting" into "Every named setting". The cast to unsigned char is needed
  // because toupper is undefined for negative values other than EOF.
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  std::string out =
      "Usage: funsetup-ctl [--root DIR] [--json] " + std::string(command.usage) + "\n" + summary + ".\n\n" + command.details;
  // Writers are recognised by their run function and not by name, so a new command that takes the
  // dialog's lock has to be added here to get the note about --wait.
  if (command.run == RunSet || command.run == RunImport || command.run == RunDefaults || command.run == RunRepair) {
    out += "\nA write: refused (1) while funsetup runs on the root, unless --wait SECS outlasts it.\n";
  }
  // The last clause gives way to the details above, as for verify, which lists statuses up to 6.
  return out + "\nExit status: 0 success, 1 refused or failed, 2 bad usage, unless listed above.\n";
}

}  // namespace ctl
