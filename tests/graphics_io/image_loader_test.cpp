/*
 * Tests loading pictures from files into 16-bit surfaces, both through loadImage and through the
 * decoder beneath it. Most cases build an encoded picture in memory from a function of x and y,
 * write it to a temporary folder, load it and compare size, colours and 5-bit alpha with what the
 * same function predicts. Others damage the encoded bytes and expect an emptied surface and an
 * exact message. The decoder tests skip the files and hand the bytes to probe, then decode, which
 * needs the info that probe filled in. The player's orientation and the debug flag are shared
 * globals, so a test that changes one puts it back.
 */
#include "graphics/image_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/player_state.h"
#include "graphics/draw.h"
#include "platform/image_decoder.h"
#include "platform/text_codec.h"
#include "tests/graphics_core/graphics_fixtures.h"
#include "tests/graphics_io/image_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

using test::encodeBmp;
using test::encodeJpeg;
using test::encodePng;
using test::gradient;
using test::Rgba;
using test::solid;

// Expected pixels go through rgb565 too, so a comparison allows for the low bits that a 16-bit
// pixel cannot hold.
uint16_t pack(Rgba p) { return rgb565(p.r, p.g, p.b); }

// GoogleTest builds a new fixture for each test, so the folder and the display start fresh every
// time. Global state such as playerState does not.
class ImageLoaderTest : public ::testing::Test {
 protected:
  // Writes bytes to a file in the temporary folder; returns its program path.
  std::u16string put(const std::string& name, const std::string& bytes) {
    test::writeFile(dir_.file(name), bytes);
    return platform::fromNativePath(dir_.file(name));
  }
  // Fills s with a 4 × 4 picture with alpha, so that clearing is visible.
  void preload(Surface& s) {
    const std::u16string p = put("pre.png", encodePng(4, 4, true, gradient));
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
    // carries on.
    ASSERT_EQ(1, loadImage(s, display_, p.c_str(), kFitNatural, 0, 0));
    ASSERT_TRUE(s.hasAlpha);
  }

  test::TempDir dir_;
  // Left as constructed except where the screen matters: the empty-box test sets the panel size,
  // and the capture test also sets the buffer and its steps.
  Display display_;
};

TEST(FitInside, KeepsProportionsAndEnlarges) {
  // Sizes round to the nearest pixel with halves going up, so 33.3 becomes 33 and 49.5 becomes 50.
  // The last row fills the narrow side: 1 × 90 / 3 = 30.
  struct Case {
    int32_t boxW, boxH, w, h, wantW, wantH;
  } cases[] = {
      {120, 120, 640, 480, 120, 90},  // wide picture: full box width
      {120, 120, 60, 80, 90, 120},    // small tall picture is enlarged
      {120, 120, 500, 500, 120, 120},
      {420, 420, 1500, 1000, 420, 280},
      {100, 50, 300, 100, 100, 33},   // 100 × 100 / 300 = 33.3
      {100, 50, 200, 99, 100, 50},    // 200 × 50 / 99 = 101.01 > 100: 99 × 100 / 200 = 49.5 → 50
      {90, 120, 3, 1, 90, 30},
  };
  for (const Case& c : cases) {
    const FitSize got = fitInside(c.boxW, c.boxH, c.w, c.h);
    EXPECT_EQ(c.wantW, got.width) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
    EXPECT_EQ(c.wantH, got.height) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
  }
}

