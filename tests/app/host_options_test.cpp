#include <gtest/gtest.h>

#include <vector>

#include "app/host_options.h"

namespace {

struct Case {
  std::vector<const char*> args;
  bool ok;
  int width, height;
  std::string root;
};

TEST(HostOptions, ParsesWhatTheProgramTakesAndRefusesTheRest) {
  const Case cases[] = {
      {{}, true, 800, 480, ""},
      {{"--screen", "1024x768", "--root", "/tmp/d"}, true, 1024, 768, "/tmp/d"},
      {{"--screen=480x272", "--root=/x"}, true, 480, 272, "/x"},
      {{"--screen", "800"}, false, 0, 0, ""},
      {{"--screen", "0x480"}, false, 0, 0, ""},
      {{"--screen", "-800x480"}, false, 0, 0, ""},
      {{"--screen", "99999999999x1"}, false, 0, 0, ""},
      {{"--root"}, false, 0, 0, ""},
      {{"--root", ""}, false, 0, 0, ""},
      {{"--bus-timeout-ms", "0"}, false, 0, 0, ""},
      {{"--frobnicate"}, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"funsetup"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string error;
    auto o = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), &error);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    ASSERT_EQ(o.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(o->screenWidth, c.width);
    EXPECT_EQ(o->screenHeight, c.height);
    EXPECT_EQ(o->root, c.root.empty() ? DefaultDeviceRoot() : c.root);
  }
}

TEST(HostOptions, HelpNamesEveryOption) {
  std::string help = HostOptionsHelp("funsetup");
  for (const char* opt : {"--root", "--screen", "--fullscreen", "--headless", "--screenshot", "--lib-dir",
                          "--bus-timeout-ms", "--help"})
    EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

}  // namespace
