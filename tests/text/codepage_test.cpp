/*
 * Pins down the bytes, return counts and failure results of WideCharToMultiByte for CP_ACP and
 * CP_UTF8. The one-to-one, table-driven and default-character tests go through Convert, which
 * makes a size query and then the conversion, so both calls must agree on the length before any
 * bytes are compared. The tests of explicit lengths, short buffers, bad arguments and UTF-8 call
 * the function directly, since they need their own buffer and counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/codepage.h"

namespace {

using namespace std::string_literals;

// The whole text with its NUL, the way the machine-number dialog converts:
// ask for the size, allocate exactly that, convert.
std::string Convert(const std::u16string& text, BOOL* usedDefault = nullptr, const char* defaultChar = nullptr) {
  // Length -1 takes the text up to and including its NUL, so n is 3 for u"A1". The failure texts
  // returned below match no expected bytes, so a failed comparison shows which call went wrong.
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, defaultChar, usedDefault);
  if (n <= 0) return "size query failed";
  // Filled with 'x' so that a NUL the conversion leaves out shows up instead of passing as a
  // zeroed byte.
  std::vector<char> buf(static_cast<size_t>(n), 'x');
  int written = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buf.data(), n, defaultChar, usedDefault);
  if (written != n) return "conversion failed";
  // Built from pointer and size to keep the NUL; the expected literals carry the s suffix for the
  // same reason.
  return std::string(buf.data(), buf.size());
}

TEST(CodePageTest, SizeQueryCountsTheNulAndTheSecondCallWritesIt) {
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"A1", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(Convert(u"A1"), "A1\0"s);
  EXPECT_EQ(Convert(u""), "\0"s);
}

TEST(CodePageTest, KeypadCharactersMapOneToOne) {
  const std::u16string keys = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  EXPECT_EQ(Convert(keys), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\0"s);
}

struct AnsiCase {
  std::u16string text;
  std::string bytes;  // with the NUL
  bool usedDefault;
  friend void PrintTo(const AnsiCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }
};

class AnsiCodePageTest : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiCodePageTest, GivesTheChineseCodePageBytes) {
  // 7 is neither TRUE nor FALSE, so a call that leaves the flag alone fails either way.
  BOOL used = 7;
  EXPECT_EQ(Convert(GetParam().text, &used), GetParam().bytes);
  EXPECT_EQ(used, GetParam().usedDefault ? TRUE : FALSE);
}

// A hex escape takes in every hex digit after it, so literals are split where an A or B follows
// one.
INSTANTIATE_TEST_SUITE_P(
    Texts, AnsiCodePageTest,
    testing::Values(AnsiCase{u"中A", "\xD6\xD0" "A\0"s, false},  // two bytes for a Han character
                    AnsiCase{u"设置编号", "\xC9\xE8\xD6\xC3\xB1\xE0\xBA\xC5\0"s, false},
                    AnsiCase{u"\u20AC", "\x80\0"s, false},             // the euro sign's one-byte slot
                    AnsiCase{u"A\U0001F600B", "A?B\0"s, true},        // a surrogate pair is one character
                    AnsiCase{u"A\xD800" "B", "A?B\0"s, true},         // an unpaired surrogate
                    AnsiCase{u"\u0E01", "?\0"s, true}));              // Thai: not in the table

TEST(CodePageTest, OwnDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(Convert(u"\u0E01Z", &used, "*"), "*Z\0"s);
  EXPECT_EQ(used, TRUE);
}

TEST(CodePageTest, ExplicitLengthConvertsExactlyThatMuch) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  // With a length of 2 no NUL is counted or added: the last two bytes stay 'x'.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"A1B", 2, buf, 4, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(buf, 4), "A1xx");
}

TEST(CodePageTest, TooSmallBufferFailsWithoutOverrun) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  // A12 needs 4 bytes with its NUL. Only buf[3], just past the stated size, must stay untouched.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"A12", -1, buf, 3, nullptr, nullptr), 0);
  EXPECT_EQ(buf[3], 'x');
  // Two bytes and the NUL make 3: a size of 2 fails, 3 fits exactly.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中", -1, buf, 2, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中", -1, buf, 3, nullptr, nullptr), 3);
}

// Each row spoils one argument of an otherwise valid call, so a zero points to that argument.
TEST(CodePageTest, BadArgumentsGiveZero) {
  char buf[8];
  struct Bad {
    const char* what;
    UINT codePage;
    DWORD flags;
    LPCWSTR text;
    int cch;
    char* out;
    int cb;
  } cases[] = {
      {"null text", CP_ACP, 0, nullptr, -1, buf, 8},
      {"zero length", CP_ACP, 0, u"A", 0, buf, 8},
      {"length below -1", CP_ACP, 0, u"A", -2, buf, 8},
      {"negative size", CP_ACP, 0, u"A", -1, buf, -1},
      {"null buffer with a size", CP_ACP, 0, u"A", -1, nullptr, 8},
      {"unknown code page", 1252, 0, u"A", -1, buf, 8},
      {"unknown flag", CP_ACP, 0x400, u"A", -1, buf, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WideCharToMultiByte(c.codePage, c.flags, c.text, c.cch, c.out, c.cb, nullptr, nullptr), 0) << c.what;
}

TEST(CodePageTest, Utf8) {
  char buf[8] = {};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"中A", -1, buf, 8, nullptr, nullptr), 5);
  EXPECT_EQ(std::string(buf, 5), "\xE4\xB8\xAD" "A\0"s);
  BOOL used;
  // CP_UTF8 takes neither a default character nor a used-default flag; each is tried alone.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"A", -1, buf, 8, "?", nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"A", -1, buf, 8, nullptr, &used), 0);
}

}  // namespace