TEST_F(ImageLoaderTest, PngAlphaBecomesFiveBitPlane) {
  // 32 × 32 with 8-bit alphas; column 0 opaque, column 1 alpha 7, others vary.
  auto pixel = [](int x, int y) -> Rgba {
    // From column 2 on, the low three bits change down the column while the upper five stay equal
    // to x: x = 2, y = 7 gives 23, and 23 >> 3 is 2. The largest value, at x = 31, y = 7, is 255,
    // so the cast never wraps.
    const uint8_t a = x == 0 ? 255 : x == 1 ? 7 : static_cast<uint8_t>(x * 8 + y % 8);
    return {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 200, a};
  };
  const std::u16string path = put("alpha.png", encodePng(32, 32, true, pixel));
  Surface s;
  ASSERT_EQ(1, loadImage(s, display_, path.c_str(), kFitNatural, 0, 0));
  ASSERT_EQ(32, s.width);
  ASSERT_EQ(32, s.height);
  ASSERT_TRUE(s.hasAlpha);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Rgba p = pixel(x, y);
      ASSERT_EQ(pack(p), s.pixels[y * 32 + x]) << x << "," << y;
      ASSERT_EQ(p.a >> 3, s.alpha[y * 32 + x]) << x << "," << y;
    }
  }
  // The two ends of the scale, spelled out: 255 >> 3 is 31, and 7 >> 3 drops to 0, so a faint
  // alpha below 8 becomes fully transparent.
  EXPECT_EQ(31, s.alpha[0]);
  EXPECT_EQ(0, s.alpha[1]);
}

// Transparency comes from an alpha channel only. A palette picture with a
// tRNS chunk loads opaque, with the colours of its entries, so that the
// drawing mode chosen for it still applies: keyed drawing leaves out its
// top-left colour, however the chunk marked the entries.
TEST_F(ImageLoaderTest, PaletteTransparencyDoesNotMakeAnAlphaPlane) {
  // The entries stay distinct as 16-bit colours, so each pixel shows which entry it came from.
  // Their alphas are clear, opaque and half, and none of them may influence the result.
  const std::vector<Rgba> palette = {{248, 0, 248, 0}, {248, 0, 0, 255}, {0, 0, 248, 128}};
  const auto index = [](int x, int y) -> uint8_t { return static_cast<uint8_t>((x + y) % 3); };
  const std::u16string path = put("keyed.png", test::encodePalettePng(6, 3, palette, index));
  Surface s;
  ASSERT_EQ(1, loadImage(s, display_, path.c_str(), kFitNatural, 0, 0));
  ASSERT_EQ(6, s.width);
  ASSERT_EQ(3, s.height);
  EXPECT_FALSE(s.hasAlpha);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) ASSERT_EQ(pack(palette[index(x, y)]), s.pixels[y * 6 + x]) << x << "," << y;
  }

  Display target;
  test::attachBackBuffer(target, 6, 3, 0x1234);
  ASSERT_EQ(1, drawSurface(s, &target, {.mode = DrawKeyed}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Pixel (0, 0) has index 0, so entry 0 is the key and its pixels keep the 0x1234 already in
      // the buffer. Entry 2, marked half transparent in the file, must still be drawn at full
      // strength.
      const uint16_t want = index(x, y) == 0 ? 0x1234 : pack(palette[index(x, y)]);
      ASSERT_EQ(want, target.backBuffer[y * 6 + x]) << x << "," << y;
    }
  }
  test::detachBackBuffer(target);

  // Fitted into a box, the same holds.
  ASSERT_EQ(1, loadImage(s, display_, path.c_str(), kFitInside, 12, 12));
  EXPECT_FALSE(s.hasAlpha);
  EXPECT_EQ(12, s.width);
}

TEST_F(ImageLoaderTest, MissingFileEmptiesTheSurface) {
  Surface s;
  preload(s);
  const std::u16string missing = platform::fromNativePath(dir_.file("nothing.png"));
  EXPECT_EQ(0, loadImage(s, display_, missing.c_str(), kFitInside, 120, 120));
  EXPECT_EQ(0, s.width);
  EXPECT_EQ(0, s.height);
  EXPECT_FALSE(s.hasAlpha);
}

