/*
 * Works out, pixel by pixel, what a draw must leave in its target and compares the whole target
 * with that, so a stray write outside the drawn area fails as well. The clipping cases carry the
 * expected rectangle in their table. The mode tests draw keyed noise over noise, get each colour
 * from expectedPixel and its place from toMemory, and need a copy of the target from before the
 * draw, because blending depends on what was there. The blend arithmetic itself, blend565, is
 * taken as given. Each test builds its own surfaces and displays, so their order does not matter.
 */
#include "graphics/draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/transforms.h"
#include "graphics_fixtures.h"

namespace lumo {
namespace {

using test::attachBackBuffer;
using test::detachBackBuffer;
using test::memoryAt;
using test::positionPixel;

// Marks target pixels that no draw has reached. This works only while no source pixel has the same
// value: a drawn pixel of this colour would count as untouched.
constexpr uint16_t kBlank = 0xAAAA;

// ---- Clipping ---------------------------------------------------------

struct ClipCase {
  const char* name;
  // Zero for w or h takes the rest of the source from srcX or srcY on. A negative source start
  // moves the target too: x = 3, w = 4, srcX = -2 asks for source columns -2 to 1, of which 0 and
  // 1 exist and land at 5 and 6, hence x0 = 5, x1 = 7 and sx0 = 0.
  int32_t x, y, w, h, srcX, srcY;
  // Expected: target rectangle [x0, x1) × [y0, y1) showing source pixel
  // (X − x0 + sx0, Y − y0 + sy0); empty when x1 <= x0.
  int32_t x0, y0, x1, y1, sx0, sy0;
};

// A 10 × 10 source onto a 16 × 12 target.
const ClipCase kClipCases[] = {
    {"inside", 2, 1, 3, 4, 1, 2, 2, 1, 5, 5, 1, 2},
    {"top-left overhang", -4, -3, 0, 0, 0, 0, 0, 0, 6, 7, 4, 3},
    {"two columns at the right edge", 14, 0, 0, 0, 0, 0, 14, 0, 16, 10, 0, 0},
    {"at the right edge", 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"beyond the right edge", 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"three rows at the bottom edge", 0, 9, 0, 0, 0, 0, 0, 9, 10, 12, 0, 0},
    {"below the bottom edge", 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"left of the target", -10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"above the target", 0, -10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"width past the source is cut", 0, 0, 8, 2, 6, 0, 0, 0, 4, 2, 6, 0},
    {"height past the source is cut", 0, 0, 2, 9, 0, 5, 0, 0, 2, 5, 0, 5},
    {"source start past the source", 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0},
    {"negative source start is cut off", 3, 2, 4, 4, -2, -1, 5, 3, 7, 6, 0, 0},
    {"negative size draws nothing", 0, 0, -3, 4, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Walks the whole target, not just the rectangle: pixels outside it must still be kBlank, and an
// empty rectangle demands a wholly blank target. A failing ASSERT leaves only this helper, so the
// caller goes on with its next check.
void expectClipped(const ClipCase& c, const std::vector<uint16_t>& target, int32_t width, int32_t height) {
  for (int32_t Y = 0; Y < height; ++Y) {
    for (int32_t X = 0; X < width; ++X) {
      const bool inside = X >= c.x0 && X < c.x1 && Y >= c.y0 && Y < c.y1;
      const uint16_t want = inside ? positionPixel(X - c.x0 + c.sx0, Y - c.y0 + c.sy0) : kBlank;
      ASSERT_EQ(target[Y * width + X], want) << c.name << " at " << X << "," << Y;
    }
  }
}

TEST(DrawClipping, EveryEdgeOfSourceAndTarget) {
  Surface src;
  test::makePositions(src, 10, 10);
  for (const ClipCase& c : kClipCases) {
    // Into a Surface…
    Surface dst;
    ASSERT_TRUE(reserveSurface(dst, 16, 12, false));
    std::fill(dst.pixels, dst.pixels + 16 * 12, kBlank);
    // The result is 1 for every row, also for those that are clipped away entirely: it says that
    // there was a source and a target, not that a pixel was drawn.
    EXPECT_EQ(composeSurface(dst, src, {.x = c.x, .y = c.y, .w = c.w, .h = c.h, .srcX = c.srcX, .srcY = c.srcY}), 1)
        << c.name;
    expectClipped(c, std::vector<uint16_t>(dst.pixels, dst.pixels + 16 * 12), 16, 12);
    // …and into the back buffer, the same.
    Display d;
    attachBackBuffer(d, 16, 12, kBlank);
    EXPECT_EQ(drawSurface(src, &d, {.x = c.x, .y = c.y, .w = c.w, .h = c.h, .srcX = c.srcX, .srcY = c.srcY}), 1)
        << c.name;
    expectClipped(c, std::vector<uint16_t>(d.backBuffer, d.backBuffer + 16 * 12), 16, 12);
  }
}

TEST(DrawClipping, MissingPicturesReturnZero) {
  Surface src, empty;
  test::makePositions(src, 4, 4);
  // Neither display is null, but `closed` never gets a back buffer, which must give 0 just as a
  // null display does.
  Display open, closed;
  attachBackBuffer(open, 8, 8);
  EXPECT_EQ(drawSurface(src, nullptr, {}), 0);
  EXPECT_EQ(drawSurface(src, &closed, {}), 0);
  EXPECT_EQ(drawSurface(empty, &open, {}), 0);
  EXPECT_EQ(drawSurfaceDouble(empty, &open, {}), 0);
  EXPECT_EQ(drawSurfaceDouble(src, nullptr, {}), 0);
  EXPECT_EQ(composeSurface(empty, src, {}), 0);
  EXPECT_EQ(composeSurface(src, empty, {}), 0);
}

// ---- Modes, weights and orientations --------------------------------

constexpr uint32_t kUnknownMode = 5;

struct ModeCase {
  const char* name;
  uint32_t mode;
  // Weight out of 32, of which only the low byte counts: 0x110 blends as 0x10, that is 16.
  uint32_t level;
  bool alpha;
};

const ModeCase kModeCases[] = {
    {"copy", DrawCopy, 32, false},
    {"copy ignores the level", DrawCopy, 7, false},
    {"blend at 32 copies", DrawBlend, 32, false},
    {"blend half", DrawBlend, 16, false},
    {"blend light", DrawBlend, 3, false},
    {"blend at 0 keeps the target", DrawBlend, 0, false},
    {"blend uses the low byte", DrawBlend, 0x110, false},
    {"keyed", DrawKeyed, 32, false},
    {"keyed half", DrawKeyed, 16, false},
    {"keyed at 0", DrawKeyed, 0, false},
    {"alpha with copy", DrawCopy, 32, true},
    {"alpha at half level", DrawBlend, 16, true},
    {"alpha ignores an unknown mode", kUnknownMode, 32, true},
    {"alpha at level 0", DrawKeyed, 0, true},
    {"unknown mode draws nothing", kUnknownMode, 32, false},
};

// The per-pixel rule as the modes define it.
uint16_t expectedPixel(const ModeCase& c, uint16_t d, uint16_t s, uint8_t a, uint16_t key) {
  const uint32_t level = c.level & 0xFF;
  // Comes before the mode is looked at, so with an alpha plane the mode has no effect while the
  // level still scales. Alpha 31 at level 32 gives (31 * 32) >> 5 = 31, and at level 16 it gives
  // 15.
  if (c.alpha) return blend565(d, s, (a * level) >> 5);
  switch (c.mode) {
    case DrawCopy: return s;
    case DrawBlend: return blend565(d, s, level);
    // The key is tested before the level, so a key pixel stays out at any level. At level 32 the
    // source goes over unblended.
    case DrawKeyed: return s == key ? d : level == 32 ? s : blend565(d, s, level);
    default: return d;
  }
}

// Tells when a doubled draw must leave its whole 2 × 2 block alone. The value from expectedPixel
// is not enough for that: for a skipped pixel it returns the target colour it was given, and
// writing this to the block would spread one target pixel over its three neighbours.
bool expectedSkip(const ModeCase& c, uint16_t s, uint8_t a, uint16_t key) {
  const uint32_t level = c.level & 0xFF;
  if (c.alpha) return ((a * level) >> 5) == 0;
  if (c.mode == DrawKeyed) return s == key || level == 0;
  if (c.mode == DrawBlend) return level == 0;
  return c.mode != DrawCopy;
}

// Memory pixel of logical (x, y) for a W × H memory, straight from the
// orientation table.
std::pair<int32_t, int32_t> toMemory(uint8_t orientation, int32_t W, int32_t H, int32_t x, int32_t y) {
  // In a turned memory the logical frame is H wide and W high. With W = 6 and H = 4, logical (3,
  // 5) goes to memory (5, 0) here and to (0, 3) for orientation 4. Orientations 0 and 2 share the
  // unturned case below.
  if (orientation == 1) return {y, H - 1 - x};
  if (orientation == 4) return {W - 1 - y, x};
  return {x, y};
}

// A noisy source whose every fourth pixel is its top-left (key) colour.
void makeKeyedNoise(Surface& s, int32_t w, int32_t h, uint32_t seed, bool alpha) {
  test::makeNoise(s, w, h, seed, alpha);
  for (int32_t i = 3; i < w * h; i += 4) s.pixels[i] = s.pixels[0];
}

// Large enough that the mode tests are not clipped, even turned, when the logical frame is 90 ×
// 100: the plain draw ends at 5 + 77 = 82 across and 7 + 70 = 77 down, the doubled one at 82 and
// 72. Their loops index the expected memory without a bounds check and rely on this.
constexpr int32_t kMemW = 100, kMemH = 90;

// A kMemW × kMemH back buffer filled with noise; `before` keeps a copy.
void fillNoisyBackBuffer(Display& d, Surface& before, uint32_t seed) {
  attachBackBuffer(d, kMemW, kMemH);
  test::makeNoise(before, kMemW, kMemH, seed, false);
  std::copy(before.pixels, before.pixels + kMemW * kMemH, d.backBuffer);
}

TEST(DrawModes, EveryModeInEveryOrientationMatchesThePixelRule) {
  // 77 × 70 with the source start inside it: tails of every lane and
  // band width are hit in all four orientations.
  for (const ModeCase& c : kModeCases) {
    Surface src;
    makeKeyedNoise(src, 79, 73, 11, c.alpha);
    const int32_t srcX = 2, srcY = 3, w = 77, h = 70, x = 5, y = 7;
    // The key is the pixel at the source start, not the surface's corner. They are the same colour
    // only because the start has index 3 * 79 + 2 = 239, one of the 3, 7, 11… that makeKeyedNoise
    // overwrites. With another width or start the key could be a colour found nowhere else, and
    // the keyed cases would hardly test skipping.
    const uint16_t key = src.pixels[srcY * src.width + srcX];
    DrawOptions o{.x = x, .y = y, .w = w, .h = h, .srcX = srcX, .srcY = srcY, .mode = c.mode, .level = c.level};
    for (uint8_t orientation : {0, 1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << " orientation " << int(orientation));
      Display d;
      Surface before;
      fillNoisyBackBuffer(d, before, 3);
      o.orientation = orientation;
      ASSERT_EQ(drawSurface(src, &d, o), 1);
      std::vector<uint16_t> want(before.pixels, before.pixels + kMemW * kMemH);
      for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
          const auto [px, py] = toMemory(orientation, kMemW, kMemH, x + i, y + j);
          const int32_t at = (srcY + j) * src.width + srcX + i;
          uint16_t& p = want[py * kMemW + px];
          // Here p still holds the noise from before the draw, which is the target colour the
          // blend needs. Every logical pixel has its own memory pixel, so none is blended twice.
          p = expectedPixel(c, p, src.pixels[at], c.alpha ? src.alpha[at] : 0, key);
        }
      }
      for (int32_t i = 0; i < kMemW * kMemH; ++i) {
        ASSERT_EQ(d.backBuffer[i], want[i]) << "memory " << i % kMemW << "," << i / kMemW;
      }
    }
  }
}

TEST(DrawModes, DoubledBlocksMatchThePixelRuleInEveryOrientation) {
  for (const ModeCase& c : kModeCases) {
    Surface src;
    makeKeyedNoise(src, 41, 37, 21, c.alpha);
    const int32_t srcX = 1, srcY = 2, w = 37, h = 33, x = 4, y = 3;
    // Again a start on a repeated key pixel: 2 * 41 + 1 = 83, and 83 - 3 is a multiple of 4.
    const uint16_t key = src.pixels[srcY * src.width + srcX];
    DrawOptions o{.x = x, .y = y, .w = w, .h = h, .srcX = srcX, .srcY = srcY, .mode = c.mode, .level = c.level};
    for (uint8_t orientation : {0, 1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << " orientation " << int(orientation));
      Display d;
      Surface before;
      fillNoisyBackBuffer(d, before, 4);
      o.orientation = orientation;
      ASSERT_EQ(drawSurfaceDouble(src, &d, o), 1);
      std::vector<uint16_t> want(before.pixels, before.pixels + kMemW * kMemH);
      for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
          const int32_t at = (srcY + j) * src.width + srcX + i;
          const uint16_t s = src.pixels[at];
          const uint8_t a = c.alpha ? src.alpha[at] : 0;
          if (expectedSkip(c, s, a, key)) continue;
          // The block takes one colour, blended with the target pixel under its logical top-left
          // corner. Where that corner lies in memory depends on the turn: in orientation 1 the
          // first block starts at logical (8, 6), which is memory (6, 81), the lower left of the
          // block at columns 6 to 7 and rows 80 to 81.
          const auto [tx, ty] = toMemory(orientation, kMemW, kMemH, 2 * (x + i), 2 * (y + j));
          const uint16_t v = expectedPixel(c, before.pixels[ty * kMemW + tx], s, a, key);
          for (int32_t dy = 0; dy < 2; ++dy) {
            for (int32_t dx = 0; dx < 2; ++dx) {
              const auto [px, py] = toMemory(orientation, kMemW, kMemH, 2 * (x + i) + dx, 2 * (y + j) + dy);
              want[py * kMemW + px] = v;
            }
          }
        }
      }
      for (int32_t i = 0; i < kMemW * kMemH; ++i) {
        ASSERT_EQ(d.backBuffer[i], want[i]) << "memory " << i % kMemW << "," << i / kMemW;
      }
    }
  }
}

