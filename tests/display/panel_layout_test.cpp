// The panel's report turned into memory order, as openDisplay() stores it.
#include <gtest/gtest.h>

#include "tests/display/display_fixture.h"

namespace lumo::test {
namespace {

using platform::PanelInfo;

// Checks the conversion between a panel as its turned view reports it (signed pitches and a frame
// pointer at the view's first pixel) and plain memory order with positive steps from the lowest
// address. Each accepted layout is tried twice, through openDisplay() and by calling
// panelMemoryOrder() directly, and a table of unusable reports must be refused. The last test goes
// the other way: describeTurnedPanel() builds a report from known memory, and panelMemoryOrder()
// must lead back to the same base address.
struct LayoutCase {
  const char* name;
  PanelInfo report;
  int32_t memWidth, memHeight;
  int32_t rowBytes;           // the panel's own row pitch
  intptr_t frameMove;         // bytes from the reported frame to the lowest address
};

// In the quarter turn a step in x goes back one row of 640 bytes, so the last of 240 columns lies
// 239 * 640 bytes below the reported frame. In the three-quarter case a step in y goes back 2
// bytes, so the last of 320 lines lies 638 bytes below it.
const LayoutCase kLayouts[] = {
    {"upright", panelReport(480, 640, 2, 960), 480, 640, 960, 0},
    {"half turn reported upright", panelReport(240, 320, 2, 480, 2), 240, 320, 480, 0},
    {"quarter turn: x walks up the rows", panelReport(240, 320, -640, 2, 1), 320, 240, 640, -239 * 640},
    {"three quarters: y walks back along a row", panelReport(240, 320, 640, -2, 4), 320, 240, 640,
     -2 * 319},
    {"padded rows", panelReport(240, 320, 2, 512), 240, 320, 512, 0},
    {"padded rows, quarter turn", panelReport(320, 480, -1024, 2, 1), 480, 320, 1024, -319 * 1024},
    {"odd pixel count per row", panelReport(241, 10, 2, 482), 241, 10, 482, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// DisplayTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class PanelLayoutTest : public DisplayTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PanelLayoutTest, OpensInMemoryOrderWithACompactBackBuffer) {
  const LayoutCase& c = GetParam();
  platform::RecordingBackend* b = openPanel(c.report);
  EXPECT_EQ(c.memWidth, d_.memWidth);
  EXPECT_EQ(c.memHeight, d_.memHeight);
  EXPECT_EQ(2, d_.xStep);
  // The back buffer's rows carry no padding even when the panel's do: 240 * 2 = 480 bytes against
  // a panel pitch of 512.
  EXPECT_EQ(c.memWidth * 2, d_.yStep);
  EXPECT_EQ(c.report.xPitch, d_.rawXPitch);
  EXPECT_EQ(c.report.yPitch, d_.rawYPitch);
  EXPECT_EQ(c.memWidth * c.memHeight * 2, d_.backBufferBytes);
  // The frame moves to the panel memory's lowest address.
  EXPECT_EQ(b->memory(), static_cast<uint8_t*>(d_.frameBuffer));
  // The two corners where turned drawing starts: the last pixel of the first row and the first
  // pixel of the last row. For 480 × 640 these are the pixel indexes 479 and 639 * 480 = 306720.
  EXPECT_EQ(d_.backBuffer + (c.memWidth - 1), d_.originThreeQuarter);
  EXPECT_EQ(d_.backBuffer + (c.memHeight - 1) * c.memWidth, d_.originQuarter);

  PanelLayout l;
  PanelInfo report = c.report;
  // An arbitrary address with no buffer behind it: panelMemoryOrder() is expected to calculate
  // with the pointer, not to read through it.
  report.frame = reinterpret_cast<uint8_t*>(0x100000);
  ASSERT_TRUE(panelMemoryOrder(report, &l));
  EXPECT_EQ(c.rowBytes, l.rowBytes);
  EXPECT_EQ(c.frameMove, l.frameOffset);
}

INSTANTIATE_TEST_SUITE_P(Reports, PanelLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must stay unique after the replacement. The cast
                           // matters because isalnum() is undefined for negative char values.
                           std::string n = info.param.name;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(PanelLayout, RefusesReportsThatCannotBeDrawn) {
  struct Bad {
    const char* why;
    PanelInfo report;
  };
  // The pitches fit 4-byte pixels, since 240 * 4 = 960, so the depth is what has to be refused.
  PanelInfo bpp32 = panelReport(240, 320, 4, 960);
  bpp32.bitsPerPixel = 32;
  PanelInfo noFormat = panelReport(240, 320, 2, 480);
  noFormat.formatFlags = 0;
  const Bad bad[] = {
      {"32 bits per pixel", bpp32},
      {"unknown format", noFormat},
      {"row shorter than its pixels", panelReport(240, 320, 2, 478)},
      {"odd row pitch", panelReport(240, 320, 2, 481)},
      {"pixels 4 bytes apart", panelReport(240, 320, 4, 960)},
      {"both pitches negative", panelReport(240, 320, -640, -2)},
      {"zero pitch", panelReport(240, 320, 0, 480)},
      {"empty panel", panelReport(0, 320, 2, 0)},
      {"quarter turn, rows too short", panelReport(240, 320, -600, 2)},
  };
  for (const Bad& b : bad) {
    PanelLayout l;
    EXPECT_FALSE(panelMemoryOrder(b.report, &l)) << b.why;
  }
}

TEST(TurnedPanel, DescribesTheMemoryAsTheTurnedViewReportsIt) {
  uint8_t* base = reinterpret_cast<uint8_t*>(0x200000);
  struct Case {
    uint8_t orientation;
    int32_t width, height, xPitch, yPitch;
    // Bytes from the start of the memory to the view's pixel (0, 0): for orientation 1 the start
    // of the last row, for 4 the last pixel of the first row.
    intptr_t frame;
  };
  // Memory 320 × 240, rows 640 bytes apart.
  const Case cases[] = {
      {0, 320, 240, 2, 640, 0},
      {2, 320, 240, 2, 640, 0},
      {1, 240, 320, -640, 2, 239 * 640},
      {4, 240, 320, 640, -2, 319 * 2},
  };
  for (const Case& c : cases) {
    const PanelInfo p = platform::describeTurnedPanel(320, 240, 640, c.orientation, base);
    EXPECT_EQ(c.width, p.width) << int(c.orientation);
    EXPECT_EQ(c.height, p.height) << int(c.orientation);
    EXPECT_EQ(c.xPitch, p.xPitch) << int(c.orientation);
    EXPECT_EQ(c.yPitch, p.yPitch) << int(c.orientation);
    EXPECT_EQ(base + c.frame, p.frame) << int(c.orientation);
    PanelLayout l;
    ASSERT_TRUE(panelMemoryOrder(p, &l));
    EXPECT_EQ(320, l.memWidth);
    EXPECT_EQ(240, l.memHeight);
    // The offset undoes the shift of the report: orientation 1 moves the frame up by 239 * 640 =
    // 152960 bytes and frameOffset is -152960.
    EXPECT_EQ(base, p.frame + l.frameOffset) << int(c.orientation);
  }
}

}  // namespace
}  // namespace lumo::test
