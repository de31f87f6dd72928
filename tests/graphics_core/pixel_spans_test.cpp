// Every fast pixel loop against blend565 applied one pixel at a time, over
// every run length up to 33 (all lane tails), every weight 0..32 and some
// beyond, and opacities 0..31 with the edges; each test runs once per
// instruction set that this build and processor can use.
#include "graphics/pixel_spans.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/surface.h"

namespace lumo {
namespace {

constexpr int32_t kMaxRun = 33;

// The tests are run once for every instruction set that this build and
// processor can run; the others are not registered at all, so that a
// missing set does not show as a test that did not run.
class PixelSpans : public testing::TestWithParam<pixels::SpanLevel> {
 protected:
  void SetUp() override { ASSERT_TRUE(pixels::useSpanLevel(GetParam())); }
  void TearDown() override { pixels::useSpanLevel(pixels::bestSpanLevel()); }
};

std::string levelName(const testing::TestParamInfo<pixels::SpanLevel>& info) {
  static constexpr const char* kNames[] = {"Scalar", "Sse2", "Avx2", "Neon"};
  return kNames[static_cast<int>(info.param)];
}

std::vector<pixels::SpanLevel> availableLevels() {
  std::vector<pixels::SpanLevel> levels;
  for (pixels::SpanLevel l : {pixels::SpanLevel::Scalar, pixels::SpanLevel::Sse2, pixels::SpanLevel::Avx2,
                              pixels::SpanLevel::Neon}) {
    if (pixels::spanLevelAvailable(l)) levels.push_back(l);
  }
  return levels;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, PixelSpans, testing::ValuesIn(availableLevels()), levelName);

TEST(PixelSpanLevels, BestLevelIsAvailable) {
  EXPECT_TRUE(pixels::spanLevelAvailable(pixels::bestSpanLevel()));
  EXPECT_TRUE(pixels::spanLevelAvailable(pixels::SpanLevel::Scalar));
}

// Every AArch64 processor has NEON: an arm64 build that does not choose it
// has compiled its NEON loops out and draws with the plain ones.
#if defined(__aarch64__)
TEST(PixelSpanLevels, Arm64ChoosesNeon) {
  EXPECT_TRUE(pixels::spanLevelAvailable(pixels::SpanLevel::Neon));
  EXPECT_EQ(pixels::bestSpanLevel(), pixels::SpanLevel::Neon);
}
#endif
constexpr uint16_t kKey = 0xF81F;

struct Pixels {
  std::vector<uint16_t> src, dst, top, bottom;
  std::vector<uint8_t> alpha;
};

// Random pixels with the key, black, white and near-neighbours mixed in,
// so that the identities and the key test are all hit.
Pixels randomPixels(std::mt19937& rng, int32_t n) {
  static constexpr uint16_t kEdges[] = {0x0000, 0xFFFF, kKey, 0x07E0, 0xF800, 0x001F, 0x7BEF, 0x0821};
  Pixels p;
  const auto pick = [&] {
    return rng() % 4 == 0 ? kEdges[rng() % std::size(kEdges)] : static_cast<uint16_t>(rng());
  };
  for (int32_t i = 0; i < n; ++i) {
    p.src.push_back(pick());
    p.dst.push_back(pick());
  }
  for (int32_t i = 0; i < 2 * n; ++i) {
    p.top.push_back(pick());
    p.bottom.push_back(pick());
  }
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t r = rng() % 6;
    p.alpha.push_back(r == 0 ? 0 : r == 1 ? 31 : static_cast<uint8_t>(rng() % 32));
  }
  return p;
}

std::vector<uint32_t> weights() {
  std::vector<uint32_t> k;
  for (uint32_t i = 0; i <= 32; ++i) k.push_back(i);
  for (uint32_t i : {33u, 64u, 200u, 255u}) k.push_back(i);
  return k;
}

TEST_P(PixelSpans, SingleRunsMatchTheFormula) {
  std::mt19937 rng(1234);
  for (int32_t n = 0; n <= kMaxRun; ++n) {
    for (uint32_t k : weights()) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
      const Pixels p = randomPixels(rng, n);
      struct Case {
        const char* name;
        void (*run)(uint16_t*, const Pixels&, int32_t, uint32_t);
        uint16_t (*one)(uint16_t d, uint16_t s, uint8_t a, uint32_t k);
      };
      static const Case kCases[] = {
          {"blendColor", [](uint16_t* d, const Pixels&, int32_t n, uint32_t k) { pixels::blendColorSpan(d, n, 0x1CDF, k); },
           [](uint16_t d, uint16_t, uint8_t, uint32_t k) { return blend565(d, 0x1CDF, k); }},
          {"blend", [](uint16_t* d, const Pixels& p, int32_t n, uint32_t k) { pixels::blendSpan(d, p.src.data(), n, k); },
           [](uint16_t d, uint16_t s, uint8_t, uint32_t k) { return blend565(d, s, k); }},
          {"keyed", [](uint16_t* d, const Pixels& p, int32_t n, uint32_t) { pixels::keyedSpan(d, p.src.data(), n, kKey); },
           [](uint16_t d, uint16_t s, uint8_t, uint32_t) { return s == kKey ? d : s; }},
          {"keyedBlend",
           [](uint16_t* d, const Pixels& p, int32_t n, uint32_t k) { pixels::keyedBlendSpan(d, p.src.data(), n, kKey, k); },
           [](uint16_t d, uint16_t s, uint8_t, uint32_t k) { return s == kKey ? d : blend565(d, s, k); }},
          {"alpha",
           [](uint16_t* d, const Pixels& p, int32_t n, uint32_t k) { pixels::alphaSpan(d, p.src.data(), p.alpha.data(), n, k); },
           [](uint16_t d, uint16_t s, uint8_t a, uint32_t k) { return blend565(d, s, (a * k) >> 5); }},
          {"mixOver",
           [](uint16_t* d, const Pixels& p, int32_t n, uint32_t k) { pixels::mixOverSpan(d, p.src.data(), n, 0x0841, k); },
           [](uint16_t, uint16_t s, uint8_t, uint32_t k) { return blend565(0x0841, s, k); }},
          {"copy", [](uint16_t* d, const Pixels& p, int32_t n, uint32_t) { pixels::copySpan(d, p.src.data(), n); },
           [](uint16_t, uint16_t s, uint8_t, uint32_t) { return s; }},
          {"fill", [](uint16_t* d, const Pixels&, int32_t n, uint32_t) { pixels::fillSpan(d, n, 0xE73C); },
           [](uint16_t, uint16_t, uint8_t, uint32_t) { return uint16_t{0xE73C}; }},
      };
      for (const Case& c : kCases) {
        // One guard pixel after the run catches writes past its end.
        std::vector<uint16_t> out = p.dst;
        out.push_back(0xBEEF);
        c.run(out.data(), p, n, k);
        for (int32_t i = 0; i < n; ++i) {
          ASSERT_EQ(out[i], c.one(p.dst[i], p.src[i], p.alpha[i], k)) << c.name << " pixel " << i;
        }
        ASSERT_EQ(out[n], 0xBEEF) << c.name;
      }
    }
  }
}

