// Outside text in what funsetup-ctl prints: --json stays valid JSON whatever bytes a path holds,
// and no control character of an argument, a path or an imported file reaches the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "settings/option_index.h"
#include "tests/tools/funsetup-ctl/ctl_fixture.h"
#include "tests/tools/funsetup-ctl/json_check.h"

namespace {

// Quote, backslash, control characters, a terminal's title sequence, bytes that are not UTF-8
// (a lone 0xff, a lead byte without its follower, C1 controls in UTF-8) and real UTF-8, the
// first character past the C1 range among it.
const std::string kOddName = "q\"b\\s\x01t\x1b]0;x\x07\xff\xc3(\xc2\x9b\xc2\x9f\xc2\xa0 设置";
// How the tool shows it in text: every control character and every byte outside UTF-8 as \xHH.
const std::string kOddShown = "q\"b\\s\\x01t\\x1b]0;x\\x07\\xff\\xc3(\\xc2\\x9b\\xc2\\x9f\xc2\xa0 设置";
// As a JSON string decodes: the control characters are themselves, the bytes outside UTF-8 \xHH.
const std::string kOddDecoded = "q\"b\\s\x01t\x1b]0;x\x07\\xff\\xc3(\xc2\x9b\xc2\x9f\xc2\xa0 设置";

// A control character other than the line ends.
bool HasRawControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n') || u == 0x7f;
  });
}

class OddRoot : public CtlRoot {
 protected:
  std::string OddFolder() const { return m_root.str() + "/" + kOddName; }
  std::string OddRootPath() const { return OddFolder() + "/device"; }
};

// Every command that prints JSON, on a root whose path holds every kind of trouble: the output
// reads as JSON, strictly, and the path decodes as the help says.
TEST_F(OddRoot, JsonIsValidForAnyPath) {
  ASSERT_TRUE(test_support::WriteSettingsCopies(OddRootPath(), test_support::MakeRecord(0)));
  const std::string exportFile = OddFolder() + "/unit.txt";
  struct Case {
    std::vector<std::string> args;
    std::string mustHold;  // a decoded string that holds this
  };
  const std::string shownRoot = m_root.str() + "/" + kOddDecoded + "/device";
  const Case cases[] = {
      {{"show", "--json"}, shownRoot},
      {{"verify", "--json"}, shownRoot},
      {{"set", "--json", "usb=on"}, shownRoot},
      {{"export", "--json", exportFile}, m_root.str() + "/" + kOddDecoded + "/unit.txt"},
      {{"import", "--json", exportFile}, m_root.str() + "/" + kOddDecoded + "/unit.txt"},
      {{"diff", "--json", exportFile}, ""},
      {{"repair", "--json"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CtlResult r = RunCtl(OddRootPath(), c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    std::string error;
    const auto strings = jsoncheck::Strings(r.out.substr(0, r.out.size() - 1), &error);
    ASSERT_TRUE(strings) << error << ": " << r.out;
    if (c.mustHold.empty()) continue;
    EXPECT_TRUE(std::any_of(strings->begin(), strings->end(),
                            [&](const std::string& s) { return s.find(c.mustHold) != std::string::npos; }))
        << r.out;
  }
}

// What the tool echoes (its arguments, the paths, the lines of an import) shows control
// characters escaped; nothing raw reaches the terminal but the line ends.
TEST_F(CtlRoot, EchoedInputShowsControlCharactersEscaped) {
  WriteCopies(test_support::MakeRecord(0));
  const std::string file = m_root.str() + "/unit.txt";
  const std::string oddFile = m_root.str() + "/" + kOddName;
  struct Case {
    const char* name;
    std::string fileText;  // written to `file` first, when not empty
    std::vector<std::string> args;
    std::string says;  // stderr holds this
  };
  const Case cases[] = {
      {"ImportedLine", "usb=on\n\x1b]0;owned\x07\n", {"import", file}, ":2: not a name=value line: \\x1b]0;owned\\x07"},
      {"ImportedName", "\x1b[2J=on\n", {"import", file}, ":1: unknown setting \\x1b[2J"},
      {"ImportedValue", "usb=\x9b" "31m\n", {"import", file}, ":1: bad value \\x9b31m for usb"},
      {"DiffedLine", "\x1b]0;owned\x07\n", {"diff", file}, ":1: not a name=value line: \\x1b]0;owned\\x07"},
      {"FileName", "", {"import", oddFile}, "cannot read " + m_root.str() + "/" + kOddShown},
      {"SetName", "", {"set", "\x1b]0;owned\x07=on"}, "unknown setting \\x1b]0;owned\\x07"},
      {"Option", "", {"--\x1b[2J"}, "unknown option --\\x1b[2J"},
      {"Command", "", {"\x1b[2J"}, "unknown command \\x1b[2J"},
      {"McuItem", "", {"mcu", "get", "\x1b]0;owned\x07"}, "unknown MCU item \"\\x1b]0;owned\\x07\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.fileText.empty()) std::ofstream(file, std::ios::binary | std::ios::trunc) << c.fileText;
    const CtlResult r = Ctl(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(HasRawControl(r.err)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A root's path in the tool's own output lines is shown the same way.
TEST_F(OddRoot, APathInTextOutputIsShownEscaped) {
  ASSERT_TRUE(test_support::WriteSettingsCopies(OddRootPath(), test_support::MakeRecord(0)));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "usb=on"}, {"show"}, {"verify"}}) {
    SCOPED_TRACE(args[0]);
    const CtlResult r = RunCtl(OddRootPath(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(m_root.str() + "/" + kOddShown + "/device"), std::string::npos) << r.out;
    EXPECT_FALSE(HasRawControl(r.out)) << r.out;
  }
}

}  // namespace
