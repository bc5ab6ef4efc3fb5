// render-docs over a folder that already holds the pictures: a file whose pixels it would draw
// again keeps its bytes, however they were encoded; a file with other pixels is replaced.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/png_image.h"
#include "tests/support/settings_record.h"
#include "tests/tools/funsetup-ctl/ctl_run.h"

namespace {

TEST(RenderDocs, LeavesPixelIdenticalPicturesAsTheyAre) {
  TempDir out("render-docs");
  const std::string page = out.str() + "/setup-page.png", keypad = out.str() + "/keypad.png";
  const auto first = RunCapturing({RENDER_DOCS_BIN, out.str()}, [] {});
  ASSERT_EQ(first.status, 0) << first.err;
  const test_support::RgbImage drawnPage = test_support::ReadPng(page), drawnKeypad = test_support::ReadPng(keypad);
  ASSERT_FALSE(drawnPage.Empty());
  const auto drawnBytes = test_support::ReadHostFile(page);
  // The same pixels in other bytes (another encoder's filters and compression), and a stale keypad.
  ASSERT_TRUE(test_support::WritePng(drawnPage, page));
  std::filesystem::copy_file(page, keypad, std::filesystem::copy_options::overwrite_existing);
  const auto reencoded = test_support::ReadHostFile(page);
  ASSERT_NE(reencoded, drawnBytes) << "the test needs other bytes for the same pixels";

  const auto second = RunCapturing({RENDER_DOCS_BIN, out.str()}, [] {});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(test_support::ReadHostFile(page), reencoded) << "pixel-identical: not rewritten";
  EXPECT_EQ(test_support::ReadPng(keypad).rgb, drawnKeypad.rgb) << "other pixels: replaced";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 2) << "no file left beside them";
}

}  // namespace
