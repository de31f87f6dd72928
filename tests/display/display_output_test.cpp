// Opening the display on its access paths, presenting, suspension and the
// fades, against recording back ends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/display/display_fixture.h"

namespace lumo::test {
namespace {

const platform::PanelInfo kSmall = panelReport(4, 3, 2, 8);

TEST_F(DisplayTest, PathChoiceFollowsTheDeviceModelAndFallsBack) {
  struct Case {
    const char* model;
    bool rawWorks, windowWorks;
    uint8_t wantPath;   // 0 = nothing opens
  };
  const Case cases[] = {
      {"Generic PC", true, true, 2},
      {"Generic PC", true, false, 1},
      {"Kaiser 100", true, true, 1},
      {"Kaiser 100", false, true, 2},
      {"kaiser 100", true, true, 2},  // the model test minds case
      {"Kai", true, true, 2},         // shorter than the prefix
      {"P3050xx", true, true, 1},
      {"TITA100", true, true, 1},
      {"Generic PC", false, false, 0},
  };
  for (const Case& c : cases) {
    model_.model = std::u16string(c.model, c.model + std::strlen(c.model));
    platform::RecordingBackend* raw = offerRaw(kSmall);
    platform::RecordingBackend* win = offerWindow(kSmall);
    if (!c.rawWorks) raw->openError = {2, "no raw"};
    if (!c.windowWorks) win->openError = {2, "no window"};
    uint8_t path = 2;
    const int r = openDisplay(d_, nullptr, path);
    if (c.wantPath == 0) {
      EXPECT_NE(1, r) << c.model;
      EXPECT_EQ(kErrorPanelOpen, d_.lastError) << c.model;
      EXPECT_EQ("no window; no raw", displayErrorText());  // both faults, the preferred path's first
    } else {
      EXPECT_EQ(1, r) << c.model;
      EXPECT_EQ(c.wantPath, path) << c.model << " raw " << c.rawWorks;
      EXPECT_EQ(c.wantPath, d_.accessPath) << c.model;
      EXPECT_TRUE(d_.inputOpen);
    }
    closeDisplay(d_);
  }
}

TEST_F(DisplayTest, FailureNeverReadsAsSuccessAndNamesTheFault) {
  struct Case {
    int code;
    int want;
  };
  const Case cases[] = {{13, 13}, {1, static_cast<int>(platform::E_FAIL)}, {0, static_cast<int>(platform::E_FAIL)}};
  for (const Case& c : cases) {
    offerWindow(kSmall)->openError = {c.code, "framebuffer /dev/fb9: Permission denied"};
    uint8_t path = 2;
    EXPECT_EQ(c.want, openDisplay(d_, nullptr, path));
    EXPECT_EQ("framebuffer /dev/fb9: Permission denied", displayErrorText());
    EXPECT_EQ(nullptr, d_.backBuffer);
  }
}

TEST_F(DisplayTest, KeysThatCannotBeTakenFailTheOpen) {
  platform::RecordingBackend* b = offerWindow(kSmall);
  b->inputFails = true;
  uint8_t path = 2;
  EXPECT_NE(1, openDisplay(d_, nullptr, path));
  EXPECT_EQ(kErrorPanelOpen, d_.lastError);
}

TEST_F(DisplayTest, PresentCopiesTheWholeBackBuffer) {
  platform::RecordingBackend* b = openPanel(kSmall);
  for (int i = 0; i < 12; ++i) d_.backBuffer[i] = static_cast<uint16_t>(0x1000 + i);
  EXPECT_EQ(1, presentFrame(d_));
  ASSERT_EQ(1u, b->frames.size());
  EXPECT_EQ(std::vector<uint16_t>(d_.backBuffer, d_.backBuffer + 12), b->frames[0]);
  EXPECT_EQ(8, b->presentedRowBytes);
}

// A resized panel: the back buffer is made again, black, at the new memory
// size (a turned report in memory order), and frames go out at that size;
// the same size keeps the buffer and what it holds; a panel that cannot
// change its size keeps the old buffer and says why.
TEST_F(DisplayTest, ResizeMakesTheBackBufferAgainAtTheNewSize) {
  struct Case {
    const char* name;
    bool canResize;
    platform::PanelInfo after;
    int result;
    int32_t memWidth, memHeight;
    bool sameBuffer;
  } cases[] = {
      {"larger", true, panelReport(6, 5, 2, 12), 1, 6, 5, false},
      {"turned to landscape", true, panelReport(5, 6, -12, 2, 1), 1, 6, 5, false},
      {"same size", true, kSmall, 1, 4, 3, true},
      {"fixed panel", false, panelReport(6, 5, 2, 12), 0, 4, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RecordingBackend* b = openPanel(kSmall);
    for (int i = 0; i < 12; ++i) d_.backBuffer[i] = 0xFFFF;
    const uint16_t* before = d_.backBuffer;
    b->canResize = c.canResize;
    b->resizable = c.after;
    EXPECT_EQ(c.result, resizeDisplay(d_));
    EXPECT_EQ(c.memWidth, d_.memWidth);
    EXPECT_EQ(c.memHeight, d_.memHeight);
    EXPECT_EQ(c.memWidth * 2, d_.yStep);
    EXPECT_EQ(c.sameBuffer, d_.backBuffer == before);
    if (c.result == 0) {
      EXPECT_FALSE(displayErrorText().empty());
    }
    const size_t n = static_cast<size_t>(c.memWidth * c.memHeight);
    const uint16_t fill = c.sameBuffer ? 0xFFFF : 0;
    EXPECT_EQ(std::vector<uint16_t>(n, fill), std::vector<uint16_t>(d_.backBuffer, d_.backBuffer + n));
    // The turned frames start at the new corners.
    EXPECT_EQ(d_.backBuffer + (c.memWidth - 1), d_.originThreeQuarter);
    EXPECT_EQ(d_.backBuffer + static_cast<size_t>(c.memHeight - 1) * c.memWidth, d_.originQuarter);
    EXPECT_TRUE(b->inputTaken);
    EXPECT_EQ(1, presentFrame(d_));
    ASSERT_FALSE(b->frames.empty());
    EXPECT_EQ(n, b->frames.back().size());
    closeDisplay(d_);
  }
}

TEST_F(DisplayTest, SuspendRefusesFramesAndReleasesTheKeys) {
  platform::RecordingBackend* b = openPanel(kSmall);
  ASSERT_TRUE(b->inputTaken);

  EXPECT_EQ(1, suspendDisplay(d_));
  EXPECT_FALSE(b->inputTaken);
  EXPECT_TRUE(d_.suspended);
  for (int (*op)(Display&) : {beginFrame, endFrame, presentFrame}) {
    d_.lastError = 0;
    EXPECT_EQ(0, op(d_));
    EXPECT_EQ(kErrorSuspended, d_.lastError);
  }
  EXPECT_TRUE(b->frames.empty());

  EXPECT_EQ(1, resumeDisplay(d_));
  EXPECT_TRUE(b->inputTaken);
  EXPECT_EQ(1, beginFrame(d_));
  EXPECT_EQ(1, presentFrame(d_));
  EXPECT_EQ(1u, b->frames.size());

  bool closedClean = false;
  b->closedAfterInputRelease = &closedClean;
  closeDisplay(d_);
  EXPECT_TRUE(closedClean);
  EXPECT_EQ(nullptr, d_.backBuffer);
  EXPECT_EQ(nullptr, d_.backend);
}

// The frames a fade presents, by the level of one pixel: white dims by the
// level each step and comes back to the saved frame.
TEST_F(DisplayTest, FadeFrameCounts) {
  struct Case {
    bool out;
    int step;
    size_t frames;
  };
  const Case cases[] = {{true, 1, 22}, {true, 3, 8}, {true, 0, 22}, {false, 3, 9}, {false, 6, 5},
                        {false, 0, 25}};
  for (const Case& c : cases) {
    platform::RecordingBackend* b = openPanel(kSmall);
    for (int i = 0; i < 12; ++i) d_.backBuffer[i] = 0xFFFF;
    if (c.out) {
      EXPECT_EQ(1, fadeOutScreen(d_, c.step));
    } else {
      fadeInScreen(d_, c.step);
    }
    EXPECT_EQ(c.frames, b->frames.size()) << (c.out ? "out " : "in ") << c.step;
    if (!c.out) {
      EXPECT_EQ(0xFFFF, b->frames.back()[0]) << "the last frame is the saved one";
      EXPECT_EQ(0xFFFF, d_.backBuffer[11]);
    }
    closeDisplay(d_);
  }
}

TEST_F(DisplayTest, FadeOutDarkensTheDarkenedFrameAgain) {
  platform::RecordingBackend* b = openPanel(kSmall);
  for (int i = 0; i < 12; ++i) d_.backBuffer[i] = 0xFFFF;
  fadeOutScreen(d_, 3);
  ASSERT_EQ(8u, b->frames.size());
  // Level 31 of white: red and blue 31·31/32 = 30, green 63·31/32 = 61.
  EXPECT_EQ((30 << 11) | (61 << 5) | 30, b->frames[0][0]);
  // Then 28/32 of that: 26, 53, 26.
  EXPECT_EQ((26 << 11) | (53 << 5) | 26, b->frames[1][0]);
}

TEST_F(DisplayTest, FadeOutRunsWhileSuspendedWithoutShowingAnything) {
  platform::RecordingBackend* b = openPanel(kSmall);
  for (int i = 0; i < 12; ++i) d_.backBuffer[i] = 0xFFFF;
  suspendDisplay(d_);
  EXPECT_EQ(0, fadeOutScreen(d_, 3));
  EXPECT_TRUE(b->frames.empty());
  EXPECT_NE(0xFFFF, d_.backBuffer[0]);
}

TEST(ScaleFrame, MatchesTheBlendTowardsBlack) {
  // Scaling by k/32 is the blend of black with the pixel at weight k.
  const uint16_t samples[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x7BEF, 0x1CDF, 0xE73C, 0x8410};
  for (uint32_t k = 0; k <= 32; ++k) {
    uint16_t out[std::size(samples)];
    scaleFrame(out, samples, std::size(samples), k);
    for (size_t i = 0; i < std::size(samples); ++i) {
      EXPECT_EQ(blend565(0, samples[i], k), out[i]) << std::hex << samples[i] << " k " << std::dec << k;
    }
  }
}

}  // namespace
}  // namespace lumo::test
