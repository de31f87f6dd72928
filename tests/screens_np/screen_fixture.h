// Shared set-up of the screen tests: private XDG folders with the built
// skin, an in-memory registry, and the one Display opened on a headless
// panel of the size the test asks for, with the metrics, skin and layout
// loaded as start-up loads them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screen_links.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/image_loader.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/media_file_reader.h"
#include "library/lists.h"
#include "platform/folders.h"
#include "platform/headless/headless_backend.h"
#include "platform/registry.h"
#include "platform/text_codec.h"
#include "screens/album_pictures.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/skin.h"
#include "tests/support/temp_dir.h"
#include "tests/support/display_backends.h"

namespace lumo::test {

// Fixture base whose state lives mostly in globals (display, playerState, settings, the skin), so
// tests of one process share it and TearDown has to undo what openScreen set up. A subclass can
// override makePanel to keep its own pointer to the panel.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { openScreen(480, 640); }
  void TearDown() override {
    setCatalogueHooks(nullptr);
    closeDisplay(display);
    lumo::test::offerDisplayBackends(nullptr);
    freeSkin();
    resetAlbumCatalogue();
    resetLists();
    resetListRows();
    resetAlbumPictures();
    resetAlbumSurfaces();
    resetNowPlaying();
    platform::Service<platform::Registry>::install(oldRegistry_);
    platform::resetFolders();
  }

  // Runs from SetUp and may be called again within a test for another size, so it first closes the
  // open display. The ASSERTs return from this function only: after a failed open the caller
  // carries on without skin or layout.
  void openScreen(int32_t w, int32_t h) {
    closeDisplay(display);
    makeDirs(xdg_.config());
    ::unlink((xdg_.config() + "/gfx").c_str());
    // symlink fails if the name already exists, so the link left by an earlier call is removed
    // just before.
    ASSERT_EQ(0, ::symlink(LUMO_BUILD_DIR "/app/gfx", (xdg_.config() + "/gfx").c_str()));
    makeDirs(xdg_.state());
    platform::resetFolders();
    if (!oldRegistry_) oldRegistry_ = platform::Service<platform::Registry>::install(&registry_);
    resetPlayerState();
    resetSettings();
    resetAlbumCatalogue();
    lumo::test::offerDisplayBackends([this, w, h](uint8_t path) -> std::unique_ptr<platform::DisplayBackend> {
      if (path != 2) return nullptr;
      auto b = makePanel(platform::PanelMode{w, h, 0});
      // Ownership leaves through the returned pointer; panel_ only borrows the panel and is good
      // only while the receiver keeps it.
      panel_ = b.get();
      return b;
    });
    computeScreenMetricsPart1(DisplayMode{w, h, 0});
    uint8_t path = 2;
    ASSERT_EQ(1, openDisplay(display, nullptr, path));
    uint8_t fullScreenAlbum = settings.fullScreenAlbum;
    computeScreenMetricsPart2(fullScreenAlbum, 0);
    loadSkin();
    loadLanguage();
    computeLayout();
    connectScreens();
    resetLists();
    resetListRows();
    resetNowPlaying();
  }

  // The panel the display opens; a test may watch what is presented.
  virtual std::unique_ptr<platform::HeadlessBackend> makePanel(platform::PanelMode mode) {
    return std::make_unique<platform::HeadlessBackend>(mode, "");
  }

  std::u16string path(const std::string& rel) const { return platform::fromNativePath(dir_.file(rel)); }
  void file(const std::string& rel, const std::string& data = "") {
    // The parent folders come from cutting at the last slash: "lib/Album 0/01 Track.mp3" first
    // creates "lib/Album 0" in the temporary folder.
    const std::string full = dir_.file(rel);
    makeDirs(full.substr(0, full.rfind('/')));
    writeFile(full, data);
  }

  // The back buffer as it is now.
  std::vector<uint16_t> frame() const {
    return std::vector<uint16_t>(display.backBuffer,
                                 display.backBuffer + display.memWidth * display.memHeight);
  }
  // Rows lie back to back, memWidth pixels each: in a buffer 480 wide, (10, 2) is element 970.
  // Both coordinates must lie inside the frame.
  uint16_t pixel(int32_t x, int32_t y) const { return display.backBuffer[y * display.memWidth + x]; }

  // The string value "CurrentAlbum", or "<none>".
  std::u16string currentAlbum() {
    platform::HKEY k;
    if (registry_.openKey(platform::HKEY_CURRENT_USER, kProgramKey, &k) != platform::ERROR_SUCCESS) {
      return u"<none>";
    }
    std::vector<char16_t> buf(300);
    // The size is passed in bytes: 300 UTF-16 units make 600.
    platform::DWORD size = static_cast<platform::DWORD>(buf.size() * 2);
    const auto r = registry_.queryValue(k, u"CurrentAlbum", nullptr, buf.data(), &size);
    // Closed before the result is checked, so the key is released on both return paths.
    registry_.closeKey(k);
    if (r != platform::ERROR_SUCCESS) return u"<none>";
    return std::u16string(buf.data());
  }

  XdgSandbox xdg_;
  TempDir dir_;
  platform::Registry registry_;
  // TearDown reinstalls this one while registry_ still exists, so the service is not left pointing
  // at a destroyed member.
  platform::Registry* oldRegistry_ = nullptr;
  platform::HeadlessBackend* panel_ = nullptr;
};

}  // namespace lumo::test
