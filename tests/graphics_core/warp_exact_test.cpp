// The exact pixels of warpSurface, pinned by a hash of each result, for the
// covers and corners the album-art flow warps and for corners that reach
// off the picture. Any change to the warp's loops must leave every hash as
// it stands.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/transforms.h"
#include "graphics_fixtures.h"

namespace lumo {
namespace {

// FNV-1a over the result's size and every byte of its buffer, including the
// row past the declared height that the warp also fills.
uint64_t fnv1a(const Surface& s) {
  uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int32_t v : {s.width, s.height, static_cast<int32_t>(s.hasAlpha)}) {
    for (int b = 0; b < 4; ++b) mix(static_cast<uint8_t>(v >> (8 * b)));
  }
  if (s.width <= 0) return h;
  const size_t bytes = static_cast<size_t>(s.width) * static_cast<size_t>(s.height + 1) * 2;
  const auto* p = reinterpret_cast<const uint8_t*>(s.pixels);
  for (size_t i = 0; i < bytes; ++i) mix(p[i]);
  return h;
}

struct Corners {
  int32_t x1, y1, x2, y2, x3, y3, x4, y4;
};

// The corners with which the flow warps a w × h cover: flat (steps 0), turned
// `steps` to the left (side 0) or right (side 1) of the middle.
Corners tileCorners(int32_t w, int32_t h, int32_t steps, int32_t side) {
  const int32_t a = w >> 3, b = h >> 5, k = steps;
  if (k == 0) return {0, 0, w - (w >> 5), 0, 0, h - b, w - (w >> 5), h - b};
  const int32_t r = w - (k + 1) * a;
  if (side == 1) return {0, k * b, r, 0, 0, h - 2 * b - k * b, r, h - 2 * b};
  return {r, 0, 0, k * b, r, h - 2 * b, 0, h - 2 * b - k * b};
}

struct Case {
  std::string name;
  int32_t coverW, coverH;
  Corners c;
  uint16_t background;
  bool reflect;

