// The display, metrics, skin and layout of the screen benchmarks, as
// start-up makes them: a headless panel of the benchmarks' size (480 × 640
// at scale 2 unless LUMO_BENCH_PANEL names another, bench_panel.h) and the
// skin built beside the program.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/screen_links.h"
#include "bench/bench_panel.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "platform/folders.h"
#include "platform/fonts/freetype_font_engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/imaging/codec_image_decoder.h"
#include "platform/service.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/skin.h"
#include "tests/support/display_backends.h"

namespace lumo::bench {


// The skin beside the program in the build tree: <build>/app/gfx, reached
// through a private config folder.
inline void useBuiltSkin() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = 0;
  std::string build(exe);
  build = build.substr(0, build.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  char dir[] = "/tmp/lumo-bench-XXXXXX";
  if (!::mkdtemp(dir)) return;
  const std::string config = std::string(dir) + "/lumo";
  ::mkdir(config.c_str(), 0700);
  if (::symlink((build + "/app/gfx").c_str(), (config + "/gfx").c_str()) != 0) return;
  ::setenv("XDG_CONFIG_HOME", dir, 1);
  ::setenv("XDG_STATE_HOME", dir, 1);
  platform::resetFolders();
}

// Once per process, with the real font engine and picture decoder.
inline void openScreens() {
  static bool open = false;
  if (open) return;
  open = true;
  static const auto fonts = platform::makeFreeTypeFontEngine();
  static const platform::Service<platform::FontEngine>::Override fontsInstalled(*fonts);
  static const auto decoder = platform::makeCodecImageDecoder();
  static const platform::Service<platform::ImageDecoder>::Override decoderInstalled(*decoder);
  useBuiltSkin();
  const BenchPanel& panel = benchPanel();
  test::offerDisplayBackends([panel](uint8_t path) -> std::unique_ptr<platform::DisplayBackend> {
    if (path != 2) return nullptr;
    return std::make_unique<platform::HeadlessBackend>(platform::PanelMode{panel.width, panel.height, 0}, "");
  });
  computeScreenMetricsPart1(DisplayMode{panel.width, panel.height, 0});
  uint8_t path = 2;
  openDisplay(display, nullptr, path);
  uint8_t fullScreenAlbum = settings.fullScreenAlbum;
  computeScreenMetricsPart2(fullScreenAlbum, 0);
  loadSkin();
  loadLanguage();
  computeLayout();
  connectScreens();
}

}  // namespace lumo::bench
