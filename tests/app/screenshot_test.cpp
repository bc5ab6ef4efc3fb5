// The program's --screenshot output: real glyphs for the Chinese labels, not boxes, and the
// same first screen as the in-process render that the reference images hold.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/reference_images.h"
#include "tests/support/png_image.h"
#include "tests/support/program_run.h"

namespace {

struct Image : test_support::RgbImage {
  bool Ink(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    return p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60;
  }
  // The ink of a rectangle, one flag per pixel.
  std::vector<bool> InkOf(int x0, int y0, int w, int h) const {
    std::vector<bool> out;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) out.push_back(Ink(x, y));
    return out;
  }
};

Image ReadPng(const std::string& path) { return Image{test_support::ReadPng(path)}; }

int Count(const std::vector<bool>& v) {
  int n = 0;
  for (bool b : v) n += b;
  return n;
}

TEST(Screenshot, ChineseLabelsRenderAsDistinctGlyphs) {
  char tmpl[] = "/tmp/funsetup-shot-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string png = dir + "/first.png";
  std::string cmd = std::string("env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=") + dir + " " +
                    FUNSETUP_BIN + " --screenshot " + png + " --root " + dir + "/device 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Image img = ReadPng(png);
  ASSERT_EQ(img.width, 800);
  ASSERT_EQ(img.height, 480);

  // Row 1 holds "移动测速开启" at x 15 and "移动测速关闭" at x 170 (30 px high at y 62): same length,
  // the same first four characters. Boxes instead of glyphs would make both labels identical.
  auto labelStart = [&](int x0, int y0) {
    for (int x = x0 + 16; x < x0 + 150; ++x)
      for (int yy = y0; yy < y0 + 30; ++yy)
        if (img.Ink(x, yy)) return x;
    return -1;
  };
  int speedOn = labelStart(15, 62), speedOff = labelStart(170, 62), tyreOn = labelStart(15, 108);
  ASSERT_GT(speedOn, 0);
  ASSERT_GT(speedOff, 0);
  ASSERT_GT(tyreOn, 0);
  const int headW = 50, labelW = 110;  // about three of the six characters, and all of them
  EXPECT_GT(Count(img.InkOf(speedOn, 62, headW, 30)), 100);
  EXPECT_EQ(img.InkOf(speedOn, 62, headW, 30), img.InkOf(speedOff, 62, headW, 30)) << "shared characters";
  EXPECT_NE(img.InkOf(speedOn, 62, labelW, 30), img.InkOf(speedOff, 62, labelW, 30)) << "开启 against 关闭";
  // "胎压检测开启" in row 2 starts with other characters.
  EXPECT_NE(img.InkOf(tyreOn, 108, headW, 30), img.InkOf(speedOn, 62, headW, 30));
  // The status line is empty after start-up, and the Exit button carries its label.
  EXPECT_EQ(Count(img.InkOf(540, 395, 260, 20)), 0);
  EXPECT_GT(Count(img.InkOf(730, 440, 60, 20)), 20);
  EXPECT_TRUE(reference::Matches("setup_800x480", img, "program_screenshot"));
  std::filesystem::remove_all(dir);
}

// With no display the first screen lands in the state folder, or where --screenshot
// says; a link planted at that name, or at the old place beside the root, is never
// written through: the PNG replaces the link and the link's target keeps its bytes.
struct PngPlace {
  const char* name;
  bool givenPath;  // --screenshot <dir>/shot.png rather than the fallback
};
const PngPlace kPngPlaces[] = {{"StateFolder", false}, {"GivenPath", true}};
void PrintTo(const PngPlace& p, std::ostream* os) { *os << p.name; }

class FirstScreenPng : public ::testing::TestWithParam<PngPlace> {};

TEST_P(FirstScreenPng, LandsOnlyWhereItShouldAndNeverThroughALink) {
  ProgramRun run;
  const std::filesystem::path dir = run.Dir();
  const std::filesystem::path state = dir / "state";
  const std::filesystem::path png = GetParam().givenPath ? dir / "shot.png" : state / "funsetup/first-screen.png";
  std::filesystem::create_directories(png.parent_path());
  const std::string secret = "14 bytes kept\n";
  for (const char* victim : {"victim-beside-root", "victim-at-png"}) std::ofstream(dir / victim) << secret;
  std::filesystem::create_symlink(dir / "victim-beside-root", dir / "first-screen.png");
  std::filesystem::create_symlink(dir / "victim-at-png", png);

  setenv("XDG_STATE_HOME", state.c_str(), 1);
  std::vector<std::string> args;
  if (GetParam().givenPath) args = {"--screenshot", png.string()};
  ASSERT_TRUE(run.Start(args));
  const int status = run.Wait();
  unsetenv("XDG_STATE_HOME");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Stderr();

  for (const char* victim : {"victim-beside-root", "victim-at-png"}) {
    std::ifstream in(dir / victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), secret) << victim;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "first-screen.png"));
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(png))) << run.Stderr();
  EXPECT_EQ(test_support::ReadPng(png.string()).width, 800);
  EXPECT_FALSE(std::filesystem::exists(png.string() + ".tmp"));
  if (!GetParam().givenPath) {
    EXPECT_NE(run.Stderr().find("goes to " + png.string()), std::string::npos) << run.Stderr();
  }
}

INSTANTIATE_TEST_SUITE_P(Places, FirstScreenPng, ::testing::ValuesIn(kPngPlaces),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