// Every format decodes exactly at its own size whatever the file is called.
TEST_F(ImageLoaderTest, FormatsRecognisedByContent) {
  auto five = [](int x, int y) -> Rgba {  // values that survive 5 bits exactly
    return {static_cast<uint8_t>((x * 3 % 32) << 3), static_cast<uint8_t>((y * 5 % 32) << 3),
            static_cast<uint8_t>(((x + y) % 32) << 3), 255};
  };
  // At most 6 × 30 = 180 in the 7-pixel-wide pictures, so the alpha fits its byte. The two 32-bit
  // BMP cases share this function and differ in the last argument of encodeBmp: without it the
  // varying fourth byte must be ignored and the picture load opaque.
  auto halfAlpha = [](int x, int y) -> Rgba {
    Rgba p = gradient(x, y);
    p.a = static_cast<uint8_t>(x * 30);
    return p;
  };
  struct Case {
    const char* name;
    std::string bytes;
    test::PixelFn pixel;
    bool alpha;
    int tolerance;  // per 565 component; JPEG is lossy
  } cases[] = {
      {"bmp16.jpg", encodeBmp(7, 5, 16, five), five, false, 0},
      {"bmp24.png", encodeBmp(7, 5, 24, gradient), gradient, false, 0},
      {"bmp24top.bmp", encodeBmp(7, 5, 24, gradient, true), gradient, false, 0},
      {"bmp32.bmp", encodeBmp(7, 5, 32, halfAlpha, false, true), halfAlpha, true, 0},
      {"bmp32opaque.bmp", encodeBmp(7, 5, 32, halfAlpha, false, false), gradient, false, 0},
      {"lumo.bmp", encodeJpeg(16, 16, solid({200, 40, 90, 255}), 95),
       solid({200, 40, 90, 255}), false, 2},
      {"cover.jpg", encodePng(7, 5, false, gradient), gradient, false, 0},
      {"interlaced.bmp", encodePng(9, 7, true, gradient, true), gradient, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = put(c.name, c.bytes);
    Surface s;
    ASSERT_EQ(1, loadImage(s, display_, path.c_str(), kFitNatural, 0, 0));
    ASSERT_EQ(c.alpha, s.hasAlpha);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const Rgba want = c.pixel(x, y);
        const uint16_t got = s.pixels[y * s.width + x];
        const uint16_t exp = pack(want);
        ASSERT_LE(std::abs((got >> 11) - (exp >> 11)), c.tolerance) << x << "," << y;
        // Green has six bits against five for red and blue, so one step of it is half as large and
        // the allowance doubles: 4 steps for the JPEG, 0 elsewhere.
        ASSERT_LE(std::abs(((got >> 5) & 63) - ((exp >> 5) & 63)), 2 * c.tolerance);
        ASSERT_LE(std::abs((got & 31) - (exp & 31)), c.tolerance) << x << "," << y;
        if (c.alpha) {
          ASSERT_EQ(want.a >> 3, s.alpha[y * s.width + x]);
        }
      }
    }
  }
}

