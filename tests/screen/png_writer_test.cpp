// The PNG of a frame holds exactly its pixels, whatever the frame's pixel format.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/screen/png_writer.h"
#include "tests/support/png_image.h"
#include "tests/support/temp_dir.h"

namespace {

struct FormatCase {
  const char* name;
  Uint32 format;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class PngPixels : public ::testing::TestWithParam<FormatCase> {};

// Every pixel a colour of its own, with red, green and blue each apart, so a swapped channel,
// a shifted row or a lost column shows.
TEST_P(PngPixels, AreTheFramesOwn) {
  constexpr int kWidth = 9, kHeight = 5;
  // The deleter frees the surface on every way out, including the early return of a failed ASSERT.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, GetParam().format), SDL_FreeSurface);
  ASSERT_TRUE(surface) << SDL_GetError();
  // No channel wraps at this size: red reaches 20 + 8 * 25 = 220, green falls to 200 - 4 * 40 = 40
  // and blue reaches 7 + 24 + 124 = 155. A larger frame would need smaller steps.
  auto colour = [](int x, int y) {
    return SDL_Color{static_cast<Uint8>(20 + x * 25), static_cast<Uint8>(200 - y * 40),
                     static_cast<Uint8>(7 + x * 3 + y * 31), 255};
  };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const SDL_Color c = colour(x, y);
      SDL_Rect r{x, y, 1, 1};
      // SDL_MapRGBA packs the colour for the surface's own format, and drops the alpha where the
      // format has none.
      SDL_FillRect(surface.get(), &r, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
    }
  TempDir dir("png-pixels");
  const std::string path = dir.str() + "/frame.png";
  std::string why;
  ASSERT_TRUE(screen::WritePng(surface.get(), path, &why)) << why;

  const test_support::RgbImage read = test_support::ReadPng(path);
  // The sizes are asserted before the pixel loop, which would otherwise read outside a smaller
  // image.
  ASSERT_EQ(read.width, kWidth);
  ASSERT_EQ(read.height, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const SDL_Color c = colour(x, y);
      const std::uint8_t* p = read.At(x, y);
      EXPECT_EQ(p[0], c.r) << x << "," << y;
      EXPECT_EQ(p[1], c.g) << x << "," << y;
      EXPECT_EQ(p[2], c.b) << x << "," << y;
    }
  // A finished write may not leave a partial file beside the picture.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// Abgr8888 holds red and blue the other way round from the first two, so a writer that assumes one
// fixed layout fails on it.
INSTANTIATE_TEST_SUITE_P(Formats, PngPixels,
                         ::testing::Values(FormatCase{"Rgb888", SDL_PIXELFORMAT_RGB888},  // the screen's frame
                                           FormatCase{"Argb8888", SDL_PIXELFORMAT_ARGB8888},
                                           FormatCase{"Abgr8888", SDL_PIXELFORMAT_ABGR8888}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PngFile, InAMissingFolderIsRefusedWithTheSystemsReason) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGB888), SDL_FreeSurface);
  ASSERT_TRUE(surface);
  TempDir dir("png-missing");
  const std::string path = dir.str() + "/no/such/folder/frame.png";
  std::string why;
  EXPECT_FALSE(screen::WritePng(surface.get(), path, &why));
  // The whole message is compared, so the path and the system's text for the error both count.
  // That text is the untranslated one.
  EXPECT_EQ(why, "cannot write " + path + ": No such file or directory");
}

}  // namespace
