/*
 * Checks how a surface's buffers are sized, kept and freed, and how a brush fills the display's
 * back buffer. The surface cases use local objects. The drawing cases share the global display, so
 * a fixture attaches a small buffer before each test and restores the shared state afterwards. A
 * fill uses the brush that selectBrush chose earlier, so that call comes first.
 */
#include <gtest/gtest.h>

#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/surface.h"
#include "graphics_fixtures.h"

namespace lumo {
namespace {

using test::attachBackBuffer;
using test::detachBackBuffer;
using test::memoryAt;

// Capacities are in bytes: 10 × 4 pixels take 80 at two bytes each, and the alpha plane 40 at one.
// The later 3 × 3 needs only 18, so the buffer stays and just the size and hasAlpha change; 20 × 5
// needs 200.
TEST(SurfaceBuffers, GrowToTheExactSizeAndNeverShrink) {
  Surface s;
  ASSERT_TRUE(reserveSurface(s, 10, 4, true));
  EXPECT_EQ(s.pixelCapacity, 80u);
  EXPECT_EQ(s.alphaCapacity, 40u);
  EXPECT_TRUE(s.hasAlpha);
  uint16_t* const pixels = s.pixels;
  ASSERT_TRUE(reserveSurface(s, 3, 3, false));
  EXPECT_EQ(s.pixels, pixels);
  EXPECT_EQ(s.pixelCapacity, 80u);
  EXPECT_FALSE(s.hasAlpha);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 3);
  ASSERT_TRUE(reserveSurface(s, 20, 5, false));
  EXPECT_EQ(s.pixelCapacity, 200u);
}

TEST(SurfaceBuffers, RefusesImpossibleSizesAndKeepsTheOldOne) {
  Surface s;
  ASSERT_TRUE(reserveSurface(s, 4, 4, false));
  struct Case {
    int32_t w, h;
  };
  // INT32_MAX squared wraps to 1 in 32 bits, and INT32_MIN times −1 is positive in 64, so a check
  // of the product alone would not refuse every pair.
  for (const Case c : {Case{-1, 4}, Case{4, -1}, Case{5000, 5000}, Case{INT32_MAX, INT32_MAX}, Case{INT32_MIN, -1}}) {
    EXPECT_FALSE(reserveSurface(s, c.w, c.h, true)) << c.w << "x" << c.h;
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 4);
    EXPECT_EQ(s.pixelCapacity, 32u);
    EXPECT_EQ(s.alpha, nullptr);
  }
}

TEST(SurfaceBuffers, ResetEmptiesAndOptionallyFrees) {
  Surface s;
  ASSERT_TRUE(reserveSurface(s, 8, 8, true));
  EXPECT_EQ(resetSurface(s, false), 1);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_EQ(s.pixelCapacity, 0u);
  EXPECT_EQ(s.alphaCapacity, 0u);
  EXPECT_FALSE(s.hasAlpha);
  // The pointer outlives the capacity, so a non-null pixels does not mean there is room to write.
  EXPECT_NE(s.pixels, nullptr);
  // The kept buffer is brought to the exact size of the next use.
  ASSERT_TRUE(reserveSurface(s, 2, 2, false));
  EXPECT_EQ(s.pixelCapacity, 8u);
  EXPECT_EQ(resetSurface(s, true), 1);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.alpha, nullptr);
  destroySurface(s);
  initSurface(s);
  EXPECT_EQ(s.pixels, nullptr);
}

TEST(DisplayRecord, StartsClosedWithoutErrorOrBrush) {
  const Display d;
  EXPECT_EQ(d.lastError, 0u);
  EXPECT_FALSE(d.suspended);
  EXPECT_EQ(d.currentBrush, nullptr);
  EXPECT_EQ(d.backBuffer, nullptr);
  EXPECT_EQ(d.accessPath, 0);
  EXPECT_FALSE(d.inputOpen);
}

// The 48 pixels start as 0x1111, which no brush here uses, so count() tells filled pixels from
// untouched ones. The brush is cleared at the end because later tests expect to start without one.
class BackBufferTest : public testing::Test {
 protected:
  void SetUp() override { attachBackBuffer(display, 8, 6, 0x1111); }
  void TearDown() override {
    detachBackBuffer(display);
    display.currentBrush = nullptr;
    display.lastError = 0;
    resetPlayerState();
  }
  int count(uint16_t v) const {
    int n = 0;
    for (int i = 0; i < 48; ++i) n += display.backBuffer[i] == v;
    return n;
  }
};

TEST_F(BackBufferTest, ClearSetsEveryByte) {
  EXPECT_EQ(clearBackBuffer(255), 1);
  EXPECT_EQ(count(0xFFFF), 48);
  clearBackBuffer(0);
  EXPECT_EQ(count(0), 48);
}