TEST_F(ImageLoaderTest, DamagedOrHostileFilesAreRefused) {
  const std::string png = encodePng(16, 16, false, gradient);
  const std::string jpeg = encodeJpeg(64, 64, gradient);
  const std::string bmp = encodeBmp(8, 8, 24, gradient);
  std::string hugePng = png;  // IHDR claims 100000 × 100000
  // 100000 is 0x000186A0, most significant byte first as PNG stores it.
  const char dims[] = {0, 1, static_cast<char>(0x86), static_cast<char>(0xA0)};
  // Width and height sit at bytes 16 and 20, after the 8-byte signature and the chunk's length and
  // type. The chunk's checksum is not renewed, yet the case expects the size message, so the size
  // has to be judged before a checksum complaint.
  hugePng.replace(16, 4, dims, 4);
  hugePng.replace(20, 4, dims, 4);
  std::string hugeBmp = bmp;  // 20000 × 20000 in a few hundred bytes
  // 20000 is 0x4E20, stored low byte first in a BMP, with width at 18 and height at 22. The
  // explicit length of 4 keeps the zero bytes, at which a plain C string would end.
  hugeBmp.replace(18, 4, std::string("\x20\x4E\0\0", 4));
  hugeBmp.replace(22, 4, std::string("\x20\x4E\0\0", 4));
  std::string bmp8 = bmp;
  // Byte 28 is the low byte of the bits per pixel, and byte 30 below is that of the compression
  // field. Changing one byte in each copy keeps the rest of the header valid, so only the intended
  // check can answer.
  bmp8[28] = 8;
  std::string bmpRle = bmp;
  bmpRle[30] = 1;
  std::string bmpOffset = bmp;  // pixel offset beyond the end
  bmpOffset.replace(10, 4, std::string("\xFF\xFF\0\0", 4));
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;  // what the loader says, format first
  } cases[] = {
      {"empty", "", "file is empty"},
      {"not a picture", "just some text, no magic", "image: format not recognised"},
      {"png header cut", png.substr(0, 20), "PNG: header is truncated"},
      {"png data cut", png.substr(0, png.size() / 2), "PNG: data ends inside the picture"},
      {"png huge", hugePng, "PNG: picture is too large"},
      {"jpeg header cut", jpeg.substr(0, 100), "JPEG: header is truncated"},
      {"jpeg data cut", jpeg.substr(0, jpeg.size() * 2 / 3), "JPEG: data ends inside the picture"},
      {"bmp header cut", bmp.substr(0, 30), "BMP: header is truncated"},
      {"bmp pixels cut", bmp.substr(0, bmp.size() - 5), "BMP: pixel data is truncated"},
      {"bmp huge", hugeBmp, "BMP: picture is too large"},
      {"bmp 8-bit", bmp8, "BMP: bit depth is not 16, 24 or 32"},
      {"bmp compressed", bmpRle, "BMP: compression is not supported"},
      {"bmp offset outside", bmpOffset, "BMP: pixel data lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = put("bad.png", c.bytes);
    // Both modes must give the same message, so a refusal may not depend on whether scaling was
    // asked for.
    for (uint32_t mode : {kFitNatural, kFitInside}) {
      Surface s;
      // This writes pre.png, so the bad.png under test stays as it was put.
      preload(s);
      std::string why;
      EXPECT_EQ(0, loadImage(s, display_, path.c_str(), mode, 50, 50, &why));
      EXPECT_EQ(c.fault, why);
      EXPECT_EQ(0, s.width);
      EXPECT_EQ(0, s.height);
      EXPECT_FALSE(s.hasAlpha);
    }
  }
}

// With "DebugOn" a refused picture leaves one diagnostic line saying why;
// without it, none.
TEST_F(ImageLoaderTest, RefusalIsLoggedWhenDebugging) {
  const std::string png = encodePng(16, 16, false, gradient);
  const std::u16string path = put("cut.png", png.substr(0, png.size() / 2));
  const std::string logFile = dir_.file("lumo.log");
  // Both rounds use the same log file. The second expects not to find the line that the first
  // wrote, so it relies on openLog starting the file afresh.
  for (bool debugging : {true, false}) {
    ASSERT_TRUE(diagnosticLog.openLog(platform::fromNativePath(logFile)));
    debugLog = debugging;
    Surface s;
    // EXPECT rather than ASSERT, so that a failure still reaches the lines below that reset the
    // flag and close the log.
    EXPECT_EQ(0, loadImage(s, display_, path.c_str(), kFitNatural, 0, 0));
    debugLog = false;
    // Closed before reading, so that the whole log is in the file.
    diagnosticLog.closeLog();
    const std::string log = test::readUtf16File(logFile);
    const std::string line = "loadImage " + platform::utf16ToUtf8(path) + ": PNG: data ends inside the picture";
    EXPECT_EQ(debugging, log.find(line) != std::string::npos) << log;
  }
}

TEST(ImageDecoder, AbsurdSizesRefusedAtProbe) {
  std::string png = encodePng(2, 2, false, gradient);
  // 4096 × 4096 would be 16,777,216 pixels; the one extra row makes 16,781,312. Only the header is
  // altered, and probe must refuse it before anyone allocates an output buffer of that size.
  png.replace(16, 4, std::string("\0\0\x10\0", 4));  // 4096 × 4097 > 16 Mpx
  png.replace(20, 4, std::string("\0\0\x10\x01", 4));
  platform::ImageInfo info;
  std::string error;
  EXPECT_FALSE(platform::imageDecoder().probe(reinterpret_cast<const uint8_t*>(png.data()),
                                              png.size(), &info, &error));
  EXPECT_EQ("PNG: picture is too large", error);
}