TEST(DrawModes, ComposeFollowsTheSameRules) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.name);
    Surface src, dst, before;
    makeKeyedNoise(src, 23, 19, 31, c.alpha);
    test::makeNoise(before, 30, 25, 5, false);
    // The same size and seed as `before`, so both start with the same pixels and `before` keeps
    // the target as it was.
    test::makeNoise(dst, 30, 25, 5, false);
    const uint16_t key = src.pixels[0];
    ASSERT_EQ(composeSurface(dst, src, {.x = 3, .y = 2, .mode = c.mode, .level = c.level}), 1);
    for (int32_t Y = 0; Y < 25; ++Y) {
      for (int32_t X = 0; X < 30; ++X) {
        const int32_t i = X - 3, j = Y - 2;
        uint16_t want = before.pixels[Y * 30 + X];
        if (i >= 0 && i < 23 && j >= 0 && j < 19) {
          const int32_t at = j * 23 + i;
          want = expectedPixel(c, want, src.pixels[at], c.alpha ? src.alpha[at] : 0, key);
        }
        ASSERT_EQ(dst.pixels[Y * 30 + X], want) << X << "," << Y;
      }
    }
  }
}

// Full alpha is 31 while a copy needs weight 32, so even an opaque white pixel on black must come
// out slightly below white. Treating alpha 31 as a plain copy would fail here.
TEST(DrawModes, AlphaOpaqueAtFullLevelIsWeight31NotACopy) {
  Surface src;
  ASSERT_TRUE(reserveSurface(src, 1, 1, true));
  src.pixels[0] = 0xFFFF;
  src.alpha[0] = 31;
  Display d;
  attachBackBuffer(d, 2, 2, 0x0000);
  drawSurface(src, &d, {});
  EXPECT_EQ(d.backBuffer[0], blend565(0x0000, 0xFFFF, 31));
  EXPECT_NE(d.backBuffer[0], 0xFFFF);
}

