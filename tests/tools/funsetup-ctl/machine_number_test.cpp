// funsetup-ctl machine-number set: the keypad's rules and its SetAreaCode call from a script,
// against the AreaCode stand-in and its test builds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/machineno/host_support.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

constexpr char kRecordEnv[] = "AREACODE_RECORD_FILE";  // where the records build writes its call

// Gives each test its own temporary folder, with the device root and the record file side by side
// in it. A record file exists only if the records build was called, so its absence shows that no
// call was made.
class CtlMachineNumber : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Root());
    // Inherited by the tool and its helper.
    setenv(kRecordEnv, Record().c_str(), 1);
  }
  // The environment belongs to the whole test process, so the variable is removed before another
  // test can inherit a path into a deleted folder.
  void TearDown() override { unsetenv(kRecordEnv); }

  std::string Root() const { return m_dir.str() + "/device"; }
  std::string Record() const { return m_dir.str() + "/record"; }
  static std::string Lib(const std::string& variant) { return std::string(TESTLIBS) + "/" + variant; }
  CtlResult Ctl(const std::vector<std::string>& args) const { return RunCtl(Root(), args); }

  TempDir m_dir{"ctl-machine-number"};
};

size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }
// The tool's own lines: a helper that crashed may leave the host's word on it there too
// (qemu-user prints "qemu: uncaught target signal 11 ..."), which is not the tool's.
size_t ToolLines(const std::string& s) {
  std::istringstream in(s);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind("funsetup-ctl: ", 0) == 0;
  return n;
}

// Where the host gives no subreaper (qemu-user refuses it), the helper says so once a call;
// that line is the host's doing, and is taken out there only.
std::string WithoutHostNotes(const std::string& s) {
  if (ChildSubreaperHolds()) return s;
  std::istringstream in(s);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("funsetup-areacode: not a subreaper", 0) != 0) kept += line + "\n";
  return kept;
}

struct ResultCase {
  const char* name;
  // Two forms are placeholders, because the table is built before any fixture has a folder:
  // "EMPTY" becomes the test's temporary folder and "lib:NAME" the folder of that test build.
  std::vector<std::string> args;  // after "machine-number set"
  int status;
  const char* out;
  const char* err;  // stderr holds this ("" = nothing at all)
};
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class CtlMachineNumberResult : public CtlMachineNumber, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(CtlMachineNumberResult, PrintsTheKeypadsTextAndExitsZeroOnlyOnSuccess) {
  const ResultCase& c = GetParam();
  std::vector<std::string> args{"machine-number", "set"};
  for (const std::string& a : c.args) args.push_back(a == "EMPTY" ? m_dir.str() : a.rfind("lib:", 0) == 0 ? Lib(a.substr(4)) : a);
  const CtlResult r = Ctl(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out, c.out);
  if (*c.err) {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(ToolLines(r.err), 1u) << r.err;
  } else {
    EXPECT_EQ(WithoutHostNotes(r.err), "");
  }
}