// Every pair of component values under every weight 0..32: pixel a carries
// value a in green and a mod 32 in red and blue, so one run covers all
// green pairs and all red and blue pairs, with every lane position.
TEST_P(PixelSpans, EveryComponentPairMatchesTheFormula) {
  const auto pixelOf = [](uint32_t a) { return static_cast<uint16_t>(((a & 31) << 11) | (a << 5) | (a & 31)); };
  std::vector<uint16_t> dst, src;
  std::vector<uint8_t> alpha;
  for (uint32_t a = 0; a < 64; ++a) {
    for (uint32_t b = 0; b < 64; ++b) {
      dst.push_back(pixelOf(a));
      src.push_back(pixelOf(b));
    }
  }
  const int32_t n = static_cast<int32_t>(dst.size());
  for (uint32_t k = 0; k <= 32; ++k) {
    std::vector<uint16_t> out = dst;
    pixels::blendSpan(out.data(), src.data(), n, k);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], blend565(dst[i], src[i], k)) << "k=" << k << " pixel " << i;
  }
  // Opacities 0..31 at level 32 give every weight 0..31 lane by lane.
  for (int32_t i = 0; i < n; ++i) alpha.push_back(static_cast<uint8_t>((i * 7) % 32));
  std::vector<uint16_t> out = dst;
  pixels::alphaSpan(out.data(), src.data(), alpha.data(), n, 32);
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], blend565(dst[i], src[i], alpha[i])) << "pixel " << i;
}