TEST(DrawModes, KeyIsTheTopLeftOfTheRequestedRectangleEvenWhenClipped) {
  // A red picture with a green pixel at (1, 2) and a blue one at (3, 3).
  // Drawn at (−1, −2), its first drawn pixel is the green one, but the key
  // is the red of the requested corner (0, 0): only green and blue arrive.
  Surface src;
  ASSERT_TRUE(reserveSurface(src, 4, 4, false));
  for (int32_t i = 0; i < 16; ++i) src.pixels[i] = 0xF800;
  src.pixels[2 * 4 + 1] = 0x07E0;
  src.pixels[3 * 4 + 3] = 0x001F;
  Display d;
  attachBackBuffer(d, 8, 8, kBlank);
  drawSurface(src, &d, {.x = -1, .y = -2, .mode = DrawKeyed});
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      // Green moves from (1, 2) to (0, 0) and blue from (3, 3) to (2, 1). Were the key taken from
      // the first visible pixel, green would vanish and the red around it would be drawn.
      const uint16_t want = x == 0 && y == 0 ? 0x07E0 : x == 2 && y == 1 ? 0x001F : kBlank;
      EXPECT_EQ(memoryAt(d, x, y), want) << x << "," << y;
    }
  }
}

TEST(DrawOrientation, CornersLandWhereTheTableSays) {
  // A 1 × 1 picture at the logical corners of each orientation.
  constexpr int32_t W = 6, H = 4;
  struct Case {
    uint8_t orientation;
    int32_t x, y;  // logical
    int32_t px, py;  // memory
  };
  // For the turned orientations the far logical corner is (H - 1, W - 1) = (3, 5), as width and
  // height change places.
  static const Case kCases[] = {
      {1, 0, 0, 0, H - 1}, {1, H - 1, W - 1, W - 1, 0}, {4, 0, 0, W - 1, 0}, {4, H - 1, W - 1, 0, H - 1},
      {0, 0, 0, 0, 0},     {2, W - 1, H - 1, W - 1, H - 1},
  };
  Surface dot;
  ASSERT_TRUE(reserveSurface(dot, 1, 1, false));
  dot.pixels[0] = 0x1234;
  for (const Case& c : kCases) {
    Display d;
    attachBackBuffer(d, W, H, 0);
    EXPECT_EQ(drawSurface(dot, &d, {.x = c.x, .y = c.y, .orientation = c.orientation}), 1);
    EXPECT_EQ(memoryAt(d, c.px, c.py), 0x1234) << int(c.orientation) << " " << c.x << "," << c.y;
    // memoryPixelOf has to name the very pixel the draw wrote, so both are held to the same table
    // row.
    const MemoryPixel m = memoryPixelOf(d, c.orientation, c.x, c.y);
    EXPECT_EQ(m.x, c.px);
    EXPECT_EQ(m.y, c.py);
  }
}