// The crash case prints the same text as an ordinary failure, and only the extra stderr line tells
// them apart. The signal ends the helper process, so the tool itself still exits with status 1.
INSTANTIATE_TEST_SUITE_P(
    Libraries, CtlMachineNumberResult,
    ::testing::Values(
        ResultCase{"set", {"A1", "--lib-dir", "lib:records"}, 0, "设置机器编码成功!\n", ""},
        ResultCase{"fails", {"A1", "--lib-dir", "lib:fails"}, 1, "设置机器编码失败!\n", ""},
        ResultCase{"no_export", {"A1", "--lib-dir", "lib:noexport"}, 1, "NULL!\n", ""},
        ResultCase{"missing", {"A1", "--lib-dir", "EMPTY"}, 1, "文件缺失,设置失败!\n", ""},
        ResultCase{"crashes", {"A1", "--lib-dir", "lib:crashes"}, 1, "设置机器编码失败!\n",
                   "funsetup-ctl: machine-number: AreaCode.dll: funsetup-areacode ended by signal 11"},
        ResultCase{"json_set", {"--json", "A1", "--lib-dir", "lib:records"}, 0,
                   "{\"result\":\"set\",\"text\":\"设置机器编码成功!\"}\n", ""},
        ResultCase{"json_missing", {"--json", "A1", "--lib-dir", "EMPTY"}, 1,
                   "{\"result\":\"missing\",\"text\":\"文件缺失,设置失败!\"}\n", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// What the records build got: the length, then the bytes up to and including the NUL.
TEST_F(CtlMachineNumber, LibraryGetsTheBytesWithTheirNulAndTheLengthWithout) {
  // Lengths 2, 1 and 8: the shortest number that is accepted, and the longest, since nine
  // characters are refused further down.
  for (const std::string number : {"A1", "Z", "09AZ09AZ"}) {
    SCOPED_TRACE(number);
    // A record left by the previous round could otherwise pass for this round's call.
    std::filesystem::remove(Record());
    const CtlResult r = Ctl({"machine-number", "set", number, "--lib-dir", Lib("records")});
    EXPECT_EQ(r.status, 0) << r.err;
    // For "A1" the file holds "2", a newline, "A1" and a NUL byte. The NUL is added as
    // std::string(1, '\0') because appending the literal "\0" would stop at its first byte and add
    // nothing.
    EXPECT_EQ(test_support::ReadText(Record()), std::to_string(number.size()) + "\n" + number + std::string(1, '\0'));
  }
}

// Without --lib-dir the library beside the tool, which keeps the number under --root.
TEST_F(CtlMachineNumber, DefaultLibraryStoresTheNumberUnderTheRoot) {
  const CtlResult r = Ctl({"machine-number", "set", "K307"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "设置机器编码成功!\n");
  EXPECT_EQ(test_support::ReadText(Root() + "/NandFlash/AreaCode/MachineNo.txt"), "K307\n");
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;  // after "machine-number"
  // Text that must appear somewhere in the one error line; the fixed prefix of that line is
  // checked separately.
  const char* says;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CtlMachineNumberRefused : public CtlMachineNumber, public ::testing::WithParamInterface<RefusedCase> {};

// What the keypad could not type is refused with one line, and nothing is loaded or called.
TEST_P(CtlMachineNumberRefused, OneLineStatusTwoAndNothingCalled) {
  const RefusedCase& c = GetParam();
  std::vector<std::string> args{"machine-number"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // The recording library is named even for cases with no operands, so a call made by mistake
  // would leave a record for the last check to find.
  args.insert(args.end(), {"--lib-dir", Lib("records")});
  const CtlResult r = Ctl(args);
  // Status 2 marks a request that is wrong in itself; a library that fails or is missing gives 1
  // in the results above.
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Lines(r.err), 1u) << r.err;
  // Comparing rfind from position 0 with 0 requires the line to begin with this prefix, not merely
  // contain it.
  EXPECT_EQ(r.err.rfind("funsetup-ctl: machine-number: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Record())) << "SetAreaCode was called";
}

// In the non-ASCII case the literal is split before "1", since a hex escape takes every hex digit
// that follows and would swallow it. The expected message quotes both bytes together, so the tool
// must report a whole character and not half of one.
INSTANTIATE_TEST_SUITE_P(
    Values, CtlMachineNumberRefused,
    ::testing::Values(RefusedCase{"empty", {"set", ""}, "empty"},
                      RefusedCase{"lower_case", {"set", "a1"}, "'a' is not on the keypad"},
                      RefusedCase{"space", {"set", "A 1"}, "' ' is not on the keypad"},
                      RefusedCase{"punctuation", {"set", "A-1"}, "'-' is not on the keypad"},
                      RefusedCase{"nine_characters", {"set", "123456789"}, "at most 8"},
                      RefusedCase{"non_ascii_letter", {"set", "\xC3\x84" "1"}, "'\xC3\x84' is not on the keypad"},
                      RefusedCase{"full_width_digit", {"set", "\xEF\xBC\x91"}, "is not on the keypad"},
                      RefusedCase{"no_operands", {}, "usage: machine-number set VALUE"},
                      RefusedCase{"no_value", {"set"}, "usage"},
                      RefusedCase{"two_values", {"set", "A1", "B2"}, "usage"},
                      RefusedCase{"other_action", {"get", "A1"}, "usage"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CtlMachineNumber, MissingRootIsRefusedBeforeTheCall) {
  // SetUp creates Root() but not this folder beneath it. The value and library are both good,
  // leaving the root as the only reason to refuse.
  const CtlResult r = RunCtl(Root() + "/absent", {"machine-number", "set", "A1", "--lib-dir", Lib("records")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("as the device root: No such file or directory"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Record()));
  // The refusal must not create the folder it complained about.
  EXPECT_FALSE(std::filesystem::exists(Root() + "/absent"));
}

TEST_F(CtlMachineNumber, HelpNamesTheRulesTheLibraryFolderAndEveryText) {
  const CtlResult r = Ctl({"machine-number", "--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Usage: funsetup-ctl [--root DIR] [--json] machine-number set VALUE\n", 0), 0u) << r.out;
  // The four result texts match those expected from real runs above, so a text changed in the tool
  // has to be changed in its help as well.
  for (const char* s : {"0-9 and A-Z", "--lib-dir DIR", "设置机器编码成功!", "设置机器编码失败!", "文件缺失,设置失败!", "NULL!"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
  // The general help must list the command too, on an indented line of its own.
  EXPECT_NE(RunCtl("", {"--help"}).out.find("\n  machine-number set VALUE "), std::string::npos);
}

}  // namespace