  WarpOptions options() const { return {c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, background, reflect}; }
};

std::vector<Case> flowCases() {
  std::vector<Case> cases;
  for (int32_t size : {100, 210, 420}) {
    for (int32_t steps = 0; steps <= 4; ++steps) {
      for (int32_t side = 0; side <= (steps == 0 ? 0 : 1); ++side) {
        for (bool reflect : {true, false}) {
          cases.push_back({std::to_string(size) + " steps " + std::to_string(steps) + " side " +
                               std::to_string(side) + (reflect ? " reflected" : ""),
                           size, size, tileCorners(size, size, steps, side), 0, reflect});
        }
      }
    }
    // The middle tile at the cover's own size.
    cases.push_back({std::to_string(size) + " middle", size, size, {0, 0, size, 0, 0, size, size, size}, 0,
                     true});
  }
  return cases;
}

// Corners that reach past the picture's edges, columns that end above their
// top, an odd background and both walks.
std::vector<Case> oddCases() {
  return {
      {"tops above the picture", 60, 50, {0, -40, 39, -10, 0, 29, 39, 60}, 0, true},
      {"bottom above the top", 60, 50, {0, 20, 39, 0, 0, 10, 39, 45}, 0, true},
      {"bottoms below the buffer", 40, 70, {0, 0, 30, 30, 0, 69, 30, 5}, 0, true},
      {"background 0x12AB", 210, 210, tileCorners(210, 210, 2, 1), 0x12AB, true},
      {"wide cover turned", 300, 120, tileCorners(300, 120, 3, 0), 0, true},
      {"tall cover turned", 90, 300, tileCorners(90, 300, 1, 1), 0, true},
      {"one column", 20, 20, {0, 0, 1, 0, 0, 19, 1, 19}, 0, true},
      {"rows: trapezoid", 40, 40, {10, 0, 29, 0, 0, 39, 39, 39}, 0x00F0, true},
      {"rows: left edge off the picture", 20, 20, {-30, 0, 15, 0, -50, 19, 19, 19}, 0, true},
  };
}

// The hash of each case, recorded from the plain per-pixel walk.
const std::map<std::string, uint64_t> kExpected = {
    {"100 steps 0 side 0 reflected", 0xe2ee7f0355bca4a5ull},
    {"100 steps 0 side 0", 0x33b76dc19dfe5266ull},
    {"100 steps 1 side 0 reflected", 0xc5f0970a1e47eb25ull},
    {"100 steps 1 side 0", 0xae0d52cd75afecd8ull},
    {"100 steps 1 side 1 reflected", 0x8d6cbb3036e329e4ull},
    {"100 steps 1 side 1", 0xcfc1725428fce40aull},
    {"100 steps 2 side 0 reflected", 0x7c1e5ad1c360879cull},
    {"100 steps 2 side 0", 0x2dbec6f26bfa96d9ull},
    {"100 steps 2 side 1 reflected", 0x84059f17ecb15ae2ull},
    {"100 steps 2 side 1", 0x5f6d85b4d40fd075ull},
    {"100 steps 3 side 0 reflected", 0x8e66910af356de44ull},
    {"100 steps 3 side 0", 0xa598ede1c64577d7ull},
    {"100 steps 3 side 1 reflected", 0xaa2a17988d0df7acull},
    {"100 steps 3 side 1", 0xf362c9ea7c391839ull},
    {"100 steps 4 side 0 reflected", 0x8d1b73065f67117eull},
    {"100 steps 4 side 0", 0x618e9303231762e6ull},
    {"100 steps 4 side 1 reflected", 0x588da61bcf5f9cc5ull},
    {"100 steps 4 side 1", 0xea12ac487df2080cull},
    {"100 middle", 0x918f9949c1d02d92ull},
    {"210 steps 0 side 0 reflected", 0xb9db33e2b2dff43eull},
    {"210 steps 0 side 0", 0x0573afe140b4824full},
    {"210 steps 1 side 0 reflected", 0xc274ac968996246cull},
    {"210 steps 1 side 0", 0xd8cde1c8769aa8e6ull},
    {"210 steps 1 side 1 reflected", 0xc57e281146f22e28ull},
    {"210 steps 1 side 1", 0x2e9a3954a76856a4ull},
    {"210 steps 2 side 0 reflected", 0x3065f0dcc114450aull},
    {"210 steps 2 side 0", 0xea86bf335af51739ull},
    {"210 steps 2 side 1 reflected", 0x3175d76db3459c8eull},
    {"210 steps 2 side 1", 0x1793a1715cc090a4ull},
    {"210 steps 3 side 0 reflected", 0xdbf32cf1b4f3165aull},
    {"210 steps 3 side 0", 0x7d8ca8ef68167f73ull},
    {"210 steps 3 side 1 reflected", 0x3314b17778f2e38aull},
    {"210 steps 3 side 1", 0xd043b58cda38dd98ull},
    {"210 steps 4 side 0 reflected", 0x816e92d920b3e2eeull},
    {"210 steps 4 side 0", 0x6437928122f07773ull},
    {"210 steps 4 side 1 reflected", 0x317b116e58f3b7ffull},
    {"210 steps 4 side 1", 0x147fb3d850d20432ull},
    {"210 middle", 0x4a40b0b29088551cull},
    {"420 steps 0 side 0 reflected", 0x23a84dce6f07417cull},
    {"420 steps 0 side 0", 0x8dc1ce490f255818ull},
    {"420 steps 1 side 0 reflected", 0x242deeadb5b74c22ull},
    {"420 steps 1 side 0", 0x72b746a8e92b0565ull},
    {"420 steps 1 side 1 reflected", 0x2fe5dc7951884bf7ull},
    {"420 steps 1 side 1", 0xb791d55d70811bccull},
    {"420 steps 2 side 0 reflected", 0x303cb263b2ae57bfull},
    {"420 steps 2 side 0", 0x17fb5ea994b0825aull},
    {"420 steps 2 side 1 reflected", 0x64fa0adabc60cd28ull},
    {"420 steps 2 side 1", 0x5a6d4de6ae0d524eull},
    {"420 steps 3 side 0 reflected", 0xb50f29b0e30c18f7ull},
    {"420 steps 3 side 0", 0x901fd8fe6f28be3cull},
    {"420 steps 3 side 1 reflected", 0xb7c8789d5ce7b85aull},
    {"420 steps 3 side 1", 0x846c50b7b39e93b2ull},
    {"420 steps 4 side 0 reflected", 0xdfd8d33e74081024ull},
    {"420 steps 4 side 0", 0xa26962fcaef83135ull},
    {"420 steps 4 side 1 reflected", 0x9fe8edfb442a97f8ull},
    {"420 steps 4 side 1", 0x8be67df34434be78ull},
    {"420 middle", 0xd73b3e8db4961634ull},
    {"tops above the picture", 0x60dbf6fc78c7e301ull},
    {"bottom above the top", 0xc7a21af976a7b407ull},
    {"bottoms below the buffer", 0xd735d37ed0f3ddbeull},
    {"background 0x12AB", 0x365c431d5c51692cull},
    {"wide cover turned", 0x2bca129af51b25c8ull},
    {"tall cover turned", 0x8912e97f3bbee633ull},
    {"one column", 0x6609b3163bdb333dull},
    {"rows: trapezoid", 0x47322a55280566fdull},
    {"rows: left edge off the picture", 0x130763aa36aab4faull},
};

TEST(WarpExact, FlowTilesAndOddCornersKeepTheirPixels) {
  std::vector<Case> cases = flowCases();
  for (Case& c : oddCases()) cases.push_back(c);
  Surface dst;
  for (const Case& c : cases) {
    Surface cover;
    test::makeNoise(cover, c.coverW, c.coverH, static_cast<uint32_t>(c.coverW * 7919 + c.coverH), false);
    // The same tile surface for every case, as a slot's tile is reused.
    ASSERT_EQ(warpSurface(dst, cover,
                          c.options()),
              1)
        << c.name;
    const auto expected = kExpected.find(c.name);
    ASSERT_NE(expected, kExpected.end()) << c.name;
    EXPECT_EQ(fnv1a(dst), expected->second) << c.name;
  }
}

// The warp on its side gives the same picture, pixel for pixel: row i of
// it is column i of warpSurface's result, over the declared height.
TEST(WarpExact, OnItsSideIsThePictureTurned) {
  std::vector<Case> cases = flowCases();
  for (Case& c : oddCases()) cases.push_back(c);
  // A mirror that shows picture rows above the buffer, and a rectangle
  // reaching past the left edge.
  cases.push_back({"mirror of rows above the buffer", 40, 40, {0, -20, 30, 0, 0, 2, 30, 60}, 0, true});
  cases.push_back({"rectangle off the left edge", 40, 30, {-12, 0, 25, 0, -12, 29, 25, 29}, 0x0F, true});
  Surface flat, side, coverOnSide;
  for (const Case& c : cases) {
    Surface cover;
    test::makeNoise(cover, c.coverW, c.coverH, static_cast<uint32_t>(c.coverW * 7919 + c.coverH), false);
    ASSERT_EQ(surfaceOnSide(coverOnSide, cover), 1);
    ASSERT_EQ(warpSurface(flat, cover,
                          c.options()),
              1)
        << c.name;
    ASSERT_EQ(warpSurfaceOnSide(side, cover, coverOnSide,
                                c.options()),
              1)
        << c.name;
    ASSERT_EQ(side.width, flat.height) << c.name;
    ASSERT_EQ(side.height, flat.width) << c.name;
    EXPECT_FALSE(side.hasAlpha);
    int32_t wrong = 0;
    for (int32_t x = 0; x < flat.width; ++x) {
      for (int32_t y = 0; y < flat.height; ++y) {
        wrong += side.pixels[x * side.width + y] != flat.pixels[y * flat.width + x];
      }
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
  // A side copy that is not the cover's is refused.
  Surface cover;
  test::makeNoise(cover, 30, 20, 1, false);
  ASSERT_EQ(surfaceOnSide(coverOnSide, cover), 1);
  EXPECT_EQ(warpSurfaceOnSide(side, cover, cover, {.y1 = 2, .x2 = 20, .y3 = 17, .x4 = 20, .y4 = 19, .reflect = true}),
            0);
  EXPECT_EQ(side.width, 0);
  EXPECT_EQ(
      warpSurfaceOnSide(side, cover, coverOnSide, {.y1 = 2, .x2 = 20, .y3 = 17, .x4 = 20, .y4 = 19, .reflect = true}),
      1);
}

}  // namespace
}  // namespace lumo