TEST(DrawOrientation, QuarterTurnsClipToTheTurnedSize) {
  // The logical frame of a turned 6 × 4 memory is 4 × 6.
  Surface src;
  test::makePositions(src, 10, 10);
  for (uint8_t orientation : {1, 4}) {
    Display d;
    attachBackBuffer(d, 6, 4, kBlank);
    drawSurface(src, &d, {.x = 2, .y = 3, .orientation = orientation});
    int drawn = 0;
    for (int32_t i = 0; i < 24; ++i) drawn += d.backBuffer[i] != kBlank;
    // From (2, 3) a 4 × 6 frame leaves 2 columns and 3 rows. Clipping to the unturned 6 × 4 would
    // leave 4 columns and 1 row, so the count tells the two apart.
    EXPECT_EQ(drawn, 2 * 3) << int(orientation);
    const MemoryPixel m = memoryPixelOf(d, orientation, 3, 5);
    EXPECT_EQ(memoryAt(d, m.x, m.y), positionPixel(1, 2));
  }
}

// A picture held on its side draws the frame drawSurface draws from the
// picture itself, in every orientation, wherever it is clipped.
TEST(DrawOnSide, SameFrameAsThePictureInEveryOrientation) {
  Surface picture, side;
  test::makeNoise(picture, 23, 37, 11, false);
  ASSERT_EQ(surfaceOnSide(side, picture), 1);
  // x, y, w, h, srcX, srcY: whole pictures clipped at every edge, and parts
  // of them.
  const int32_t places[][6] = {{0, 0, 0, 0, 0, 0},     {5, 3, 0, 0, 0, 0},    {-7, -4, 0, 0, 0, 0},
                               {20, 30, 0, 0, 0, 0},   {-30, 0, 0, 0, 0, 0},  {0, 50, 0, 0, 0, 0},
                               {31, 2, 0, 0, 0, 0},    {-22, -36, 0, 0, 0, 0}, {4, 2, 6, 9, 3, 5},
                               {-3, -2, 30, 11, 17, 20}, {10, 1, 0, 0, 22, 36}, {1, 1, 5, 5, 23, 0}};
  for (uint8_t orientation : {0, 1, 2, 4}) {
    for (const auto& p : places) {
      Display want, got;
      attachBackBuffer(want, 48, 40, kBlank);
      attachBackBuffer(got, 48, 40, kBlank);
      EXPECT_EQ(
          drawSurface(
              picture, &want,
              {.x = p[0], .y = p[1], .w = p[2], .h = p[3], .srcX = p[4], .srcY = p[5], .orientation = orientation}),
          1);
      // The options are the same as for the upright picture: position, size and source start are
      // given in the picture's own coordinates, not in those of the turned surface.
      EXPECT_EQ(
          drawSurfaceOnSide(
              side, &got,
              {.x = p[0], .y = p[1], .w = p[2], .h = p[3], .srcX = p[4], .srcY = p[5], .orientation = orientation}),
          1);
      EXPECT_EQ(std::vector<uint16_t>(got.backBuffer, got.backBuffer + 48 * 40),
                std::vector<uint16_t>(want.backBuffer, want.backBuffer + 48 * 40))
          << "orientation " << int(orientation) << " at " << p[0] << "," << p[1] << " from " << p[4] << ","
          << p[5];
      detachBackBuffer(want);
      detachBackBuffer(got);
    }
  }
  // Nothing to draw from, or a plane it does not draw.
  Display d;
  attachBackBuffer(d, 8, 8, kBlank);
  EXPECT_EQ(drawSurfaceOnSide(Surface{}, &d, {.orientation = 1}), 0);
  EXPECT_EQ(drawSurfaceOnSide(side, nullptr, {.orientation = 1}), 0);
  Surface withAlpha;
  test::makeNoise(withAlpha, 4, 4, 2, true);
  // A surface with an alpha plane is refused with 0.
  EXPECT_EQ(drawSurfaceOnSide(withAlpha, &d, {.orientation = 1}), 0);
  detachBackBuffer(d);
}

