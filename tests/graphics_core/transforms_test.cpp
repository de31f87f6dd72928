/*
 * Runs the surface transforms on small source pictures and compares their results with pixels
 * worked out independently. Most expected values rest on position pictures, where pixel (x, y)
 * holds y · 256 + x + 1, so a result pixel tells which source pixel it came from, and 0 can only
 * be background. Noise pictures serve where an opacity plane or whole blocks of memory are
 * compared. Each transform takes its destination first and returns 1 or 0, and the tests check
 * what a refused call leaves in that destination as well as what a successful one draws.
 */
#include "graphics/transforms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics_fixtures.h"

namespace lumo {
namespace {

using test::positionPixel;

// Rows lie `width` pixels apart with no gap, and nothing is bounds-checked, so callers must first
// know the size of the result.
uint16_t at(const Surface& s, int32_t x, int32_t y) { return s.pixels[y * s.width + x]; }

TEST(CopySurface, CloneTakesTheAlphaPlane) {
  Surface src, dst;
  test::makeNoise(src, 7, 5, 1, true);
  // A width and height of 0 ask for the whole source. The comparisons below count bytes: 7 · 5
  // pixels of two bytes are 70, and one opacity byte each makes 35.
  ASSERT_EQ(copySurface(dst, src, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(dst.width, 7);
  EXPECT_EQ(dst.height, 5);
  ASSERT_TRUE(dst.hasAlpha);
  EXPECT_EQ(std::memcmp(dst.pixels, src.pixels, 70), 0);
  EXPECT_EQ(std::memcmp(dst.alpha, src.alpha, 35), 0);
}

// A cut-out that hangs over an edge keeps the size asked for and is padded with the fill; only a
// size larger than the source is reduced. With x = -3 and width 4, columns 0 to 2 are fill and
// column 3 shows source column 0.
TEST(CopySurface, CutOutsKeepTheFillOutsideTheSource) {
  Surface src;
  test::makePositions(src, 6, 6);
  struct Case {
    const char* name;
    int32_t w, h, x, y;
    uint8_t fill;
    int32_t dw, dh;
  };
  static const Case kCases[] = {
      {"inside", 3, 2, 1, 2, 0, 3, 2},
      {"two rows above", 4, 4, 0, -2, 255, 4, 4},
      {"rows below", 4, 4, 2, 4, 255, 4, 4},
      {"size capped by the source", 10, 9, 0, 0, 0, 6, 6},
      {"columns past the right edge", 4, 2, 4, 0, 255, 4, 2},
      {"columns before the left edge", 4, 2, -3, 0, 255, 4, 2},
  };
  for (const Case& c : kCases) {
    Surface dst;
    ASSERT_EQ(copySurface(dst, src, c.w, c.h, c.x, c.y, c.fill), 1) << c.name;
    ASSERT_EQ(dst.width, c.dw) << c.name;
    ASSERT_EQ(dst.height, c.dh) << c.name;
    for (int32_t r = 0; r < c.dh; ++r) {
      for (int32_t k = 0; k < c.dw; ++k) {
        const int32_t sx = c.x + k, sy = c.y + r;
        const bool onSource = sx >= 0 && sx < 6 && sy >= 0 && sy < 6;
        // The fill is a single byte repeated in both halves of the pixel: 255 · 0x101 = 0xFFFF.
        const uint16_t fill = static_cast<uint16_t>(c.fill * 0x101);
        EXPECT_EQ(at(dst, k, r), onSource ? positionPixel(sx, sy) : fill) << c.name << " " << k << "," << r;
      }
    }
  }
}

// Unlike scaleSurface, which empties its destination when it fails, copySurface must leave the
// earlier 4 × 4 result in place.
TEST(CopySurface, FailuresKeepTheDestination) {
  Surface src, empty, dst;
  test::makePositions(src, 4, 4);
  copySurface(dst, src, 0, 0, 0, 0, 0);
  EXPECT_EQ(copySurface(dst, empty, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(copySurface(dst, src, -2, 3, 0, 0, 0), 0);
  EXPECT_EQ(dst.width, 4);
  EXPECT_EQ(dst.height, 4);
}

TEST(ScaleSurface, SizesAndNearestPixels) {
  Surface src;
  test::makePositions(src, 100, 50);
  struct Case {
    int32_t w, h;
    bool keep;
    int32_t dw, dh;
  };
  // A side of 0 stands for the source's own side. With `keep`, the size is a box to fit into: for
  // 300 × 100 the full height needs 100 · 100 / 50 = 200 columns, which fit; for 50 × 50 it would
  // need 100, so the width stays 50 and the height drops to 25.
  static const Case kCases[] = {
      {50, 50, true, 50, 25}, {50, 50, false, 50, 50}, {0, 0, false, 100, 50},
      {0, 25, false, 100, 25}, {300, 100, true, 200, 100}, {40, 0, true, 40, 20},
  };
  for (const Case& c : kCases) {
    Surface dst;
    ASSERT_EQ(scaleSurface(dst, src, c.w, c.h, c.keep), 1);
    EXPECT_EQ(dst.width, c.dw) << c.w << "x" << c.h;
    EXPECT_EQ(dst.height, c.dh) << c.w << "x" << c.h;
  }
  // 3 × 2 into 4 × 3: the width for the full height, 3 × 3 / 2 = 4 (cut
  // down), just fits, so the height stays 3 rather than 2 × 4 / 3 = 2.
  Surface small, fitted;
  test::makePositions(small, 3, 2);
  ASSERT_EQ(scaleSurface(fitted, small, 4, 3, true), 1);
  EXPECT_EQ(fitted.width, 4);
  EXPECT_EQ(fitted.height, 3);
  Surface half;
  // Halving picks one source pixel and averages nothing: column 49 reads 49 · 100 / 50 = 98, not
  // the last column, 99.
  scaleSurface(half, src, 50, 25, false);
  EXPECT_EQ(at(half, 0, 0), positionPixel(0, 0));
  EXPECT_EQ(at(half, 1, 1), positionPixel(2, 2));
  EXPECT_EQ(at(half, 49, 24), positionPixel(98, 48));
}

TEST(ScaleSurface, ResamplesAlphaAndClearsOnFailure) {
  Surface src, dst;
  test::makeNoise(src, 4, 4, 2, true);
  ASSERT_EQ(scaleSurface(dst, src, 8, 8, false), 1);
  ASSERT_TRUE(dst.hasAlpha);
  // The last opacity of the 8 × 8 result comes from source pixel (3, 3), since 7 · 4 / 8 is cut
  // down to 3.
  EXPECT_EQ(dst.alpha[8 * 7 + 7], src.alpha[4 * 3 + 3]);
  // A 1 × 100 picture fitted into 10 × 5 has no width left.
  Surface thin;
  test::makePositions(thin, 1, 100);
  // dst still holds the 8 × 8 result here, so the zero sizes show that the failure cleared it.
  EXPECT_EQ(scaleSurface(dst, thin, 10, 5, true), 0);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(dst.height, 0);
}

// A slice is rows first to first + count - 1 of the full w × h scaling. It must equal the same
// rows of the whole picture bit for bit, or slices drawn one after another would show seams.
TEST(ScaleSurfaceRows, EverySliceMatchesTheWholeResample) {
  Surface src;
  test::makeNoise(src, 9, 7, 3, true);
  struct Case {
    int32_t w, h, first, count;
  };
  // Stretched far (a list background), shrunk, and slices at both ends.
  static const Case kCases[] = {
      {30, 900, 0, 40}, {30, 900, 437, 56}, {30, 900, 860, 40}, {5, 4, 1, 3}, {12, 21, 20, 1},
  };
  for (const Case& c : kCases) {
    Surface whole, slice;
    ASSERT_EQ(scaleSurface(whole, src, c.w, c.h, false), 1);
    ASSERT_EQ(scaleSurfaceRows(slice, src, c.w, c.h, c.first, c.count), 1) << c.first;
    ASSERT_EQ(slice.width, c.w);
    ASSERT_EQ(slice.height, c.count);
    // Offset and length count pixels, so the pixel comparison doubles the length to get bytes
    // while the opacity comparison uses it as it is.
    const size_t offset = static_cast<size_t>(c.first) * c.w;
    const size_t n = static_cast<size_t>(c.count) * c.w;
    EXPECT_EQ(std::memcmp(slice.pixels, whole.pixels + offset, n * 2), 0) << c.h << " from " << c.first;
    EXPECT_EQ(std::memcmp(slice.alpha, whole.alpha + offset, n), 0) << c.h << " from " << c.first;
  }
  Surface dst;
  EXPECT_EQ(scaleSurfaceRows(dst, src, 30, 900, 880, 40), 0);  // past the last row
  EXPECT_EQ(scaleSurfaceRows(dst, src, 30, 900, -1, 4), 0);
  EXPECT_EQ(dst.height, 0);
}

TEST(WarpSurface, SquareWithReflection) {
  Surface src, dst;
  test::makePositions(src, 100, 100);
  ASSERT_EQ(warpSurface(dst, src, {.x2 = 99, .y3 = 99, .x4 = 99, .y4 = 99, .reflect = true}), 1);
  EXPECT_EQ(dst.width, 99);
  // The 100 picture rows are followed by half as many mirrored ones less one: 100 + 50 - 1 = 149.
  EXPECT_EQ(dst.height, 149);
  EXPECT_FALSE(dst.hasAlpha);
  // Row i of the picture: 100 pixels from column 0 squeezed by the
  // right-hand column falling outside the 99 columns.
  EXPECT_EQ(at(dst, 0, 0), positionPixel(0, 0));
  EXPECT_EQ(at(dst, 98, 99), positionPixel(98, 99));
  // Rows 100 … 148 mirror rows 99 … 51, mixed into black at weight 20.
  for (int32_t k = 0; k < 49; ++k) {
    for (int32_t x : {0, 50, 98}) {
      ASSERT_EQ(at(dst, x, 100 + k), blend565(0, at(dst, x, 99 - k), 20)) << x << "," << k;
    }
  }
}

TEST(WarpSurface, SquareWithoutReflectionLeavesTheLastRowBelow) {
  Surface src, dst;
  test::makePositions(src, 100, 100);
  ASSERT_EQ(warpSurface(dst, src, {.x2 = 99, .y3 = 99, .x4 = 99, .y4 = 99}), 1);
  EXPECT_EQ(dst.width, 99);
  EXPECT_EQ(dst.height, 99);
  EXPECT_GE(dst.pixelCapacity, 99u * 100u * 2u);
  // Index 99 · 99 + 5 is column 5 of row 99, the row just after those that `height` counts. The
  // warp still draws it, so the buffer has to have room for 100 rows.
  EXPECT_EQ(dst.pixels[99 * 99 + 5], positionPixel(5, 99));
}

// The walk depends on which opposite edges are straight. The column walk needs x1 = x3 and x2 =
// x4, the row walk needs y1 = y2 and y3 = y4, and a shape with neither is refused.
TEST(WarpSurface, TrapezoidsInBothWalks) {
  Surface src;
  test::makePositions(src, 40, 40);
  // Vertical side edges (the turned tiles of the album flow): the column
  // walk; the right edge is shorter by 8 at top and bottom.
  Surface cols;
  ASSERT_EQ(warpSurface(cols, src, {.x2 = 30, .y2 = 8, .y3 = 39, .x4 = 30, .y4 = 31, .reflect = true}), 1);
  EXPECT_EQ(cols.width, 30);
  EXPECT_EQ(cols.height, 40 + 20 - 1);
  EXPECT_EQ(at(cols, 0, 0), positionPixel(0, 0));
  EXPECT_EQ(at(cols, 0, 39), positionPixel(0, 39));
  // The first mirrored row repeats the last picture row, 39, rather than starting at row 38.
  EXPECT_EQ(at(cols, 0, 40), blend565(0, positionPixel(0, 39), 20));
  EXPECT_EQ(at(cols, 29, 0), 0);  // above the short edge: background
  // Column 29: top = (29 · ((8 << 8) / 30)) >> 8 = 7.
  EXPECT_EQ(at(cols, 29, 7), positionPixel((29 * ((40 << 8) / 30)) >> 8, 0));
  // Horizontal top and bottom: the row walk.
  Surface rows;
  ASSERT_EQ(warpSurface(rows, src, {.x1 = 10, .x2 = 29, .y3 = 39, .x4 = 39, .y4 = 39, .background = 0x0000}), 1);
  EXPECT_EQ(rows.width, 39);
  EXPECT_EQ(at(rows, 9, 0), 0);
  EXPECT_EQ(at(rows, 10, 0), positionPixel(0, 0));
  // Neither pair: refused, empty.
  Surface none;
  EXPECT_EQ(warpSurface(none, src, {.x2 = 30, .y2 = 5, .x3 = 2, .y3 = 39, .x4 = 30, .y4 = 31, .reflect = true}), 0);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

// Corners may lie outside the result as long as some of the shape remains on it. Only the return
// values are checked, so a stray write would have to show as a crash or under the address
// sanitizer.
TEST(WarpSurface, CornersOffThePictureAreClippedNotWritten) {
  Surface src, dst;
  test::makePositions(src, 20, 20);
  EXPECT_EQ(warpSurface(dst, src, {.x1 = -30, .x2 = 15, .x3 = -50, .y3 = 19, .x4 = 19, .y4 = 19, .reflect = true}), 1);
  EXPECT_EQ(warpSurface(dst, src, {.y1 = -40, .x2 = 19, .y2 = -10, .y3 = 19, .x4 = 19, .y4 = 60, .reflect = true}), 1);
  // The first of these two shapes has no width, and the second lies wholly above row 0, so neither
  // leaves a pixel to draw.
  EXPECT_EQ(warpSurface(dst, src, {.y3 = 19, .y4 = 19, .reflect = true}), 0);
  EXPECT_EQ(warpSurface(dst, src, {.y1 = -5, .x2 = 9, .y2 = -5, .y3 = -3, .x4 = 9, .y4 = -3, .reflect = true}), 0);
}

TEST(MakeReflection, BottomThirdUpsideDown) {
  Surface src, dst;
  test::makePositions(src, 5, 30);
  ASSERT_EQ(makeReflection(dst, src, 0), 1);
  EXPECT_EQ(dst.width, 5);
  EXPECT_EQ(dst.height, 10);
  ASSERT_TRUE(dst.hasAlpha);
  for (int32_t r = 0; r < 10; ++r) {
    EXPECT_EQ(at(dst, 2, r), positionPixel(2, 29 - r));
    // The source has no opacity plane, but the reflection gets one with 20 throughout. The fading
    // is thus left to the drawing, whereas warpSurface mixes its mirrored rows into black at once.
    EXPECT_EQ(dst.alpha[r * 5 + 4], 20);
  }
  // Passing 0 took a third of the 30 rows; 50 yields all 30, so the last result row is source row
  // 0.
  ASSERT_EQ(makeReflection(dst, src, 50), 1);
  EXPECT_EQ(dst.height, 30);
  EXPECT_EQ(at(dst, 0, 29), positionPixel(0, 0));
}

TEST(RotateSurface, ZeroIsACopyAndNinetyTurnsTheSize) {
  Surface src, dst;
  test::makeNoise(src, 13, 7, 9, true);
  ASSERT_EQ(rotateSurface(dst, src, 0, 0), 1);
  EXPECT_EQ(dst.width, 13);
  EXPECT_EQ(dst.height, 7);
  EXPECT_EQ(std::memcmp(dst.pixels, src.pixels, 13 * 7 * 2), 0);
  EXPECT_EQ(std::memcmp(dst.alpha, src.alpha, 13 * 7), 0);

  Surface pos;
  test::makePositions(pos, 13, 7);
  ASSERT_EQ(rotateSurface(dst, pos, 90, 0), 1);
  EXPECT_EQ(dst.width, 7);
  EXPECT_EQ(dst.height, 13);
  // x runs from −7: u = 256·y, v = −256·x, so (i, j) shows source (j, 7 − i);
  // the first column would be source row 7, which does not exist.
  for (int32_t j = 0; j < 13; ++j) {
    EXPECT_EQ(at(dst, 0, j), 0);
    for (int32_t i = 1; i < 7; ++i) EXPECT_EQ(at(dst, i, j), positionPixel(j, 7 - i)) << i << "," << j;
  }
}

// Recomputes every result pixel with the same 8-bit fixed-point steps, for angles that include
// negative ones and ones beyond a full turn.
TEST(RotateSurface, EveryAngleMatchesTheFixedPointWalk) {
  Surface src;
  test::makeNoise(src, 23, 17, 4, true);
  for (int32_t degrees = -30; degrees <= 390; degrees += 15) {
    Surface dst;
    ASSERT_EQ(rotateSurface(dst, src, degrees, 0x55), 1);
    const double angle = degrees * 6.283185307179586 / 360.0;
    // The float arithmetic and the cut towards zero are part of the expected result. A product
    // close to a whole number, such as 256 · sin 30° = 128, could come out one lower at another
    // precision and shift the sampled pixels.
    const auto C = static_cast<int32_t>(std::cos(static_cast<float>(angle)) * 256.0f);
    const auto S = static_cast<int32_t>(std::sin(static_cast<float>(angle)) * 256.0f);
    // The box's corner: the smallest x and y the turned corners reach.
    const float c = std::cos(static_cast<float>(angle)), s = std::sin(static_cast<float>(angle));
    // Source corner (0, 0) stays at the origin, hence the 0 in each minimum. At 45° the x
    // candidates are 0, 16, -12 and 4, so the box starts at x = -12.
    const int32_t minX = std::min({0, int32_t(23 * c), int32_t(-17 * s), int32_t(23 * c - 17 * s)});
    const int32_t minY = std::min({0, int32_t(23 * s), int32_t(17 * c), int32_t(23 * s + 17 * c)});
    for (int32_t j = 0; j < dst.height; ++j) {
      for (int32_t i = 0; i < dst.width; ++i) {
        const int32_t x = minX + i, y = minY + j;
        // Each result pixel is turned back into the source, so the result has no holes; u and v
        // are the source column and row times 256.
        const int32_t u = C * x + S * y, v = C * y - S * x;
        const bool inside = u >= 0 && (u >> 8) < 23 && v >= 0 && (v >> 8) < 17;
        // This index may be out of range when the pixel is outside; it is used only where `inside`
        // holds.
        const int32_t from = (v >> 8) * 23 + (u >> 8);
        // Outside the source the fill byte 0x55 fills both halves of the pixel, and the opacity is
        // 0.
        ASSERT_EQ(at(dst, i, j), inside ? src.pixels[from] : 0x5555) << degrees << "° " << i << "," << j;
        ASSERT_EQ(dst.alpha[j * dst.width + i], inside ? src.alpha[from] : 0);
      }
    }
  }
}

// Results without a single pixel are refused, and nothing is written
// through the empty buffer of the destination.
TEST(Transforms, EmptyResultsAreRefused) {
  Surface dot, strip, dst;
  test::makePositions(dot, 1, 1);
  // At 45° the corners of a single pixel reach x = 0.7 and -0.7, both cut to 0, so the box has no
  // width. dst has never held a picture, and its null pointer shows that the refusal gave it no
  // buffer.
  EXPECT_EQ(rotateSurface(dst, dot, 45, 0), 0);
  EXPECT_EQ(dst.width, 0);
  EXPECT_EQ(dst.pixels, nullptr);
  // A third of one or two rows is cut down to 0.
  for (int32_t height : {1, 2}) {
    test::makePositions(strip, 6, height);
    EXPECT_EQ(makeReflection(dst, strip, 0), 0) << height;
    EXPECT_EQ(dst.width, 0);
    EXPECT_EQ(dst.height, 0);
    EXPECT_FALSE(dst.hasAlpha);
  }
  // Three rows give one.
  test::makePositions(strip, 6, 3);
  ASSERT_EQ(makeReflection(dst, strip, 0), 1);
  EXPECT_EQ(dst.height, 1);
  EXPECT_EQ(at(dst, 4, 0), positionPixel(4, 2));
}

// The sizes and corners passed here are valid in themselves, so the 0 comes from the source having
// no pixels.
TEST(Transforms, EmptySourcesReturnZero) {
  Surface empty, dst;
  EXPECT_EQ(scaleSurface(dst, empty, 4, 4, false), 0);
  EXPECT_EQ(warpSurface(dst, empty, {.x2 = 9, .y3 = 9, .x4 = 9, .y4 = 9, .reflect = true}), 0);
  EXPECT_EQ(makeReflection(dst, empty, 0), 0);
  EXPECT_EQ(rotateSurface(dst, empty, 45, 0), 0);
  EXPECT_EQ(copySurface(dst, empty, 0, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace lumo