TEST_F(ImageLoaderTest, FitModeScalesDuringDecoding) {
  struct Case {
    std::string bytes;
    int32_t boxW, boxH, wantW, wantH;
    bool alpha;
  } cases[] = {
      {encodeJpeg(640, 480, gradient), 120, 120, 120, 90, false},
      {encodeJpeg(60, 80, gradient), 120, 120, 90, 120, false},
      {encodePng(64, 32, true, gradient), 16, 16, 16, 8, true},
      {encodeBmp(10, 20, 24, gradient), 40, 40, 20, 40, false},
  };
  for (const Case& c : cases) {
    const std::u16string path = put("fit.bmp", c.bytes);
    Surface s;
    ASSERT_EQ(1, loadImage(s, display_, path.c_str(), kFitInside, c.boxW, c.boxH));
    EXPECT_EQ(c.wantW, s.width);
    EXPECT_EQ(c.wantH, s.height);
    EXPECT_EQ(c.alpha, s.hasAlpha);
  }
}

TEST_F(ImageLoaderTest, EmptyBoxMeansTheScreenLaidOut) {
  // The interface is laid out in the panel's memory frame whichever way the
  // panel is turned, so the box is that frame at every orientation.
  display_.memWidth = 240;
  display_.memHeight = 320;
  const std::u16string wide = put("wide.jpg", encodeJpeg(400, 100, gradient));
  for (uint8_t orientation : {0, 1, 2, 4}) {
    playerState.deviceOrientation = orientation;
    Surface s;
    ASSERT_EQ(1, loadImage(s, display_, wide.c_str(), kFitInside, 0, 0));
    // 400 × 100 at a width of 240 is 100 × 240 / 400 = 60 high. A box turned with the panel would
    // be 320 wide and give 320 × 80 instead.
    EXPECT_EQ(240, s.width) << int(orientation);
    EXPECT_EQ(60, s.height) << int(orientation);
  }
  // playerState outlives the fixture, so a leftover orientation would carry into later tests.
  playerState.deviceOrientation = 0;
}

// Scaling keeps a flat colour flat and does not let transparent pixels bleed.
TEST(ImageDecoder, ResamplingKeepsColourAndAlphaHonest) {
  platform::ImageDecoder& dec = platform::imageDecoder();
  struct Case {
    // Covers shrinking, enlarging, a single source pixel, and 2 × 9 to 5 × 2, which enlarges one
    // axis while shrinking the other.
    int srcW, srcH, dstW, dstH;
  } sizes[] = {{100, 50, 37, 19}, {3, 3, 10, 10}, {1, 1, 5, 5}, {7, 1, 3, 1}, {2, 9, 5, 2}};
  const Rgba colour{10, 200, 77, 255};
  for (const Case& c : sizes) {
    const std::string png = encodePng(c.srcW, c.srcH, false, solid(colour));
    const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
    platform::ImageInfo info;
    ASSERT_TRUE(dec.probe(bytes, png.size(), &info, nullptr));
    // An opaque picture decodes to three bytes per pixel without row padding; one with alpha takes
    // four, as the px buffer below does.
    std::vector<uint8_t> out(static_cast<size_t>(c.dstW) * c.dstH * 3);
    ASSERT_TRUE(dec.decode(bytes, png.size(), info, c.dstW, c.dstH, out.data(), nullptr, nullptr));
    for (size_t i = 0; i < out.size(); i += 3) {
      ASSERT_EQ(colour.r, out[i]) << c.srcW << "x" << c.srcH << " → " << c.dstW << "x" << c.dstH;
      ASSERT_EQ(colour.g, out[i + 1]);
      ASSERT_EQ(colour.b, out[i + 2]);
    }
  }
  // Opaque red beside transparent green, shrunk to one pixel: red at half opacity.
  const std::string png = encodePng(2, 1, true, [](int x, int) -> Rgba {
    return x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 0};
  });
  const auto* bytes = reinterpret_cast<const uint8_t*>(png.data());
  platform::ImageInfo info;
  ASSERT_TRUE(dec.probe(bytes, png.size(), &info, nullptr));
  uint8_t px[4];
  ASSERT_TRUE(dec.decode(bytes, png.size(), info, 1, 1, px, nullptr, nullptr));
  // Colours must be weighted by their alpha: red counts fully and green not at all, leaving 255
  // and 0. A plain average would give about 128 of each. The alpha itself averages to 127.5, hence
  // the tolerance of 1.
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_NEAR(128, px[3], 1);
}

