/*
 * Checks how command line arguments become host options. Each row of a table holds the arguments,
 * whether they must be accepted and the values expected from them. One parameterised test puts a
 * program name in front, runs the parser and compares either every listed field or the form of the
 * error. A separate test looks for the option names in the help text.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "app/host_options.h"
#include "platform/fs/default_root.h"

namespace {

// What a good command line yields; fields left at their defaults are the program's defaults.
struct Parsed {
  // A row names only the fields its arguments change, so these values must match the parser's own
  // defaults or nearly every accepted row fails.
  int width = 800, height = 480;
  std::string root = {};  // empty: fs::DefaultDeviceRoot()
  bool fullscreen = false, headless = false;
  std::string screenshot = {};
  std::string video = {};
  int busTimeoutMs = bus::kDefaultSendTimeoutMs;
};

// want is read only when ok is true. name becomes part of the test's name, so it must be unique in
// the table and made of letters, digits or underscores.
struct Case {
  const char* name;
  std::vector<const char*> args;
  bool ok;
  Parsed want = {};
};
// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ParseHostOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseHostOptionsTest, ReadsWhatTheProgramTakesAndRefusesTheRest) {
  const Case& c = GetParam();
  // The parser gets this entry as argv[0]. No null follows the last argument, so the count alone
  // marks the end.
  std::vector<const char*> argv{"funsetup"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::string error;
  auto o = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), &error);
  // Has to stop the test on a mismatch, because the lines below read through the optional.
  ASSERT_EQ(o.has_value(), c.ok) << error;
  if (!c.ok) {
    EXPECT_FALSE(error.empty());
    // A refusal must give a reason, and that reason must fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(o->screenWidth, c.want.width);
  EXPECT_EQ(o->screenHeight, c.want.height);
  // Empty can stand for the default root because an empty --root is itself refused, as the
  // RootEmpty row checks.
  EXPECT_EQ(o->root, c.want.root.empty() ? fs::DefaultDeviceRoot() : c.want.root);
  EXPECT_EQ(o->fullscreen, c.want.fullscreen);
  EXPECT_EQ(o->headless, c.want.headless);
  EXPECT_EQ(o->screenshot, c.want.screenshot);
  EXPECT_EQ(o->video, c.want.video);
  EXPECT_EQ(o->busTimeoutMs, c.want.busTimeoutMs);
}

// The rows pin both sides of each limit: a screen side of 16384 passes and 16385 fails, a timeout
// of 1 or 600000 passes and 0 or 600001 fails. Numbers must be plain digits to the end, so
// "800x480y", "800x+480" and "250ms" are refused. When an option is repeated the last value wins:
// kmsdrm followed by x11 yields x11.
INSTANTIATE_TEST_SUITE_P(
    Args, ParseHostOptionsTest,
    ::testing::Values(
        Case{"None", {}, true},
        Case{"SizeAndRoot", {"--screen", "1024x768", "--root", "/tmp/d"}, true, {.width = 1024, .height = 768, .root = "/tmp/d"}},
        Case{"InlineValues", {"--screen=480x272", "--root=/x"}, true, {.width = 480, .height = 272, .root = "/x"}},
        Case{"CapitalX", {"--screen", "640X400"}, true, {.width = 640, .height = 400}},
        Case{"LargestSide", {"--screen", "16384x1"}, true, {.width = 16384, .height = 1}},
        Case{"Flags",
             {"--fullscreen", "--headless", "--screenshot", "a.png"},
             true,
             {.fullscreen = true, .headless = true, .screenshot = "a.png"}},
        Case{"VideoWayland", {"--video", "wayland"}, true, {.video = "wayland"}},
        Case{"VideoInline", {"--video=kmsdrm", "--video=x11"}, true, {.video = "x11"}},
        Case{"VideoUnknown", {"--video", "dummy"}, false},
        Case{"VideoMissing", {"--video"}, false},
        Case{"BusTimeoutBounds", {"--bus-timeout-ms", "1"}, true, {.busTimeoutMs = 1}},
        Case{"BusTimeoutLongest", {"--bus-timeout-ms=600000"}, true, {.busTimeoutMs = 600000}},
        Case{"SizeNoX", {"--screen", "800"}, false},
        Case{"SizeMissing", {"--screen"}, false},
        Case{"SizeNoHeight", {"--screen", "800x"}, false},
        Case{"SizeTrailing", {"--screen", "800x480y"}, false},
        Case{"SizeZero", {"--screen", "0x480"}, false},
        Case{"SizeNegative", {"--screen", "-800x480"}, false},
        Case{"SizeSigned", {"--screen", "800x+480"}, false},
        Case{"SizeSpace", {"--screen", " 800x480"}, false},
        Case{"SizeTooLarge", {"--screen", "16385x480"}, false},
        Case{"SizeOverflow", {"--screen", "99999999999x1"}, false},
        Case{"RootMissing", {"--root"}, false},
        Case{"RootEmpty", {"--root", ""}, false},
        Case{"ScreenshotMissing", {"--screenshot"}, false},
        Case{"BusTimeoutZero", {"--bus-timeout-ms", "0"}, false},
        Case{"BusTimeoutTooLong", {"--bus-timeout-ms", "600001"}, false},
        Case{"BusTimeoutNegative", {"--bus-timeout-ms", "-5"}, false},
        Case{"BusTimeoutUnit", {"--bus-timeout-ms", "250ms"}, false},
        Case{"BusTimeoutEmpty", {"--bus-timeout-ms="}, false},
        Case{"Unknown", {"--frobnicate"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HostOptions, HelpNamesEveryOption) {
  std::string help = HostOptionsHelp("funsetup");
  // This list is kept by hand, so a new option is checked only once it is added here.
  for (const char* opt : {"--root", "--screen", "--fullscreen", "--headless", "--screenshot", "--video", "--lib-dir",
                          "--bus-timeout-ms", "--help", "--version"})
    EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

}  // namespace
