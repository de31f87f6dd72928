// Shared set-up of the screen tests: a headless panel of a chosen size,
// the screen metrics for it, the skin the build rendered (through a private
// read folder whose "gfx" points at it), the language labels and the
// layout. Frames can be saved as PNG files to look at: set
// LUMO_SCREEN_PNG_DIR to a folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "device/phone_status.h"
#include "device/power.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/text.h"
#include "platform/folders.h"
#include "platform/headless/headless_backend.h"
#include "platform/snapshot/png_snapshot.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/list_frame.h"
#include "screens/progress.h"
#include "screens/skin.h"
#include "screens/status_strip.h"
#include "tests/support/temp_dir.h"
#include "tests/support/display_backends.h"
#include "screens/status_texts.h"

namespace lumo::test {

// Local time fixed at 12:34 for the clock.
class FixedTime : public platform::SystemInfo {
 public:
  platform::LocalTime now{2026, 12, 22, 12, 34, 56, 2};
  platform::LocalTime localTime() override { return now; }
  uint64_t freePhysicalMemory() override { return 0; }
  std::u16string oemInfo() override { return u""; }
  void osVersion(int* major, int* minor) override { *major = *minor = 0; }
};

struct Panel {
  int32_t width;
  int32_t height;
  uint8_t orientation = 0;
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPlayerState();
    resetSettings();
    platform::resetFolders();
    previousInfo_ = platform::Service<platform::SystemInfo>::install(&time_);
    makeDirs(sandbox_.config());
    const std::string skinDir = std::string(LUMO_BUILD_DIR) + "/app/gfx";
    const std::string link = sandbox_.config() + "/gfx";
    ::unlink(link.c_str());  // from an earlier case of the same test
    ASSERT_EQ(0, ::symlink(skinDir.c_str(), link.c_str()));
  }

  void TearDown() override {
    freeSkin();
    freeLanguageLabels();
    freeProgressDisplay();
    resetPhoneStatus();
    resetPower();
    resetLayout();
    listFrame = ListFrame{};
    statusStrip = StatusStrip{};
    languageTexts = LanguageTexts{};
    setListScreenHooks({});
    closeDisplay(display);
    lumo::test::offerDisplayBackends(nullptr);
    diagnosticLog.closeLog();
    resetSettings();
    resetPlayerState();
    platform::resetFolders();
    platform::Service<platform::SystemInfo>::install(previousInfo_);
  }

  // Renders `text` as the status strip's operator text (white on black).
  void setOperator(const char16_t* text, int32_t x) {
    ASSERT_EQ(1, renderText(statusTexts.operatorText, display, text,
                            {.fontHeight = screenMetrics().textHeight, .format = kTextSingleLine}));
    phoneStatus.operatorX = x;
  }

  // Opens the headless panel and computes the metrics, as start-up steps 1,
  // 7 and 10 do.
  void openPanel(Panel p) {
    lumo::test::offerDisplayBackends([p](uint8_t path) -> std::unique_ptr<platform::DisplayBackend> {
      if (path != 2) return nullptr;
      return std::make_unique<platform::HeadlessBackend>(
          platform::PanelMode{p.width, p.height, p.orientation}, "");
    });
    computeScreenMetricsPart1(queryDisplayMode());
    uint8_t path = 2;
    ASSERT_EQ(1, openDisplay(display, nullptr, path));
    computeScreenMetricsPart2(settings.fullScreenAlbum, 0);
  }

  // Start-up step 12.
  void loadScreens(Panel p) {
    openPanel(p);
    loadSkin();
    loadLanguage();
    computeLayout();
    connectStatusTexts();
  }

  // The log in the sandbox, opened for this test.
  void openLog() { ASSERT_TRUE(diagnosticLog.openLog(platform::fromNativePath(logPath()))); }
  std::string logPath() const { return sandbox_.root() + "/test.log"; }
  std::string logText() { return readUtf16File(logPath()); }

  void fill(uint16_t colour) {
    for (int32_t i = 0; i < display.memWidth * display.memHeight; ++i) display.backBuffer[i] = colour;
  }
  uint16_t pixel(int32_t x, int32_t y) const {
    return display.backBuffer[static_cast<size_t>(y) * display.memWidth + x];
  }
  std::vector<uint16_t> frame() const {
    return std::vector<uint16_t>(display.backBuffer,
                                 display.backBuffer + display.memWidth * display.memHeight);
  }

  // Writes the back buffer (memory order) to $LUMO_SCREEN_PNG_DIR/name.png.
  void savePng(const std::string& name) const {
    const char* dir = std::getenv("LUMO_SCREEN_PNG_DIR");
    if (dir == nullptr || *dir == 0) return;
    platform::ViewFrame f;
    f.width = display.memWidth;
    f.height = display.memHeight;
    f.pixels.assign(display.backBuffer, display.backBuffer + f.width * f.height);
    std::string error;
    EXPECT_TRUE(platform::writePngSnapshot(std::string(dir) + "/" + name + ".png", f, &error)) << error;
  }

  XdgSandbox sandbox_;
  FixedTime time_;

 private:
  platform::SystemInfo* previousInfo_ = nullptr;
};

inline constexpr uint16_t kWhite565 = 0xFFFF;

}  // namespace lumo::test