TEST(ImageDecoder, LargeJpegUsesDctScaling) {
  // The decoder should choose the smallest scale that still covers the target, leaving the rest to
  // resampling. For 1600 to 420, 2/8 gives only 400, so 3/8 and 600 are expected; for 1600 to 120,
  // 1/8 already gives 200.
  struct Case {
    int w, h, targetW, targetH, num, denom, decodedW, decodedH;
  } cases[] = {
      {1600, 1200, 120, 90, 1, 8, 200, 150},
      {1600, 1200, 420, 315, 3, 8, 600, 450},
      {400, 300, 300, 225, 3, 4, 300, 225},
      {400, 300, 420, 315, 1, 1, 400, 300},  // enlarging: full size
  };
  for (const Case& c : cases) {
    const std::string jpeg = encodeJpeg(c.w, c.h, gradient, 75);
    const auto* bytes = reinterpret_cast<const uint8_t*>(jpeg.data());
    platform::ImageInfo info;
    ASSERT_TRUE(platform::imageDecoder().probe(bytes, jpeg.size(), &info, nullptr));
    std::vector<uint8_t> out(static_cast<size_t>(c.targetW) * c.targetH * 3);
    platform::DecodeReport report;
    ASSERT_TRUE(platform::imageDecoder().decode(bytes, jpeg.size(), info, c.targetW, c.targetH,
                                                out.data(), &report, nullptr));
    EXPECT_EQ(c.num, report.scaleNum) << c.w << " → " << c.targetW;
    EXPECT_EQ(c.denom, report.scaleDenom) << c.w << " → " << c.targetW;
    EXPECT_EQ(c.decodedW, report.decodedWidth);
    EXPECT_EQ(c.decodedH, report.decodedHeight);
  }
}

TEST_F(ImageLoaderTest, CaptureCopiesTheBackBufferInMemoryOrder) {
  std::vector<uint16_t> back(480 * 640);
  // The multiplication scatters the values, so neighbouring pixels and rows differ and a shifted,
  // turned or mirrored copy would fail the comparison.
  for (size_t i = 0; i < back.size(); ++i) back[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  display_.backBuffer = back.data();
  display_.memWidth = 480;
  display_.memHeight = 640;
  // The steps are in bytes: 2 for a 16-bit pixel and 480 × 2 = 960 for a row.
  display_.xStep = 2;
  display_.yStep = 960;
  for (uint8_t orientation : {0, 1, 4}) {
    playerState.deviceOrientation = orientation;
    Surface s;
    preload(s);
    // A null path asks for a copy of the screen instead of a file. The surface already holds a
    // small picture with alpha, so the call must both resize it and drop the alpha.
    ASSERT_EQ(1, loadImage(s, display_, nullptr, kFitNatural, 0, 0));
    EXPECT_EQ(480, s.width);
    EXPECT_EQ(640, s.height);
    EXPECT_FALSE(s.hasAlpha);
    EXPECT_EQ(0, std::memcmp(back.data(), s.pixels, back.size() * 2));
  }
  playerState.deviceOrientation = 0;
  // The vector dies at the end of this test body, before the fixture's display, so the pointer is
  // cleared rather than left dangling.
  display_.backBuffer = nullptr;
}

}  // namespace
}  // namespace lumo
