// The framebuffer back end over injected screen information and a memory
// buffer standing for the mapped panel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/fbdev/framebuffer_backend.h"
#include "platform/fbdev/framebuffer_layout.h"
#include "tests/display/display_fixture.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// A 16-bit panel of xres × yres with rows lineLength bytes apart.
struct ScreenInfo {
  // The braces zero both kernel structures, so a field that no test sets reads as 0: no panning,
  // and FB_ROTATE_UR in var.rotate.
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
};

// The virtual size equals the visible one and the memory holds exactly one screen, so a case that
// pans must also enlarge smem_len to stay valid. For 4 × 3 with 12-byte rows, smem_len is 36.
ScreenInfo rgb565Panel(uint32_t xres, uint32_t yres, uint32_t lineLength) {
  ScreenInfo s;
  s.var.xres = s.var.xres_virtual = xres;
  s.var.yres = s.var.yres_virtual = yres;
  s.var.bits_per_pixel = 16;
  // Each channel is offset, length, msb_right: red takes the 5 bits from bit 11, green 6 from bit
  // 5, blue 5 from bit 0.
  s.var.red = {11, 5, 0};
  s.var.green = {5, 6, 0};
  s.var.blue = {0, 5, 0};
  s.fix.type = FB_TYPE_PACKED_PIXELS;
  s.fix.visual = FB_VISUAL_TRUECOLOR;
  s.fix.line_length = lineLength;
  s.fix.smem_len = lineLength * yres;
  return s;
}

// The back end owns this device through a unique_ptr, so a test's raw pointer to it is good only
// while that back end lives.
class MemoryFramebuffer : public FramebufferDevice {
 public:
  // The 0xAA fill marks bytes no one has written, which lets a test see that a present left the
  // row padding alone.
  explicit MemoryFramebuffer(ScreenInfo info) : info_(info), memory(info.fix.smem_len, 0xAA) {}
  bool open(const std::string&, DisplayError*) override {
    ++opens;
    return true;
  }
  bool screenInfo(fb_var_screeninfo* var, fb_fix_screeninfo* fix, DisplayError*) override {
    *var = info_.var;
    *fix = info_.fix;
    return true;
  }
  uint8_t* map(size_t length, DisplayError* error) override {
    // A back end asking for more than smem_len bytes gets an error here instead of a pointer it
    // could run past. The vector is never resized, so the pointer handed out stays valid until the
    // device goes.
    if (length > memory.size()) {
      *error = {22, "map too long"};
      return nullptr;
    }
    return memory.data();
  }
  void unmap(uint8_t*, size_t) override { ++unmaps; }
  bool blank(bool off) override {
    // A refusal leaves `blanked` as it was, so the flag tells the last state that was accepted.
    if (refusesBlank) return false;
    blanked = off;
    return true;
  }
  void close() override {}

  ScreenInfo info_;
  std::vector<uint8_t> memory;
  int opens = 0;
  int unmaps = 0;
  bool blanked = false;
  bool refusesBlank = false;  // a driver without FBIOBLANK
};