TEST_F(BackBufferTest, SelectBrushTakesOnlyBrushes) {
  static const Brush kBlue{kBrushKind, 0x1CDF};
  static const Brush kGrey{kBrushKind, 0xE73C};
  static const Brush kOther{10002, 0xFFFF};
  // Null comes back for no earlier brush, for another kind of object and for a null argument; only
  // the last sets lastError, and neither refusal replaces the current brush.
  EXPECT_EQ(selectBrush(&kBlue), nullptr);
  EXPECT_EQ(selectBrush(&kGrey), &kBlue);
  EXPECT_EQ(selectBrush(&kOther), nullptr);
  EXPECT_EQ(display.currentBrush, &kGrey);
  EXPECT_EQ(display.lastError, 0u);
  EXPECT_EQ(selectBrush(nullptr), nullptr);
  EXPECT_EQ(display.lastError, kErrorNoBrush);
  EXPECT_EQ(display.currentBrush, &kGrey);
}

TEST_F(BackBufferTest, FillRectEdges) {
  static const Brush kBrush{kBrushKind, 0x07E0};
  selectBrush(&kBrush);
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2;
    int filled;  // pixels of the brush colour afterwards
  };
  // One of the two given corners must lie within 0 … 8 by 0 … 6, far edges included, before
  // anything is drawn; the area is then clipped. So 8,6 to −3,−3 fills all 48 pixels, while 9,7 to
  // −3,−3 spans the buffer too but fills none.
  static const Case kCases[] = {
      {"both corners off", -5, -5, -1, -1, 0},
      {"forward", 1, 1, 4, 3, 6},
      {"reversed corners", 4, 3, 1, 1, 6},
      {"whole buffer", 0, 0, 8, 6, 48},
      {"far edges count as inside", 8, 6, 20, 20, 0},
      {"one corner on, the other far off", -10, -10, 2, 2, 4},
      {"the other corner on", 20, 20, 6, 5, 2},
      {"a corner on the far corner counts", 8, 6, -3, -3, 48},
      {"a corner on the right edge counts", 8, 2, -1, 4, 16},
      {"a corner on the bottom edge counts", 2, 6, 4, -5, 12},
      {"a corner past the edges does not", 9, 7, -3, -3, 0},
      {"empty", 3, 3, 3, 5, 0},
  };
  for (const Case& c : kCases) {
    attachBackBuffer(display, 8, 6, 0x1111);
    EXPECT_EQ(fillRect(c.x1, c.y1, c.x2, c.y2, 32), 1) << c.name;
    EXPECT_EQ(count(0x07E0), c.filled) << c.name;
    EXPECT_EQ(count(0x1111), 48 - c.filled) << c.name;
  }
}

TEST_F(BackBufferTest, FillRectMixesBelowFullLevel) {
  static const Brush kBrush{kBrushKind, 0xFFFF};
  selectBrush(&kBrush);
  attachBackBuffer(display, 8, 6, 0x0000);
  fillRect(0, 0, 8, 1, 16);
  // Half of white over black, each channel cut down: 31 gives 15 and 63 gives 31, packed as
  // 0x7BEF.
  EXPECT_EQ(memoryAt(display, 7, 0), 0x7BEF);
  fillRect(0, 1, 8, 2, 0x120);  // low byte 0x20 = 32
  EXPECT_EQ(memoryAt(display, 0, 1), 0xFFFF);
  fillRect(0, 2, 8, 3, 0);
  EXPECT_EQ(memoryAt(display, 0, 2), 0x0000);
}

TEST_F(BackBufferTest, FillRectOrientedCoversTheTurnedRectangle) {
  // The drawing frame of a turned 8 × 6 memory is 6 × 8.
  static const Brush kBrush{kBrushKind, 0xF800};
  selectBrush(&kBrush);
  playerState.screenWidth = 6;
  playerState.screenHeight = 8;
  for (uint8_t orientation : {1, 4}) {
    attachBackBuffer(display, 8, 6, 0x1111);
    fillRectOriented(1, 2, 3, 5, 32, orientation);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 6; ++x) {
        const MemoryPixel m = memoryPixelOf(display, orientation, x, y);
        const bool inside = x >= 1 && x < 3 && y >= 2 && y < 5;
        EXPECT_EQ(memoryAt(display, m.x, m.y), inside ? 0xF800 : 0x1111)
            << int(orientation) << " logical " << x << "," << y;
      }
    }
  }
  playerState.screenWidth = 8;
  playerState.screenHeight = 6;
  attachBackBuffer(display, 8, 6, 0x1111);
  // Orientation 2 is not turned: logical 1,2 is memory 1,2, and 2 × 3 pixels are filled.
  fillRectOriented(1, 2, 3, 5, 32, 2);
  EXPECT_EQ(count(0xF800), 6);
  EXPECT_EQ(memoryAt(display, 1, 2), 0xF800);
}

TEST_F(BackBufferTest, NothingHappensWithoutABrushOrBuffer) {
  // A missing brush or buffer is no failure; the calls still return 1.
  EXPECT_EQ(fillRect(0, 0, 8, 6, 32), 1);
  EXPECT_EQ(count(0x1111), 48);
  detachBackBuffer(display);
  static const Brush kBrush{kBrushKind, 0xF800};
  selectBrush(&kBrush);
  EXPECT_EQ(fillRect(0, 0, 8, 6, 32), 1);
  EXPECT_EQ(clearBackBuffer(0), 1);
}

}  // namespace
}  // namespace lumo
