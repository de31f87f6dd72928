// Shared set-up of the display tests: a Display opened on recording back
// ends, with the device model under the test's control.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "graphics/display.h"
#include "graphics/display_output.h"
#include "platform/headless/recording_backend.h"
#include "platform/system_info.h"

namespace lumo::test {

class FixedModel : public platform::SystemInfo {
 public:
  std::u16string model;
  platform::LocalTime localTime() override { return {}; }
  uint64_t freePhysicalMemory() override { return 0; }
  std::u16string oemInfo() override { return model; }
  void osVersion(int* major, int* minor) override { *major = *minor = 0; }
};

// A 16-bit panel report: size and pitches in the view's frame.
inline platform::PanelInfo panelReport(int32_t w, int32_t h, int32_t xPitch, int32_t yPitch,
                                       uint8_t orientation = 0) {
  platform::PanelInfo p;
  p.width = w;
  p.height = h;
  p.xPitch = xPitch;
  p.yPitch = yPitch;
  p.bitsPerPixel = 16;
  p.formatFlags = platform::kFormat565;
  p.orientation = orientation;
  return p;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    infoOverride_.emplace(model_);
    backendsOverride_.emplace(backends_);
  }
  void TearDown() override {
    closeDisplay(d_);
    backendsOverride_.reset();
    infoOverride_.reset();
  }

  // The back ends the next openDisplay() finds on each path (null: none).
  platform::RecordingBackend* offerWindow(platform::PanelInfo report) {
    window_ = std::make_unique<platform::RecordingBackend>(report, 2);
    return window_.get();
  }
  platform::RecordingBackend* offerRaw(platform::PanelInfo report) {
    raw_ = std::make_unique<platform::RecordingBackend>(report, 1);
    return raw_.get();
  }
  // Replaces the offered back ends with `make` for the rest of the test.
  void offerFactory(platform::DisplayBackendFactory::Make make) {
    backendsOverride_.reset();
    custom_ = std::make_unique<platform::DisplayBackendFactory>(std::move(make));
    backendsOverride_.emplace(*custom_);
  }

  // Opens a single window-path panel; returns its back end.
  platform::RecordingBackend* openPanel(platform::PanelInfo report) {
    platform::RecordingBackend* b = offerWindow(report);
    uint8_t path = 2;
    EXPECT_EQ(1, openDisplay(d_, nullptr, path));
    return b;
  }

  Display d_;
  FixedModel model_;
  platform::RecordingBackend* rawSeen_ = nullptr;
  platform::RecordingBackend* windowSeen_ = nullptr;

 private:
  // The back ends offered on each path, handed out once.
  platform::DisplayBackendFactory backends_{
      [this](uint8_t path) -> std::unique_ptr<platform::DisplayBackend> {
        auto& slot = path == 1 ? raw_ : window_;
        if (!slot) return nullptr;
        auto* b = slot.release();
        (path == 1 ? rawSeen_ : windowSeen_) = b;
        return std::unique_ptr<platform::DisplayBackend>(b);
      }};
  std::unique_ptr<platform::DisplayBackendFactory> custom_;
  std::optional<platform::Service<platform::SystemInfo>::Override> infoOverride_;
  std::optional<platform::Service<platform::DisplayBackends>::Override> backendsOverride_;
  std::unique_ptr<platform::RecordingBackend> raw_;
  std::unique_ptr<platform::RecordingBackend> window_;
};

}  // namespace lumo::test
