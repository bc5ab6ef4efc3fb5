/*
 * Checks the translation between the device's backslash paths and host paths, in both directions.
 * HostPath places a device path under the root set by SetDeviceRoot, and DevicePath turns a host
 * path under that root back into the device's form. The root is state shared by the process, so
 * each test sets its own before converting anything.
 */
#include "platform/fs/device_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
  const char* name;
  std::u16string device;
  std::string host;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

// A ".." part is dropped and does not remove the part before it: \NandFlash\..\..\x keeps
// NandFlash and gives /r/NandFlash/x. The NUL case passes its length of 4, since the literal would
// otherwise stop after \a; the NUL comes out as an underscore.
const PathCase kPathCases[] = {
    {"Settings", u"\\NandFlash\\VAQFuns\\Settings.ini", "/r/NandFlash/VAQFuns/Settings.ini"},
    {"ForwardSlashes", u"/VAQFlash/VAQFuns", "/r/VAQFlash/VAQFuns"},
    {"DotDotCannotClimb", u"\\..\\..\\etc\\passwd", "/r/etc/passwd"},
    {"DotDotInside", u"\\NandFlash\\..\\..\\x", "/r/NandFlash/x"},
    {"EmptyAndDotParts", u"\\\\a\\.\\\\b\\", "/r/a/b"},
    {"RootItself", u"\\", "/r"},
    {"Empty", u"", "/r"},
    {"NulCannotCutPath", std::u16string(u"\\a\0b", 4), "/r/a_b"},
    {"Utf8Names", u"\\闪存\\x", "/r/\xE9\x97\xAA\xE5\xAD\x98/x"},
};

class HostPathMapping : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostPathMapping, StaysUnderRoot) {
  // The trailing slash is trimmed when the root is set, which is why the joined paths have a
  // single slash after /r.
  fs::SetDeviceRoot("/r/");
  EXPECT_EQ(fs::DeviceRoot(), "/r");
  EXPECT_EQ(fs::HostPath(GetParam().device), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Paths, HostPathMapping, ::testing::ValuesIn(kPathCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Messages name files as the unit does; what lies outside the root stays a host path.
struct BackCase {
  const char* name;
  std::string root;
  std::string host;
  std::u16string device;
  friend void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }
};

// /rx/NandFlash shares the letters of /r but not the folder, so it comes back unchanged, with its
// forward slashes.
const BackCase kBackCases[] = {
    {"UnderRoot", "/r", "/r/NandFlash/VAQFuns/Settings.ini", u"\\NandFlash\\VAQFuns\\Settings.ini"},
    {"RootItself", "/r", "/r", u"\\"},
    {"SiblingWithSamePrefix", "/r", "/rx/NandFlash", u"/rx/NandFlash"},
    {"Outside", "/r", "/etc/passwd", u"/etc/passwd"},
    {"SlashRoot", "/", "/NandFlash/x", u"\\NandFlash\\x"},
    {"Utf8Names", "/r", "/r/\xE9\x97\xAA\xE5\xAD\x98/x", u"\\闪存\\x"},
};

class DevicePathMapping : public ::testing::TestWithParam<BackCase> {};

TEST_P(DevicePathMapping, NamesTheFileAsTheUnitDoes) {
  fs::SetDeviceRoot(GetParam().root);
  EXPECT_EQ(fs::DevicePath(GetParam().host), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(Paths, DevicePathMapping, ::testing::ValuesIn(kBackCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DeviceRoot, SlashRootAndEmptyRoot) {
  fs::SetDeviceRoot("/");
  EXPECT_EQ(fs::HostPath(u"\\NandFlash"), "/NandFlash");
  // An empty root acts as the current directory; joined as plain text it would have given
  // /NandFlash, at the top of the host's file system.
  fs::SetDeviceRoot("");
  EXPECT_EQ(fs::HostPath(u"\\NandFlash"), "./NandFlash");
  // Trailing slashes go, down to the root itself.
  fs::SetDeviceRoot("//");
  EXPECT_EQ(fs::DeviceRoot(), "/");
  EXPECT_EQ(fs::HostPath(u"\\NandFlash"), "/NandFlash");
  fs::SetDeviceRoot("/r//");
  EXPECT_EQ(fs::DeviceRoot(), "/r");
}

}  // namespace
