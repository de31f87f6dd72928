// A private window system with a main window "Lumo" that records the
// commands posted to it, and an in-memory registry, for the playback tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/player_state.h"
#include "platform/clock.h"
#include "platform/event_waiter.h"
#include "platform/registry.h"
#include "platform/window_system.h"
#include "playback/player_events.h"
#include "tests/playback/recording.h"

namespace lumo::test {

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPlayerState();
    windowsOverride_.emplace(ws);
    ws.bindToCurrentThread();
    registryOverride_.emplace(reg);
    current_ = this;
    ASSERT_TRUE(ws.registerClass(platform::WNDCLASS{u"Lumo", &PlaybackTest::mainProc, 0}));
    mainWindow = ws.createWindow(u"Lumo", u"Lumo", platform::WS_DISABLED, 0, 0, 480, 640, nullptr);
    playerState.mainWindow = mainWindow;
    playingReportCounter = 1;
    reportTrackStamp = 0;  // no track opened yet: reports carry stamp 0
  }

  void TearDown() override {
    playerState.mainWindow = nullptr;
    registryOverride_.reset();
    windowsOverride_.reset();
    current_ = nullptr;
  }

  // Runs the loop until `done` holds or `timeoutMs` passed.
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      ws.runUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      ws.waiter().wait(10);
    }
  }
  // Runs the loop for a while (to see that nothing more arrives).
  void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
  }

  std::vector<platform::WPARAM> commandIds() const {
    std::vector<platform::WPARAM> ids;
    for (const auto& c : commands) ids.push_back(c.first);
    return ids;
  }
  bool sawCommand(platform::WPARAM id) const {
    for (const auto& c : commands) {
      if (c.first == id) return true;
    }
    return false;
  }

  platform::MonotonicClock clock;
  platform::PollWaiter waiter;
  platform::WindowSystem ws{clock, waiter};
  platform::Registry reg;
  platform::HWND mainWindow = nullptr;
  std::vector<std::pair<platform::WPARAM, platform::LPARAM>> commands;  // WM_COMMAND to "Lumo"
  int closeRequests = 0;  // WM_CLOSE to "Lumo"

 private:
  static platform::LRESULT mainProc(platform::HWND h, platform::UINT m, platform::WPARAM w,
                                    platform::LPARAM l) {
    if (m == platform::WM_COMMAND && current_) {
      current_->commands.emplace_back(w, l);
      return 0;
    }
    if (m == platform::WM_CLOSE && current_) {
      ++current_->closeRequests;
      return 0;
    }
    return platform::DefWindowProc(h, m, w, l);
  }

  std::optional<platform::Service<platform::WindowSystem>::Override> windowsOverride_;
  std::optional<platform::Service<platform::Registry>::Override> registryOverride_;
  static inline PlaybackTest* current_ = nullptr;
};

// A mono 16-bit PCM WAVE file of a 440 Hz tone, `seconds` long at `rate`.
inline std::string waveBytes(double seconds, uint32_t rate = 8000) {
  std::vector<int16_t> samples(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(std::sin(2 * M_PI * 440.0 * i / rate) * 8000);
  }
  return monoWave(samples, rate);
}

}  // namespace lumo::test