TEST(FramebufferLayout, ChecksTheScreenInformation) {
  struct Case {
    const char* name;
    ScreenInfo info;
    bool ok;
    const char* errorPart;
  };
  // Rows of 1280 bytes are right for 320 pixels of 4 bytes, so the depth is at fault here and not
  // the line length.
  ScreenInfo bpp32 = rgb565Panel(320, 240, 1280);
  bpp32.var.bits_per_pixel = 32;
  ScreenInfo bgr = rgb565Panel(320, 240, 640);
  bgr.var.red.offset = 0;
  bgr.var.blue.offset = 11;
  ScreenInfo rgb555 = rgb565Panel(320, 240, 640);
  rgb555.var.red = {10, 5, 0};
  rgb555.var.green = {5, 5, 0};
  // A row needs 320 · 2 = 640 bytes, so 600 cannot hold it.
  ScreenInfo shortLine = rgb565Panel(320, 240, 600);
  ScreenInfo panned = rgb565Panel(320, 240, 640);
  // With yoffset 1 the last visible row ends at 640 · 241 = 154240, while the memory ends at
  // 153600.
  panned.var.yoffset = 1;  // the visible area then runs one row past the memory
  // Copied after yoffset is set, so this case differs from `panned` in its memory size alone.
  ScreenInfo pannedRoom = panned;
  pannedRoom.fix.smem_len = 640 * 480;
  ScreenInfo palette = rgb565Panel(320, 240, 640);
  palette.fix.visual = FB_VISUAL_PSEUDOCOLOR;
  const Case cases[] = {
      {"plain", rgb565Panel(320, 240, 640), true, ""},
      {"padded rows", rgb565Panel(320, 240, 1024), true, ""},
      {"5-5-5", rgb555, true, ""},
      {"32 bits", bpp32, false, "32 bits per pixel"},
      {"BGR order", bgr, false, "other than RGB565"},
      {"line shorter than a row", shortLine, false, "line length of 600"},
      {"panned past the end", panned, false, "runs past"},
      {"panned within double-buffer memory", pannedRoom, true, ""},
      {"palette", palette, false, "true-colour"},
  };
  for (const Case& c : cases) {
    FramebufferLayout l;
    std::string error;
    EXPECT_EQ(c.ok, framebufferLayout("/dev/fb7", c.info.var, c.info.fix, &l, &error)) << c.name;
    if (!c.ok) {
      EXPECT_NE(std::string::npos, error.find(c.errorPart)) << c.name << ": " << error;
      // The message must name the device as well as the fault.
      EXPECT_NE(std::string::npos, error.find("/dev/fb7")) << c.name;
    }
  }
  FramebufferLayout l;
  std::string error;
  ASSERT_TRUE(framebufferLayout("fb", rgb555.var, rgb555.fix, &l, &error));
  EXPECT_EQ(kFormat555, l.formatFlags);
  ASSERT_TRUE(framebufferLayout("fb", pannedRoom.var, pannedRoom.fix, &l, &error));
  // One row of panning moves the visible area 1 · 640 bytes into the memory.
  EXPECT_EQ(640u, l.offset);
}

// Present: one block when the panel's rows are the frame's, one copy per
// row when the panel pads them (the padding keeps its bytes).
TEST(FramebufferBackend, PresentsInOneBlockOrRowByRow) {
  struct Case {
    uint32_t lineLength;
  };
  // Four 16-bit pixels take 8 bytes, so a line length of 8 has no padding and 12 leaves 4 bytes
  // after each row.
  for (const Case c : {Case{8}, Case{12}}) {
    auto device = std::make_unique<MemoryFramebuffer>(rgb565Panel(4, 3, c.lineLength));
    // Taken before the move, since `device` is null afterwards.
    MemoryFramebuffer* mem = device.get();
    FramebufferBackend fb(std::move(device), "/dev/fb0", 0, nullptr);
    PanelInfo info;
    DisplayError error;
    ASSERT_TRUE(fb.open(nullptr, &info, &error));
    EXPECT_EQ(static_cast<int32_t>(c.lineLength), info.yPitch);
    EXPECT_EQ(mem->memory.data(), info.frame);

    uint16_t frame[12];
    for (int i = 0; i < 12; ++i) frame[i] = static_cast<uint16_t>(0x0100 * (i + 1));
    fb.present(frame, 4, 3, 8);
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(0, std::memcmp(mem->memory.data() + y * c.lineLength, frame + y * 4, 8)) << "row " << y;
      for (uint32_t pad = 8; pad < c.lineLength; ++pad) {
        EXPECT_EQ(0xAA, mem->memory[y * c.lineLength + pad]) << "padding of row " << y;
      }
    }
    fb.close();
    // Read while `fb` is still in scope: close() has unmapped the memory, but the device and its
    // counter remain.
    EXPECT_EQ(1, mem->unmaps);
  }
}

