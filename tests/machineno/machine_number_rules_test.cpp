// The machine number's rules, shared by the keypad and funsetup-ctl: which text is a number,
// the bytes and length SetAreaCode gets, and that the keypad's keys type exactly those characters.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "machineno/machine_number_rules.h"
#include "platform/base/utf.h"
#include "res/resources.h"
#include "tests/support/temp_dir.h"

namespace {

struct NumberCase {
  const char* name;
  std::u16string text;
  const char* refusal;  // "" = a machine number; else the reason says this
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class MachineNumberRules : public ::testing::TestWithParam<NumberCase> {};

TEST_P(MachineNumberRules, RefusesWhatTheKeypadCannotType) {
  const NumberCase& c = GetParam();
  const std::string why = machineno::NumberRefusal(c.text);
  if (!*c.refusal) {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  }
}

// The ranges' ends and their neighbours outside: '/' ':' before and after the digits, '@' '['
// around the capitals.
INSTANTIATE_TEST_SUITE_P(
    Texts, MachineNumberRules,
    ::testing::Values(NumberCase{"range_ends", u"09AZ", ""}, NumberCase{"eight", u"12345678", ""},
                      NumberCase{"one", u"K", ""}, NumberCase{"empty", u"", "empty"},
                      NumberCase{"nine", u"123456789", "9 characters, at most 8"},
                      NumberCase{"before_digits", u"1/", "'/' is not on the keypad"},
                      NumberCase{"after_digits", u"1:", "':' is not on the keypad"},
                      NumberCase{"before_capitals", u"@A", "'@' is not on the keypad"},
                      NumberCase{"after_capitals", u"Z[", "'[' is not on the keypad"},
                      NumberCase{"lower_case", u"a", "'a' is not on the keypad"},
                      NumberCase{"nul_inside", std::u16string(u"A\0" "1", 3), "is not on the keypad"},
                      NumberCase{"wide", u"机器", "'机' is not on the keypad"}),
    [](const auto& p) { return std::string(p.param.name); });

// What the keys type is exactly what the rules allow: 36 characters, one key each.
TEST(MachineNumberKeys, KeysTypeExactlyTheAllowedCharacters) {
  std::u16string captions;
  for (const DialogItemTemplate& item : res::MachineNoDialogTemplate().items) {
    const std::u16string caption = item.caption;
    if (caption.size() == 1) captions += caption;
  }
  ASSERT_EQ(captions.size(), 36u);
  for (char16_t c : captions) EXPECT_TRUE(machineno::IsNumberCharacter(c)) << static_cast<int>(c);
  int allowed = 0;
  for (unsigned c = 0; c <= 0xFFFF; ++c) allowed += machineno::IsNumberCharacter(static_cast<char16_t>(c));
  EXPECT_EQ(allowed, 36);
  EXPECT_TRUE(machineno::HasRoomForKey(u"1234567"));
  EXPECT_FALSE(machineno::HasRoomForKey(u"12345678"));
}

TEST(MachineNumberBytes, TextBecomesCodePageBytesWithTheNulAndALengthWithout) {
  const machineno::NumberBytes a1 = machineno::ToNumberBytes(u"A1");
  EXPECT_EQ(a1.size, 3) << "the conversion's size counts the NUL";
  EXPECT_EQ(std::string(a1.bytes.begin(), a1.bytes.end()), std::string("A1\0", 3));
  EXPECT_EQ(a1.Number(), "A1");

  const machineno::NumberBytes empty = machineno::ToNumberBytes(u"");
  EXPECT_EQ(empty.size, 1);
  EXPECT_EQ(empty.Number(), "");
}

// The call itself, through the records build of the library: what arrives and what is answered.
TEST(MachineNumberCall, RecordsBuildGetsTheBytesAndLengthAndAnEmptyNumberCallsNothing) {
  TempDir dir("rules-call");
  const std::string record = dir.str() + "/record";
  setenv("AREACODE_RECORD_FILE", record.c_str(), 1);
  const std::string lib = std::string(TESTLIBS) + "/records";

  machineno::MachineNumberCall empty = machineno::SetMachineNumber(lib, u"");
  EXPECT_EQ(empty.outcome.result, machineno::AreaCodeResult::kEmpty);
  EXPECT_FALSE(std::filesystem::exists(record));

  machineno::MachineNumberCall call = machineno::SetMachineNumber(lib, u"A1");
  EXPECT_EQ(call.outcome.result, machineno::AreaCodeResult::kSet) << utf::ToUtf8(call.outcome.why);
  EXPECT_EQ(call.bytes.size, 3);
  EXPECT_EQ(test_support::ReadText(record), std::string("2\nA1\0", 5));
  unsetenv("AREACODE_RECORD_FILE");
}

}  // namespace