TEST_P(PixelSpans, AlphaAboveFiveBitsStillMatchesTheFormula) {
  std::mt19937 rng(99);
  for (int32_t n = 0; n <= kMaxRun; ++n) {
    Pixels p = randomPixels(rng, n);
    for (auto& a : p.alpha) a = static_cast<uint8_t>(rng());
    for (uint32_t level : {16u, 32u}) {
      std::vector<uint16_t> out = p.dst;
      pixels::alphaSpan(out.data(), p.src.data(), p.alpha.data(), n, level);
      for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], blend565(p.dst[i], p.src[i], (p.alpha[i] * level) >> 5));
    }
  }
}

TEST_P(PixelSpans, DoubledRunsMatchTheFormula) {
  std::mt19937 rng(777);
  for (int32_t n = 0; n <= kMaxRun; ++n) {
    for (uint32_t k : weights()) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k);
      const Pixels p = randomPixels(rng, n);
      struct Case {
        const char* name;
        void (*run)(uint16_t*, uint16_t*, const Pixels&, int32_t, uint32_t);
        // The new value of pixel i's block, or false when it is left alone.
        bool (*one)(uint16_t topLeft, uint16_t s, uint8_t a, uint32_t k, uint16_t& v);
      };
      static const Case kCases[] = {
          {"copy", [](uint16_t* t, uint16_t* b, const Pixels& p, int32_t n, uint32_t) { pixels::copySpanDouble(t, b, p.src.data(), n); },
           [](uint16_t, uint16_t s, uint8_t, uint32_t, uint16_t& v) { v = s; return true; }},
          {"blend",
           [](uint16_t* t, uint16_t* b, const Pixels& p, int32_t n, uint32_t k) { pixels::blendSpanDouble(t, b, p.src.data(), n, k); },
           [](uint16_t d, uint16_t s, uint8_t, uint32_t k, uint16_t& v) { v = blend565(d, s, k); return true; }},
          {"keyed",
           [](uint16_t* t, uint16_t* b, const Pixels& p, int32_t n, uint32_t) { pixels::keyedSpanDouble(t, b, p.src.data(), n, kKey); },
           [](uint16_t, uint16_t s, uint8_t, uint32_t, uint16_t& v) { v = s; return s != kKey; }},
          {"keyedBlend",
           [](uint16_t* t, uint16_t* b, const Pixels& p, int32_t n, uint32_t k) {
             pixels::keyedBlendSpanDouble(t, b, p.src.data(), n, kKey, k);
           },
           [](uint16_t d, uint16_t s, uint8_t, uint32_t k, uint16_t& v) { v = blend565(d, s, k); return s != kKey; }},
          {"alpha",
           [](uint16_t* t, uint16_t* b, const Pixels& p, int32_t n, uint32_t k) {
             pixels::alphaSpanDouble(t, b, p.src.data(), p.alpha.data(), n, k);
           },
           [](uint16_t d, uint16_t s, uint8_t a, uint32_t k, uint16_t& v) {
             v = blend565(d, s, (a * k) >> 5);
             return ((a * k) >> 5) != 0;
           }},
      };
      for (const Case& c : kCases) {
        std::vector<uint16_t> top = p.top, bottom = p.bottom;
        top.push_back(0xBEEF);
        bottom.push_back(0xBEEF);
        c.run(top.data(), bottom.data(), p, n, k);
        for (int32_t i = 0; i < n; ++i) {
          uint16_t v = 0;
          const bool written = c.one(p.top[2 * i], p.src[i], p.alpha[i], k, v);
          for (int32_t h = 0; h < 2; ++h) {
            const int32_t at = 2 * i + h;
            ASSERT_EQ(top[at], written ? v : p.top[at]) << c.name << " top " << at;
            ASSERT_EQ(bottom[at], written ? v : p.bottom[at]) << c.name << " bottom " << at;
          }
        }
        ASSERT_EQ(top[2 * n], 0xBEEF) << c.name;
        ASSERT_EQ(bottom[2 * n], 0xBEEF) << c.name;
      }
    }
  }
}

