// The screen's command-line options.
#include <gtest/gtest.h>

#include <vector>

#include "platform/screen/screen.h"

namespace {

// When ok is false the test returns before it reads the later fields, so their zeros and blanks in
// the failing rows are only filler.
struct OptionCase {
  const char* name;
  std::vector<const char*> args;
  bool ok;
  int width, height;
  bool fullscreen, headless;
  const char* screenshot;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }


class ParseOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ParseOptionsTest, ReadsWhatItKnowsAndRefusesTheRest) {
  const OptionCase& c = GetParam();
  // The first entry stands for the program name, as in main. The case None passes nothing else and
  // must succeed with the defaults.
  std::vector<const char*> argv{"funsetup"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  screen::ScreenOptions opts;
  std::string why;
  bool ok = screen::ParseOptions(static_cast<int>(argv.size()), argv.data(), &opts, &why);
  ASSERT_EQ(ok, c.ok) << why;
  if (!ok) {
    EXPECT_FALSE(why.empty());
    // Width stands for the whole struct here. With "0x480", for example, a parser that stored the
    // width before checking it would leave 0 instead of 800.
    EXPECT_EQ(opts.width, 800);  // untouched on failure
    return;
  }
  EXPECT_EQ(opts.width, c.width);
  EXPECT_EQ(opts.height, c.height);
  EXPECT_EQ(opts.fullscreen, c.fullscreen);
  EXPECT_EQ(opts.headless, c.headless);
  EXPECT_EQ(opts.screenshotPath, c.screenshot);
}

// A size has to match as a whole: both numbers present, positive, not too large, and nothing after
// the height. An option that needs a value fails when it comes last.
INSTANTIATE_TEST_SUITE_P(
    Args, ParseOptionsTest,
    ::testing::Values(
        OptionCase{"None", {}, true, 800, 480, false, false, ""},
        OptionCase{"Size", {"--screen", "1024x600"}, true, 1024, 600, false, false, ""},
        OptionCase{"All", {"--fullscreen", "--headless", "--screenshot", "a.png"}, true, 800, 480, true, true, "a.png"},
        OptionCase{"SizeMissing", {"--screen"}, false, 0, 0, false, false, ""},
        OptionCase{"SizeNoHeight", {"--screen", "800x"}, false, 0, 0, false, false, ""},
        OptionCase{"SizeTrailing", {"--screen", "800x480y"}, false, 0, 0, false, false, ""},
        OptionCase{"SizeZero", {"--screen", "0x480"}, false, 0, 0, false, false, ""},
        OptionCase{"SizeNegative", {"--screen", "-800x480"}, false, 0, 0, false, false, ""},
        OptionCase{"SizeHuge", {"--screen", "99999x480"}, false, 0, 0, false, false, ""},
        OptionCase{"ScreenshotMissing", {"--screenshot"}, false, 0, 0, false, false, ""},
        OptionCase{"Unknown", {"--fast"}, false, 0, 0, false, false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