// Snapshots read the panel's memory back (the padding left out); the
// frame held at the start of the shutdown stays the snapshot.
TEST(FramebufferBackend, SnapshotsReadThePanelAndKeepTheHeldFrame) {
  // Each row is 4 bytes of pixels and 2 of padding.
  auto device = std::make_unique<MemoryFramebuffer>(rgb565Panel(2, 2, 6));
  FramebufferBackend fb(std::move(device), "/dev/fb0", 0, nullptr);
  PanelInfo info;
  DisplayError error;
  ASSERT_TRUE(fb.open(nullptr, &info, &error));
  const uint16_t shown[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  const uint16_t faded[4] = {0, 0, 0, 0};
  fb.present(shown, 2, 2, 4);
  TempDir dir;
  // Red, green, blue and white at 8 bits per channel, row after row; a padding byte taken for a
  // pixel would shift or change these values.
  const std::vector<uint8_t> want = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::string why;
  ASSERT_TRUE(fb.writeSnapshot(dir.file("now.png"), &why)) << why;
  // The hold has to come before the faded present: the second file must show the colours although
  // the panel's memory is black by then.
  fb.holdSnapshot();
  fb.present(faded, 2, 2, 4);
  ASSERT_TRUE(fb.writeSnapshot(dir.file("held.png"), &why)) << why;
  for (const char* name : {"now.png", "held.png"}) {
    Rgb8Image png;
    ASSERT_TRUE(readPng(dir.file(name), &png)) << name;
    EXPECT_EQ(2u, png.width);
    EXPECT_EQ(want, png.rgb) << name;
  }
}

// A padded panel through the Display: its back buffer stays compact and the
// frame reaches the panel row by row.
TEST_F(DisplayTest, PaddedFramebufferGetsACompactBackBuffer) {
  auto device = std::make_unique<MemoryFramebuffer>(rgb565Panel(4, 3, 16));
  MemoryFramebuffer* mem = device.get();
  // The device can be given away once, so a second call finds it null and offers nothing. It is
  // captured by reference, which ties the factory to the life of this local.
  offerFactory([&device](uint8_t path) -> std::unique_ptr<DisplayBackend> {
    if (path != 1 || !device) return nullptr;
    return std::make_unique<FramebufferBackend>(std::move(device), "/dev/fb0", 0, nullptr);
  });
  // Path 2 is asked for but the factory serves path 1 only, so the open falls back and writes the
  // path it used into `path`.
  uint8_t path = 2;
  ASSERT_EQ(1, openDisplay(d_, nullptr, path));
  EXPECT_EQ(1, path);
  // The panel keeps its 16-byte rows; the back buffer has 4 · 2 = 8 bytes per row and 8 · 3 = 24
  // in all.
  EXPECT_EQ(16, d_.rawYPitch);
  EXPECT_EQ(8, d_.yStep);
  EXPECT_EQ(24, d_.backBufferBytes);
  for (int i = 0; i < 12; ++i) d_.backBuffer[i] = static_cast<uint16_t>(i + 1);
  ASSERT_EQ(1, presentFrame(d_));
  uint16_t row2[4];
  // Row 2 starts at 2 · 16 = 32 on the panel and holds back-buffer pixels 8 to 11, whose values
  // are 9 to 12.
  std::memcpy(row2, mem->memory.data() + 32, 8);
  EXPECT_EQ(9, row2[0]);
  EXPECT_EQ(12, row2[3]);

  EXPECT_TRUE(panelCanBlank(d_));
  EXPECT_TRUE(setPanelBlank(d_, true));
  EXPECT_TRUE(mem->blanked);
  mem->refusesBlank = true;
  // The earlier true must not be remembered: the answer follows what the driver accepts now.
  EXPECT_FALSE(panelCanBlank(d_));
}

// A panel mounted turned reports the view's size and the turned pitches;
// the Display finds the memory again.
TEST_F(DisplayTest, TurnedFramebufferIsDrawnInMemoryOrder) {
  for (uint8_t orientation : {1, 4}) {
    auto device = std::make_unique<MemoryFramebuffer>(rgb565Panel(320, 240, 640));
    MemoryFramebuffer* mem = device.get();
    // The probe has a device of its own, because the other one is handed to the Display below.
    FramebufferBackend probe(std::make_unique<MemoryFramebuffer>(rgb565Panel(320, 240, 640)), "fb",
                             orientation, nullptr);
    PanelMode mode;
    DisplayError error;
    ASSERT_TRUE(probe.queryMode(&mode, &error));
    // A quarter turn swaps the sides: memory of 320 × 240 is seen as 240 × 320.
    EXPECT_EQ(240, mode.width);
    EXPECT_EQ(320, mode.height);

    offerFactory([&device, orientation](uint8_t path) -> std::unique_ptr<DisplayBackend> {
      if (path != 1 || !device) return nullptr;
      return std::make_unique<FramebufferBackend>(std::move(device), "fb", orientation, nullptr);
    });
    uint8_t path = 1;
    ASSERT_EQ(1, openDisplay(d_, nullptr, path));
    EXPECT_EQ(320, d_.memWidth);
    EXPECT_EQ(240, d_.memHeight);
    EXPECT_EQ(640, d_.yStep);
    // The view's first pixel lies at another corner of the memory, (0, 239) for orientation 1 and
    // (319, 0) for 4, yet the frame buffer must be the memory's first byte.
    EXPECT_EQ(mem->memory.data(), d_.frameBuffer);
    closeDisplay(d_);
  }
}

// Without --orientation the framebuffer's own rotation (var.rotate) turns
// the view; a given orientation comes first. The memory is drawn in its own
// order either way.
TEST_F(DisplayTest, FramebufferTakesTheRotationItReports) {
  // Orientation 0 is a real choice, so "none given" needs its own value: a given 0 overrides a
  // reported FB_ROTATE_CW and keeps the view 320 × 240. A half turn changes the orientation but
  // not the size.
  struct Case {
    uint32_t rotate;
    uint8_t given;  // kOrientationAsReported: none given
    uint8_t orientation;
    int32_t viewW, viewH;
  } cases[] = {
      {FB_ROTATE_UR, kOrientationAsReported, 0, 320, 240}, {FB_ROTATE_CW, kOrientationAsReported, 4, 240, 320},
      {FB_ROTATE_UD, kOrientationAsReported, 2, 320, 240}, {FB_ROTATE_CCW, kOrientationAsReported, 1, 240, 320},
      {FB_ROTATE_CW, 0, 0, 320, 240},                      {FB_ROTATE_UR, 1, 1, 240, 320},
  };
  for (const Case& c : cases) {
    // The cast prints `given` as a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << "rotate " << c.rotate << " given " << int(c.given));
    ScreenInfo info = rgb565Panel(320, 240, 640);
    info.var.rotate = c.rotate;
    FramebufferBackend probe(std::make_unique<MemoryFramebuffer>(info), "fb", c.given, nullptr);
    PanelMode mode;
    DisplayError error;
    ASSERT_TRUE(probe.queryMode(&mode, &error));
    EXPECT_EQ(c.orientation, mode.orientation);
    EXPECT_EQ(c.viewW, mode.width);
    EXPECT_EQ(c.viewH, mode.height);

    auto device = std::make_unique<MemoryFramebuffer>(info);
    offerFactory([&device, &c](uint8_t path) -> std::unique_ptr<DisplayBackend> {
      if (path != 1 || !device) return nullptr;
      return std::make_unique<FramebufferBackend>(std::move(device), "fb", c.given, nullptr);
    });
    uint8_t path = 1;
    ASSERT_EQ(1, openDisplay(d_, nullptr, path));
    // The same for each row of the table, since rotation changes the view and not the memory.
    EXPECT_EQ(320, d_.memWidth);
    EXPECT_EQ(240, d_.memHeight);
    closeDisplay(d_);
  }
}

}  // namespace
}  // namespace lumo::test
