// An idle window on a real X server (Xvfb) lets its UI thread sleep: the
// message loop waits on the X connection rather than pumping SDL's events
// every 8 ms, which woke the thread 125 times a second however still the
// screen was. Counted as the UI thread's voluntary context switches.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"

namespace lumo::test {
namespace {

// The old pump's wake-ups a second; an idle window must stay under a tenth.
constexpr double kOldPumpPerSecond = 125;
constexpr double kAtRestShare = 0.1;

// voluntary_ctxt_switches of the process's main thread (the UI thread), or -1.
long uiThreadSwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "voluntary_ctxt_switches:") return (status >> value) ? value : -1;
  }
  return -1;
}

long switchesOver(pid_t pid, int ms) {
  const long before = uiThreadSwitches(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const long after = uiThreadSwitches(pid);
  return before < 0 || after < 0 ? -1 : after - before;
}

TEST(WindowAtRest, AnIdleWindowWakesTheUiThreadSeldom) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  XdgSandbox xdg;
  TempDir music;
  makeDirs(music.file("Album"));
  const XServer server("1280x800x24");
  const bool up = server.up();
  if (up) {
    ScopedEnv display("DISPLAY", server.name().c_str());
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    // The X11 client libraries that SDL loads keep blocks the leak checker
    // cannot tell apart by name once they are unloaded.
    ScopedEnv leaks("ASAN_OPTIONS", "detect_leaks=0");
    ChildProcess lumo({music.path(), "--display=window", "--audio-output=null"});
    EXPECT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }, 20000));
    // The start's fades and the version line's drift run first (some 15 s);
    // then the screen is still.
    const long atRestLimit = static_cast<long>(kOldPumpPerSecond * kAtRestShare);
    bool rests = false;
    for (int second = 0; second < 40 && !rests; ++second) {
      const long n = switchesOver(lumo.pid(), 1000);
      rests = n >= 0 && n < atRestLimit;
    }
    EXPECT_TRUE(rests) << "the UI thread never came to rest";
    const int windowMs = 4000;
    const long n = switchesOver(lumo.pid(), windowMs);
    EXPECT_GE(n, 0);
    EXPECT_LT(static_cast<double>(n), kOldPumpPerSecond * kAtRestShare * windowMs / 1000)
        << n << " wake-ups in " << windowMs << " ms";
    lumo.signal(SIGTERM);
    EXPECT_EQ(lumo.wait(20000), 0);
  }
  ASSERT_TRUE(up) << "Xvfb did not start";
}

}  // namespace
}  // namespace lumo::test