TEST_P(PixelSpans, GatherTurnsColumnsIntoRows) {
  std::mt19937 rng(5);
  // Up to 90 × 90, so that large pictures cross strip boundaries and the
  // rows fetched ahead.
  constexpr int32_t kStride = 90;
  std::vector<uint16_t> src(kStride * 90);
  std::vector<uint8_t> alpha(src.size());
  for (auto& v : src) v = static_cast<uint16_t>(rng());
  for (auto& v : alpha) v = static_cast<uint8_t>(rng());
  for (int32_t rows : {0, 1, 7, 8, 9, 16, 23, 33, 90}) {
    for (int32_t cols : {0, 1, 5, 8, 11, 17, 40, 90}) {
      for (bool reversed : {false, true}) {
        constexpr int32_t kOut = 90;
        std::vector<uint16_t> out(kOut * 90, 0);
        std::vector<uint8_t> aout(kOut * 90, 0);
        pixels::gatherColumns(out.data(), kOut, src.data(), kStride, rows, cols, reversed);
        pixels::gatherColumns(aout.data(), kOut, alpha.data(), kStride, rows, cols, reversed);
        for (int32_t c = 0; c < cols; ++c) {
          for (int32_t m = 0; m < rows; ++m) {
            const int32_t r = reversed ? rows - 1 - m : m;
            ASSERT_EQ(out[c * kOut + m], src[r * kStride + c]) << rows << "x" << cols << " c" << c << " m" << m;
            ASSERT_EQ(aout[c * kOut + m], alpha[r * kStride + c]);
          }
        }
      }
    }
  }
}

// Every length up to 70 (all lane tails, several vectors), from a source
// sized exactly, so that a read before or past it would show under the
// address sanitizer.
TEST_P(PixelSpans, ReversedRunsReadBackwards) {
  std::mt19937 rng(7);
  for (int32_t n = 0; n <= 70; ++n) {
    std::vector<uint16_t> src(static_cast<size_t>(n));
    for (auto& v : src) v = static_cast<uint16_t>(rng());
    std::vector<uint16_t> out(static_cast<size_t>(n) + 1, 0xBEEF);
    pixels::reverseSpan(out.data(), src.data(), n);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], src[n - 1 - i]) << "n " << n << " i " << i;
    ASSERT_EQ(out[n], 0xBEEF) << "wrote past the run";
    for (uint32_t k : weights()) {
      std::vector<uint16_t> mixed(static_cast<size_t>(n) + 1, 0xBEEF);
      pixels::mixOverReversedSpan(mixed.data(), src.data(), n, 0x0841, k);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(mixed[i], blend565(0x0841, src[n - 1 - i], k)) << "n " << n << " k " << k << " i " << i;
      }
      ASSERT_EQ(mixed[n], 0xBEEF) << "mix wrote past the run";
    }
  }
}

// Runs read down a column (stride 37) and along a row (stride 1), forwards
// and backwards, at steps below, at and above one pixel, each ending on the
// last pixel the picture has: the column is sized exactly, so that a read
// past it would show under the address sanitizer.
TEST_P(PixelSpans, ResampledColumnsPickTheNamedPixels) {
  std::mt19937 rng(6);
  for (int32_t stride : {1, 37}) {
    for (int64_t step : {0, 100, 256, 300, 511, 512, 700, -256, -300, -511, -700}) {
      for (int32_t n : {0, 1, 7, 8, 15, 16, 17, 33, 40}) {
        const int64_t span = step * (n > 0 ? n - 1 : 0);
        const int32_t rows = static_cast<int32_t>((span < 0 ? -span : span) >> 8) + 1;
        // Forwards the run ends on the last row, backwards it starts there.
        const int64_t position = step >= 0 ? (static_cast<int64_t>(rows) << 8) - 1 - span : (static_cast<int64_t>(rows) << 8) - 1;
        std::vector<uint16_t> column(static_cast<size_t>(rows - 1) * stride + 1);
        for (auto& v : column) v = static_cast<uint16_t>(rng());
        std::vector<uint16_t> out(static_cast<size_t>(n) + 1, 0xBEEF);
        pixels::resampleColumn(out.data(), column.data(), stride, rows, position, step, n);
        for (int32_t m = 0; m < n; ++m) {
          const int64_t row = (position + m * step) >> 8;
          ASSERT_EQ(out[m], column[row * stride]) << "stride " << stride << " step " << step << " n " << n << " m " << m;
        }
        ASSERT_EQ(out[n], 0xBEEF) << "wrote past the run";
      }
    }
  }
}

}  // namespace
}  // namespace lumo
