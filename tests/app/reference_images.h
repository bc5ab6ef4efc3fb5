// The rule for comparing a screen with its committed reference image, and what a failure leaves
// behind: the actual image and a difference picture in REFERENCE_OUT_DIR. With
// FUNSETUP_BLESS_REFERENCES=1 the screen becomes the reference instead (scripts/bless-references.sh).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/png_image.h"

namespace reference {

// A pixel counts as different beyond this channel distance. A screen fails beyond this share of
// different pixels, or with more of them in one small square: font hinting may move a shade
// here and there, a moved label moves hundreds and a tick twenty in one place.
constexpr int kChannelTolerance = 48;
constexpr double kMaxDifferingShare = 0.0005;
constexpr int kWindow = 16;
constexpr int kMaxDifferingInWindow = 12;

// A rendered frame (32-bit XRGB) as RGB, to compare with a reference.
inline test_support::RgbImage FromSurface(const SDL_Surface* s) {
  test_support::RgbImage img;
  img.width = s->w;
  img.height = s->h;
  img.rgb.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 3);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      std::uint8_t* p = img.At(x, y);
      p[0] = static_cast<std::uint8_t>(row[x] >> 16);
      p[1] = static_cast<std::uint8_t>(row[x] >> 8);
      p[2] = static_cast<std::uint8_t>(row[x]);
    }
  }
  return img;
}

inline std::string PathOf(const std::string& name) { return std::string(REFERENCE_DIR) + "/" + name + ".png"; }

inline bool Blessing() {
  const char* v = std::getenv("FUNSETUP_BLESS_REFERENCES");
  return v && std::string(v) == "1";
}

// Success when `actual` matches the reference called `name` within the rule above; a failure's
// images are called `outName`.
inline ::testing::AssertionResult Matches(const std::string& name, const test_support::RgbImage& actual,
                                          const std::string& outName = "") {
  const std::string path = PathOf(name);
  test_support::RgbImage expected = test_support::ReadPng(path);
  test_support::ImageDifference d = test_support::Compare(expected, actual, kChannelTolerance, kWindow);
  const int allowed = static_cast<int>(kMaxDifferingShare * actual.width * actual.height);
  if (d.differing <= allowed && d.densest <= kMaxDifferingInWindow) return ::testing::AssertionSuccess();

  std::filesystem::create_directories(REFERENCE_OUT_DIR);
  const std::string out = std::string(REFERENCE_OUT_DIR) + "/" + (outName.empty() ? name : outName);
  test_support::WritePng(actual, out + ".actual.png");
  test_support::WritePng(d.picture, out + ".diff.png");
  return ::testing::AssertionFailure()
         << name << ": " << d.differing << " pixels differ (at most " << allowed << " may), " << d.densest
         << " in one " << kWindow << "x" << kWindow << " square (at most " << kMaxDifferingInWindow
         << "), largest channel difference " << d.largest << "\n  reference " << path
         << (expected.Empty() ? " (missing)" : "") << "\n  actual    " << out << ".actual.png"
         << "\n  diff      " << out << ".diff.png"
         << "\n  after an intended change: scripts/bless-references.sh";
}

}  // namespace reference
