// Drawing and warping into surfaces that already have their buffers must
// not allocate. The C allocator of this test binary is wrapped so that every
// call is counted (operator new ends in malloc too).
#include <gtest/gtest.h>

#include <atomic>

#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/transforms.h"
#include "graphics_fixtures.h"

#include "tests/support/allocation_counter.h"

namespace lumo {
namespace {

struct Buffers {
  const void* pixels;
  uint32_t pixelCapacity;
  const void* alpha;
  uint32_t alphaCapacity;
  bool operator==(const Buffers&) const = default;
};
Buffers buffersOf(const Surface& s) { return {s.pixels, s.pixelCapacity, s.alpha, s.alphaCapacity}; }

// One animation frame: every drawing and transform operation, with sizes
// that shrink as `step` grows (as the album-flow turns do).
void frame(Display& d, Surface& cover, Surface& art, Surface& tile, Surface& scaled,
           Surface& reflection, Surface& turned, Surface& row, Surface& cut, int step) {
  const int32_t w = 120 - 8 * step;
  warpSurface(tile, cover, {.x2 = w, .y2 = 4 * step, .y3 = 119, .x4 = w, .y4 = 119 - 4 * step, .reflect = true});
  warpSurface(tile, cover, {.x2 = w, .y3 = 100, .x4 = w, .y4 = 100, .reflect = true});
  scaleSurface(scaled, cover, w, w, true);
  makeReflection(reflection, cover, 0);
  rotateSurface(turned, art, 45 - 15 * step, 0);
  copySurface(cut, cover, 60, 60, step, step, 255);
  clearBackBuffer(0);
  static const Brush kBrush{kBrushKind, 0xE73C};
  selectBrush(&kBrush);
  fillRect(3, 3, 100, 50, 16);
  fillRectOriented(3, 3, 100, 50, 32, 1);
  for (uint8_t o : {0, 1, 4}) {
    drawSurface(tile, &d, {.orientation = o});
    drawSurface(art, &d, {.x = 5, .y = 5, .level = 20, .orientation = o});
    drawSurface(cover, &d, {.x = -3, .y = 7, .mode = DrawBlend, .level = 10, .orientation = o});
    drawSurface(cover, &d, {.x = 9, .y = -2, .mode = DrawKeyed, .level = 16, .orientation = o});
    drawSurfaceDouble(reflection, &d, {.x = 1, .y = 2, .mode = DrawKeyed, .orientation = o});
    drawSurfaceDouble(art, &d, {.x = 1, .y = 2, .level = 25, .orientation = o});
  }
  composeSurface(row, art, {.x = 2, .y = 2});
  composeSurface(row, cover, {.x = 2, .y = 2, .mode = DrawKeyed, .level = 12});
}

TEST(SteadyState, RepeatedFramesAllocateNothing) {
  test::attachBackBuffer(display, 240, 320);
  Surface cover, art, tile, scaled, reflection, turned, row, cut;
  test::makeNoise(cover, 120, 120, 1, false);
  test::makeNoise(art, 40, 30, 2, true);
  test::makeNoise(row, 200, 40, 3, false);
  // One pass over every step grows every buffer, the transforms' own
  // working buffers included; after it nothing may allocate.
  for (int step = 0; step < 4; ++step) frame(display, cover, art, tile, scaled, reflection, turned, row, cut, step);
  const Surface* const all[] = {&tile, &scaled, &reflection, &turned, &row, &cut};
  std::vector<Buffers> before;
  for (const Surface* s : all) before.push_back(buffersOf(*s));

  allocations = 0;
  counting = true;
  for (int step = 0; step < 4; ++step) frame(display, cover, art, tile, scaled, reflection, turned, row, cut, step);
  counting = false;
#if LUMO_COUNT_ALLOCATIONS
  EXPECT_EQ(allocations.load(), 0);
#endif
  for (size_t i = 0; i < std::size(all); ++i) EXPECT_TRUE(buffersOf(*all[i]) == before[i]) << "surface " << i;
  test::detachBackBuffer(display);
}

TEST(SteadyState, TheCounterSeesAnAllocation) {
#if LUMO_COUNT_ALLOCATIONS
  allocations = 0;
  counting = true;
  Surface grown;
  ASSERT_TRUE(reserveSurface(grown, 10, 10, false));
  counting = false;
  EXPECT_EQ(allocations.load(), 1);
#else
  GTEST_SKIP() << "the allocator is not wrapped in sanitizer builds";
#endif
}

}  // namespace
}  // namespace lumo
