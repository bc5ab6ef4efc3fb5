/*
 * Checks the application icon's data: a 32 and a 16 pixel square image, each with a palette, one
 * palette index per pixel and a mask in which 1 means see-through.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "res/resources.h"

namespace {

TEST(AppIcon, TwoSixteenColourImagesWithMask) {
  const IconGroup& group = res::AppIconGroup();
  EXPECT_EQ(group.resourceId, IDI_APP_ICON);
  ASSERT_EQ(group.images.size(), 2u);
  const int sizes[] = {32, 16};
  for (size_t n = 0; n < 2; ++n) {
    const IconImage& img = group.images[n];
    SCOPED_TRACE(sizes[n]);
    ASSERT_EQ(img.width, sizes[n]);
    ASSERT_EQ(img.height, sizes[n]);
    // These stop the test on null, since the checks below read through all three pointers.
    ASSERT_NE(img.palette, nullptr);
    ASSERT_NE(img.pixels, nullptr);
    ASSERT_NE(img.mask, nullptr);
    EXPECT_EQ(img.palette[0], 0x000000u);
    EXPECT_EQ(img.palette[15], 0xFFFFFFu);
    int opaque = 0;
    for (int i = 0; i < img.width * img.height; ++i) {
      EXPECT_LT(img.pixels[i], 16) << i;
      EXPECT_LE(img.mask[i], 1) << i;
      opaque += img.mask[i] == 0;
    }
    // A drawing, not a filled square: the corners are see-through and most of the middle is painted.
    const int last = img.width * img.height - 1;
    EXPECT_EQ(img.mask[0], 1);
    EXPECT_EQ(img.mask[img.width - 1], 1);
    EXPECT_EQ(img.mask[last], 1);
    EXPECT_EQ(img.mask[last - (img.width - 1)], 1);
    // Of the large image's 1024 pixels at least 342 must be painted, of the small one's 256 at
    // least 86, and in neither all of them.
    EXPECT_GT(opaque, img.width * img.height / 3);
    EXPECT_LT(opaque, img.width * img.height);
  }
}

}  // namespace
