/*
 * Checks how dll::HostFileName turns a library name from the program into a Linux file name. Each
 * NameCase pairs a UTF-16 name with the host name expected, and one parameterised test compares
 * the two. Accepted names drop a .dll ending, whatever its letter case, and gain lib and .so; the
 * others must give an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dll/dll.h"

namespace {

using namespace std::string_literals;

struct NameCase {
  std::u16string name;
  std::string host;  // "" = refused
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.name); }
};

class HostFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(HostFileNameTest, MapsBareNamesAndRefusesEverythingElse) {
  EXPECT_EQ(dll::HostFileName(GetParam().name), GetParam().host);
}

// The s suffix keeps the literal's full length, so the NUL and the x reach the function; without
// it the name would end at the NUL and be plain AreaCode.dll.
INSTANTIATE_TEST_SUITE_P(
    Names, HostFileNameTest,
    testing::Values(NameCase{u"AreaCode.dll", "libAreaCode.so"}, NameCase{u"AreaCode.DLL", "libAreaCode.so"},
                    NameCase{u"AreaCode.Dll", "libAreaCode.so"}, NameCase{u"AreaCode", "libAreaCode.so"},
                    NameCase{u"area_code-2.v1.dll", "libarea_code-2.v1.so"},
                    // paths in either spelling, drives, parents
                    NameCase{u"", ""}, NameCase{u".", ""}, NameCase{u"..", ""}, NameCase{u"../AreaCode.dll", ""},
                    NameCase{u"..\\AreaCode.dll", ""}, NameCase{u"lib/AreaCode.dll", ""},
                    NameCase{u"\\Windows\\AreaCode.dll", ""}, NameCase{u"/tmp/AreaCode.dll", ""},
                    NameCase{u"C:AreaCode.dll", ""}, NameCase{u"a..b.dll", ""},
                    // hidden files, other kinds of file, odd characters
                    NameCase{u".AreaCode.dll", ""}, NameCase{u"AreaCode.dll.", ""}, NameCase{u"AreaCode.so", ""},
                    NameCase{u"AreaCode.exe", ""}, NameCase{u"Area Code.dll", ""}, NameCase{u"区号.dll", ""},
                    NameCase{u"AreaCode.dll\0x"s, ""}, NameCase{u"Area*.dll", ""},
                    NameCase{std::u16string(300, u'a') + u".dll", ""}));

}  // namespace
