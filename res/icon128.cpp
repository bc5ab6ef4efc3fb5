#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "res/resources.h"

namespace res {

namespace {

// The sixteen colours of the classic VGA palette, in their usual order.
constexpr std::uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::uint8_t kBlack = 0, kBlue = 1, kLightGrey = 7, kDarkGrey = 8, kWhite = 15;

// A gear: eight teeth round a body with a hub hole, grey with a light upper-left and a dark
// lower-right flank, outlined in black; outside and the hole are transparent.
struct Raster {
  std::vector<std::uint8_t> pixels, mask;

  explicit Raster(int size) : pixels(size * size, kBlack), mask(size * size, 1) {
    const double c = size / 2.0;
    const double tip = size * 0.48, root = size * 0.34, hole = size * 0.13, toothHalfWidth = size * 0.09;
    auto inGear = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= size || y >= size) return false;
      double dx = x + 0.5 - c, dy = y + 0.5 - c;
      double r = std::hypot(dx, dy);
      if (r < hole || r > tip) return false;
      if (r <= root) return true;
      // Straight-sided teeth: measure across the axis of the nearest one.
      double axis = std::round(std::atan2(dy, dx) / (2 * std::numbers::pi) * 8) * (2 * std::numbers::pi) / 8;
      return std::fabs(dy * std::cos(axis) - dx * std::sin(axis)) <= toothHalfWidth;
    };
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (!inGear(x, y)) continue;
        std::uint8_t& p = pixels[y * size + x];
        mask[y * size + x] = 0;
        if (!inGear(x - 1, y) || !inGear(x + 1, y) || !inGear(x, y - 1) || !inGear(x, y + 1)) {
          p = kBlack;
        } else {
          double d = (x + 0.5 - c) + (y + 0.5 - c);  // along the light's diagonal
          p = d < -size * 0.25 ? kWhite : d > size * 0.25 ? kDarkGrey : kLightGrey;
        }
      }
    }
    // A blue axle dot in the hole's middle keeps the small image readable.
    const int mid = size / 2;
    for (int y = mid - 1; y <= mid; ++y)
      for (int x = mid - 1; x <= mid; ++x) {
        pixels[y * size + x] = kBlue;
        mask[y * size + x] = 0;
      }
  }

  IconImage Image(int size) const { return {size, size, kVgaPalette, pixels.data(), mask.data()}; }
};

struct AppIcon {
  Raster big{32}, small{16};
  IconGroup group{IDI_APP_ICON, {big.Image(32), small.Image(16)}};
};

}  // namespace

const IconGroup& AppIconGroup() {
  static const AppIcon icon;
  return icon.group;
}

}  // namespace res
