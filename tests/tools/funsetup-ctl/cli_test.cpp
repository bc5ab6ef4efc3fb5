// The command line of funsetup-ctl: help for itself and every command, the
// version, and bad usage.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

TEST(CtlCli, VersionNamesTheProgram) {
  // The empty root makes RunCtl leave out --root, so the version has to print without a device
  // folder being named.
  const CtlResult r = RunCtl("", {"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match only at the start, which makes it a prefix test; the help
  // tests below use it the same way.
  EXPECT_EQ(r.out.rfind("funsetup-ctl ", 0), 0u) << r.out;
}

TEST(CtlCli, HelpListsEveryCommandAndTheExitStatuses) {
  const CtlResult r = RunCtl("", {"--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* command : {"show", "get", "set", "verify", "repair", "defaults", "export", "import", "diff", "mcu",
                              "monitor"}) {
    // The line break, two-space indent and trailing space tie the match to the command's own entry
    // in the list. A bare "set" would also be found inside "settings".
    EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  }
  EXPECT_NE(r.out.find("0 success, 1 a refused or failed operation, 2 bad usage"), std::string::npos);
  EXPECT_NE(r.out.find("tyre_pressure"), std::string::npos) << "the names are listed";
  EXPECT_NE(r.out.find("not UTF-8 is the four characters \\xHH"), std::string::npos) << "how --json shows such bytes";
}

// One help request and two pieces of its expected output. The name serves both as the test's
// suffix and as its printed value.
struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  const char* starts;    // the help's first line begins so
  const char* mentions;  // and it says this somewhere
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// SetHelpFirst puts --help before the command and must still get the help of set, not the general
// one. McuSetHelp asks after a second word, and -h is tried as the short form.
const HelpCase kHelpCases[] = {
    {"Show", {"show", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] show", "Changes nothing on disk"},
    {"Get", {"get", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] get NAME...", "one a line"},
    {"Set", {"set", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] set NAME=VALUE...", "--wait SECS"},
    {"SetHelpFirst", {"--help", "set"}, "Usage: funsetup-ctl [--root DIR] [--json] set", "tv_source=off"},
    {"Verify", {"verify", "-h"}, "Usage: funsetup-ctl [--root DIR] [--json] verify", "  5  no settings at all"},
    {"Repair", {"repair", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] repair", "*.damaged"},
    {"Defaults", {"defaults", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] defaults", "--yes"},
    {"Export", {"export", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] export [FILE]", "format version"},
    {"Import", {"import", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] import FILE", "FILE:LINE"},
    {"Diff", {"diff", "--help"}, "Usage: funsetup-ctl [--root DIR] [--json] diff OTHER", "1 when different"},
    {"Mcu", {"mcu", "--help"}, "Usage: funsetup-ctl", "mcu"},
    {"McuSetHelp", {"mcu", "set", "--help"}, "Usage: funsetup-ctl", "mcu"},
    {"Monitor", {"monitor", "--help"}, "Usage: funsetup-ctl", "monitor"},
    {"MonitorShort", {"monitor", "-h"}, "Usage: funsetup-ctl", "monitor"},
};

class CommandHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(CommandHelp, PrintsItsOwnUsageAndDoesNothingElse) {
  // An empty folder is the device root, so anything the program creates there comes from this run.
  TempDir root("ctl-help");
  const CtlResult r = RunCtl(root.str(), GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(GetParam().starts, 0), 0u) << r.out;
  EXPECT_NE(r.out.find(GetParam().mentions), std::string::npos) << r.out;
  // The settings live below NandFlash, so a help request that went on to run set or defaults could
  // leave this folder behind.
  EXPECT_FALSE(std::filesystem::exists(root / "NandFlash"));
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Commands, CommandHelp, ::testing::ValuesIn(kHelpCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The text in says may stand anywhere in stderr. Where it ends in a line break, it also fixes how
// that message line ends.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// RunCtl puts its own --root and folder ahead of these arguments. NoCommand therefore still names
// a root, and RootWithoutFolder gives --root a second time as the last word, with no folder after
// it. The two --wait cases cover a value as a separate word after the command and one joined by =
// before it.
const UsageCase kUsageCases[] = {
    {"NoCommand", {}, "Usage: funsetup-ctl"},
    {"UnknownCommand", {"frobnicate"}, "funsetup-ctl: unknown command frobnicate (funsetup-ctl --help)\n"},
    {"UnknownOption", {"show", "--colour"}, "funsetup-ctl: unknown option --colour (funsetup-ctl --help)\n"},
    {"RootWithoutFolder", {"show", "--root"}, "funsetup-ctl: --root needs a folder"},
    {"WaitNotANumber", {"set", "--wait", "soon", "usb=on"}, "funsetup-ctl: --wait takes whole seconds, 0 to 3600"},
    {"WaitNegative", {"--wait=-1", "set", "usb=on"}, "--wait takes whole seconds"},
    {"ShowWithOperand", {"show", "usb"}, "funsetup-ctl: show: takes no operands (got usb)\n"},
    {"VerifyWithOperand", {"verify", "now"}, "funsetup-ctl: verify: takes no operands (got now)\n"},
    {"ImportWithoutFile", {"import"}, "funsetup-ctl: import: give one FILE\n"},
    {"ExportTwoFiles", {"export", "a", "b"}, "funsetup-ctl: export: takes one FILE at most\n"},
    {"DiffWithoutOther", {"diff"}, "funsetup-ctl: diff: give one OTHER"},
    {"DefaultsWithOperand", {"defaults", "now"}, "funsetup-ctl: defaults: takes no operands (got now)\n"},
};

class BadUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BadUsage, IsStatusTwoWithOneLineOnStderr) {
  TempDir root("ctl-usage");
  const CtlResult r = RunCtl(root.str(), GetParam().args);
  // 2 is kept for bad usage; an operation that was refused or failed gives 1, as the help says.
  EXPECT_EQ(r.status, 2);
  // Errors go to stderr alone, so a script reading stdout never takes a message for data.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  // Some cases hold a valid part, such as usb=on beside a bad --wait. The whole line has to be
  // refused before that part is written.
  EXPECT_FALSE(std::filesystem::exists(root / "NandFlash"));
}

INSTANTIATE_TEST_SUITE_P(Args, BadUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
