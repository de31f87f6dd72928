/*
 * Pins down the 16-bit pixel arithmetic that the drawing tests take as their reference: packing,
 * spreading the components apart, and weighted mixing. Exact values cover known colours, and
 * seeded random pixels cover the general rules.
 */
#include <gtest/gtest.h>

#include <random>

#include "graphics/surface.h"

namespace lumo {
namespace {

TEST(PixelFormat, PacksTheSkinColours) {
  struct Case {
    uint32_t r, g, b;
    uint16_t packed;
  };
  // Low bits are dropped, not rounded: (7, 3, 7) packs to 0. For (31, 153, 255) the parts are 3,
  // 38 and 31, giving 0x1800 + 0x04C0 + 0x001F = 0x1CDF.
  static const Case kCases[] = {
      {0, 0, 0, 0x0000}, {230, 230, 230, 0xE73C}, {31, 153, 255, 0x1CDF}, {255, 255, 255, 0xFFFF},
      {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0}, {0, 0, 255, 0x001F}, {7, 3, 7, 0x0000},
  };
  for (const Case& c : kCases) EXPECT_EQ(rgb565(c.r, c.g, c.b), c.packed) << c.r << "," << c.g << "," << c.b;
}

// Green moves to the upper half while red and blue stay, leaving free bits between the components.
TEST(PixelFormat, ExpandSpreadsTheComponents) {
  EXPECT_EQ(expand565(0xFFFF), 0x07E0F81Fu);
  EXPECT_EQ(expand565(0x07E0), 0x07E00000u);
  EXPECT_EQ(expand565(0xF81F), 0x0000F81Fu);
}

TEST(PixelFormat, BlendEndsAreExactAndHalfIsTheMidpoint) {
  EXPECT_EQ(blend565(0x0000, 0xFFFF, 16), 0x7BEF);
  // The shift rounds toward minus infinity, so the even mix of the two ends
  // is the same from either side.
  EXPECT_EQ(blend565(0xFFFF, 0x0000, 16), 0x7BEF);
  // Every source against a spread of destinations, both ends of the weight.
  std::mt19937 rng(42);
  for (uint32_t s = 0; s <= 0xFFFF; ++s) {
    for (int i = 0; i < 4; ++i) {
      const auto d = static_cast<uint16_t>(i == 0 ? 0 : i == 1 ? 0xFFFF : rng());
      ASSERT_EQ(blend565(d, static_cast<uint16_t>(s), 32), s);
      ASSERT_EQ(blend565(d, static_cast<uint16_t>(s), 0), d);
    }
  }
}

TEST(PixelFormat, BlendStaysBetweenItsEndsComponentByComponent) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const auto d = static_cast<uint16_t>(rng());
    const auto s = static_cast<uint16_t>(rng());
    const uint32_t k = rng() % 33;
    const uint16_t v = blend565(d, s, k);
    for (auto [shift, mask] : {std::pair{11, 0x1F}, std::pair{5, 0x3F}, std::pair{0, 0x1F}}) {
      const int dc = (d >> shift) & mask, sc = (s >> shift) & mask, vc = (v >> shift) & mask;
      // Checked per component, since a carry or borrow into a neighbour could go unnoticed in the
      // packed value.
      ASSERT_GE(vc, std::min(dc, sc));
      ASSERT_LE(vc, std::max(dc, sc));
    }
  }
}

}  // namespace
}  // namespace lumo
