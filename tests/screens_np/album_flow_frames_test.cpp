// The exact frames of the album-art flow's steps: every frame presented
// while the row moves both ways, in the fast and the paced form, and the
// standing flow after them, pinned by one hash per panel size and drawing
// orientation. Covers of their own (and one album without, which shows the
// default picture) so that a slot drawn in another's place shows. The
// hashes were recorded with every tile warped and drawn the plain way.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/album_flow.h"
#include "screens/screen_redraw.h"
#include "tests/screens_np/screen_fixture.h"

namespace lumo::test {
namespace {

uint64_t fnv1a(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// A panel that folds every presented frame into one hash.
class HashingPanel : public platform::HeadlessBackend {
 public:
  HashingPanel(platform::PanelMode mode, uint64_t* hash, int* frames)
      : HeadlessBackend(mode, ""), hash_(hash), frames_(frames) {}
  void present(const uint16_t* frame, int32_t memWidth, int32_t memHeight, int32_t rowBytes) override {
    HeadlessBackend::present(frame, memWidth, memHeight, rowBytes);
    const auto* row = reinterpret_cast<const uint8_t*>(frame);
    for (int32_t y = 0; y < memHeight; ++y, row += rowBytes) *hash_ = fnv1a(*hash_, row, static_cast<size_t>(memWidth) * 2);
    ++*frames_;
  }

 private:
  uint64_t* hash_;
  int* frames_;
};

// A 24-bit BMP of w × h noise from `seed` (rows bottom up, each padded to
// four bytes).
std::string noiseBmp(int32_t w, int32_t h, uint32_t seed) {
  const int32_t rowBytes = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + static_cast<uint32_t>(rowBytes * h);
  std::string b(size, '\0');
  const auto put32 = [&b](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;   // planes
  b[28] = 24;  // bits per pixel
  uint32_t x = seed * 2654435761u + 1;
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w * 3; ++c) {
      x = x * 1664525u + 1013904223u;
      b[54 + r * rowBytes + c] = static_cast<char>(x >> 24);
    }
  }
  return b;
}

class AlbumFlowFramesTest : public ScreenTest {
 protected:
  void TearDown() override {
    resetAlbumFlow();
    playerState.drawOrientation = 0;
    ScreenTest::TearDown();
  }

  std::unique_ptr<platform::HeadlessBackend> makePanel(platform::PanelMode mode) override {
    return std::make_unique<HashingPanel>(mode, &hash_, &frames_);
  }

  // Seven albums; the fourth has no picture.
  void library() {
    for (int i = 0; i < 7; ++i) {
      const std::string name = "A" + std::to_string(i);
      file(name + "/01 t.mp3");
      if (i != 3) file(name + "/cover.jpg", noiseBmp(40 + 7 * i, 36 + 5 * i, static_cast<uint32_t>(i)));
      albumCatalogue.albumFlowFolders.append(path(name));
    }
  }

  // The hash of every frame presented by a walk along the row, and their
  // number, for the flow opened in `orientation`.
  std::pair<uint64_t, int> walk(uint8_t orientation) {
    resetAlbumFlow();
    enterAlbumFlow(orientation);
    flowPreloadTick();
    flowPreloadTick();
    hash_ = 14695981039346656037ull;
    frames_ = 0;
    flowStepNext(1);
    flowStepNext(0);
    flowStepNext(1);
    flowStepNext(1);
    flowStepPrevious(1);
    flowStepPrevious(0);
    flowStepPrevious(1);
    redrawScreen();
    return {hash_, frames_};
  }

  uint64_t hash_ = 0;
  int frames_ = 0;
};

TEST_F(AlbumFlowFramesTest, StepFramesKeepTheirPixels) {
  struct Case {
    int32_t w, h;
    uint8_t orientation;
    uint64_t hash;
  };
  const Case cases[] = {
      {240, 320, 1, 0xb1a29e0969283261ull}, {240, 320, 4, 0xc3767c5d259fd169ull},
      {240, 320, 0, 0x36bdb42ffbcd6631ull}, {480, 640, 1, 0xe6d1be6a93b8ef8cull},
      {480, 640, 4, 0x361775d279d5c5f4ull},
  };
  for (const Case& c : cases) {
    openScreen(c.w, c.h);
    library();
    const auto [hash, frames] = walk(c.orientation);
    // Five fast steps of three frames, two paced ones of six, and the
    // standing flow.
    EXPECT_EQ(frames, 5 * 3 + 2 * 6 + 1) << c.w << "x" << c.h << " orientation " << int(c.orientation);
    EXPECT_EQ(hash, c.hash) << c.w << "x" << c.h << " orientation " << int(c.orientation) << std::hex
                            << " got 0x" << hash;
  }
}

}  // namespace
}  // namespace lumo::test