TEST(DrawDouble, OnePixelBecomesABlock) {
  Surface dot;
  ASSERT_TRUE(reserveSurface(dot, 1, 1, false));
  dot.pixels[0] = 0x4321;
  Display d;
  attachBackBuffer(d, 12, 12, 0);
  // The position counts in doubled pixels, so (3, 4) fills columns 6 and 7 of rows 8 and 9.
  drawSurfaceDouble(dot, &d, {.x = 3, .y = 4});
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x)
      EXPECT_EQ(memoryAt(d, x, y), (x == 6 || x == 7) && (y == 8 || y == 9) ? 0x4321 : 0) << x << "," << y;
}

TEST(DrawDouble, ClipsInHalfResolutionUnits) {
  // An 11 × 9 memory is 5 × 4 half-resolution pixels: the odd last column
  // and row are never reached, and x = -1 starts at column 0.
  Surface src;
  test::makePositions(src, 8, 8);
  Display d;
  attachBackBuffer(d, 11, 9, kBlank);
  drawSurfaceDouble(src, &d, {.x = -1, .y = 1});
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 11; ++x) {
      // Source column 0 falls off the left, so columns 1 to 5 fill x = 0 to 9, and rows 0 to 2
      // fill y = 2 to 7. The last pixel inside, (9, 7), shows source (9 / 2 + 1, 5 / 2) = (5, 2).
      const bool inside = x < 10 && y >= 2 && y < 8;
      EXPECT_EQ(memoryAt(d, x, y), inside ? positionPixel(x / 2 + 1, (y - 2) / 2) : kBlank) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace lumo
