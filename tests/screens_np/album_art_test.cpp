// The album picture: which file of an album folder is taken, in every
// spelling, and what a cover that fails to load shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "library/album_art.h"
#include "library/paths.h"
#include "platform/folders.h"
#include "platform/image_decoder.h"
#include "tests/screens_np/screen_fixture.h"
#include "screens/album_pictures.h"

namespace lumo::test {
namespace {

struct CandidateCase {
  std::vector<std::string> files;  // names in the album folder ("name/" = a folder)
  std::string chosen;              // "" = the fallback
};

TEST_F(ScreenTest, PictureCandidatesInEverySpelling) {
  const CandidateCase cases[] = {
      {{"cover.jpg"}, "cover.jpg"},
      {{"COVER.JPG"}, "COVER.JPG"},
      {{"Folder.jpg"}, "Folder.jpg"},
      {{"folder.jpg", "cover.jpg"}, "cover.jpg"},
      {{"Folder.JPG", "Cover.Jpg"}, "Cover.Jpg"},
      {{"AlbumArt_{A}_Small.jpg", "AlbumArt_{B}_Large.jpg"}, "AlbumArt_{B}_Large.jpg"},
      {{"albumart_{x}_large.JPG"}, "albumart_{x}_large.JPG"},
      {{"ALBUMART__SMALL.JPG"}, "ALBUMART__SMALL.JPG"},
      {{"AlbumArt_Large.jpg"}, ""},  // the '*' and both underscores are needed
      {{"AlbumArt_{B}_Large.jpg", "folder.jpg"}, "folder.jpg"},
      // Several spellings of one candidate: the first by code unit, whatever
      // order the folder lists them in.
      {{"cover.jpg", "Cover.jpg", "COVER.jpg"}, "COVER.jpg"},
      {{"COVER.jpg", "cover.jpg", "Cover.jpg"}, "COVER.jpg"},
      {{"AlbumArt_b_Large.jpg", "AlbumArt_a_Large.jpg"}, "AlbumArt_a_Large.jpg"},
      {{"cover.jpg/", "folder.jpg"}, "folder.jpg"},  // a folder is no picture
      {{"cover.jpeg", "front.jpg", "song.mp3"}, ""},
      {{}, ""},
  };
  int n = 0;
  for (const CandidateCase& c : cases) {
    const std::string album = "case" + std::to_string(n++);
    makeDirs(dir_.file(album));
    for (const std::string& f : c.files) {
      if (f.back() == '/') makeDirs(dir_.file(album + "/" + f.substr(0, f.size() - 1)));
      else file(album + "/" + f, "x");
    }
    const std::u16string folder = path(album);
    const std::u16string want = c.chosen.empty() ? std::u16string(u"\\fallback.bmp")
                                                 : joinPath(folder, platform::u16(c.chosen));
    EXPECT_EQ(want, findAlbumPicture(folder, u"\\fallback.bmp")) << album;
  }
}

TEST_F(ScreenTest, CoverThatFailsToLoadShowsTheDefaultPicture) {
  const std::string good = readFile(LUMO_SOURCE_DIR "/fuzz/corpus/image/baseline.jpg");
  ASSERT_GT(good.size(), 200u);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"good", good, true},
      {"broken", "this is no picture", false},
      {"truncated", good.substr(0, good.size() / 3), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    file(std::string(c.name) + "/cover.jpg", c.bytes);
    file(std::string(c.name) + "/01.mp3", "");
    const std::u16string folder = path(c.name);
    showTrackAlbumPicture(joinPath(folder, u"01.mp3"));
    EXPECT_EQ(c.loads, albumPictures.shown) << c.name;
    EXPECT_EQ(c.loads ? joinPath(folder, u"cover.jpg") : u"", currentAlbum()) << c.name;
    // The screen places and draws the picture that is shown.
    const Surface& art = c.loads ? albumSurfaces.albumArt : skin.defaultAlbumArt;
    ASSERT_GT(art.width, 0) << c.name;
    EXPECT_EQ((playerState.screenWidth - art.width) / 2, layout.albumArtX) << c.name;
    clearBackBuffer(0);
    drawNowPlayingContent(0);
    const int32_t x = layout.albumArtX + art.width / 2;
    const int32_t y = layout.albumArtY + art.height / 2;
    EXPECT_EQ(art.pixels[(art.height / 2) * art.width + art.width / 2], pixel(x, y)) << c.name;
  }
}

// A picture embedded in the playing track is the fallback; "CurrentAlbum"
// then names that file. An album tile without an album tag takes the
// folder's name.
TEST_F(ScreenTest, EmbeddedPictureAndTileNames) {
  file("Plain/01 a.mp3", "");
  writeFile(platform::toNativePath(nowPlayingPicturePath()), readFile(LUMO_SOURCE_DIR "/fuzz/corpus/image/rgb.png"));
  EXPECT_TRUE(showAlbumPicture(path("Plain")));
  EXPECT_EQ(nowPlayingPicturePath(), currentAlbum());

  AlbumFlowEntry entry;
  fillAlbumFlowEntry(path("Plain"), entry);
  EXPECT_EQ(u"Plain", entry.albumName);
  EXPECT_EQ(u"", entry.artistName);
  EXPECT_EQ(screenMetrics().artTextWidth, entry.cover.width);  // the default picture's centre
  EXPECT_EQ(path("Plain"), entry.folderPath);
}

}  // namespace
}  // namespace lumo::test

namespace lumo::test {
namespace {

// Passes every call to the real decoder and keeps the last report.
class RecordingDecoder : public platform::ImageDecoder {
 public:
  explicit RecordingDecoder(platform::ImageDecoder& real) : real_(real) {}
  bool probe(const uint8_t* bytes, size_t size, platform::ImageInfo* info, std::string* error) override {
    return real_.probe(bytes, size, info, error);
  }
  bool decode(const uint8_t* bytes, size_t size, const platform::ImageInfo& info, int32_t width,
              int32_t height, uint8_t* out, platform::DecodeReport* report, std::string* error) override {
    ++decodes;
    const bool ok = real_.decode(bytes, size, info, width, height, out, &last, error);
    if (report) *report = last;
    return ok;
  }
  platform::DecodeReport last;
  int decodes = 0;

 private:
  platform::ImageDecoder& real_;
};

// A 4000 × 4000 cover is decoded at a DCT scale near the picture's box,
// never at its full size.
TEST_F(ScreenTest, VeryLargeCoverDecodesScaledDown) {
  makeDirs(dir_.file("Big"));
  const std::string jpeg = dir_.file("Big/cover.jpg");
  ASSERT_EQ(0, std::system(("convert -size 4000x4000 gradient:red-blue -quality 85 '" + jpeg + "'").c_str()));
  RecordingDecoder recorder(platform::imageDecoder());
  platform::ImageDecoder* previous = platform::Service<platform::ImageDecoder>::install(&recorder);
  const bool shown = showAlbumPicture(path("Big"));
  platform::Service<platform::ImageDecoder>::install(previous);
  ASSERT_TRUE(shown);
  const int32_t box = screenMetrics().albumArtSize;
  EXPECT_EQ(box, albumSurfaces.albumArt.width);
  // The large load ran first, then the small one: the small one's report
  // is the last, and it is at most an eighth of the picture.
  EXPECT_EQ(8, recorder.last.scaleDenom);
  EXPECT_LE(recorder.last.decodedWidth, 500);
}

// A track of the same album finds the same picture file unchanged: the
// pictures shown stay, nothing is decoded again. Another file, a changed
// file or the picture embedded in a track (written anew for each track)
// is decoded.
TEST_F(ScreenTest, SameUnchangedCoverIsNotDecodedAgain) {
  const std::string jpeg = readFile(LUMO_SOURCE_DIR "/fuzz/corpus/image/baseline.jpg");
  const std::string png = readFile(LUMO_SOURCE_DIR "/fuzz/corpus/image/rgb.png");
  file("A/cover.jpg", jpeg);
  file("B/folder.jpg", jpeg);
  file("C/01.mp3", "");
  RecordingDecoder recorder(platform::imageDecoder());
  platform::Service<platform::ImageDecoder>::Override installed(recorder);
  const std::string embedded = platform::toNativePath(nowPlayingPicturePath());
  struct Step {
    const char* what;
    std::function<void()> before;
    const char* folder;
    int decodes;  // the large and the small picture: 2
  };
  const Step steps[] = {
      {"first show", [] {}, "A", 2},
      {"the next track of the album", [] {}, "A", 0},
      {"and the next", [] {}, "A", 0},
      {"another album", [] {}, "B", 2},
      {"back: only the last picture is kept", [] {}, "A", 2},
      {"the cover replaced", [&] { file("A/cover.jpg", png); }, "A", 2},
      {"the replaced cover again", [] {}, "A", 0},
      {"an embedded picture", [&] { writeFile(embedded, png); }, "C", 2},
      {"the next track's embedded picture", [&] { writeFile(embedded, png); }, "C", 2},
      {"the pictures dropped", [] { resetAlbumPictures(); resetAlbumSurfaces(); }, "A", 2},
  };
  for (const Step& step : steps) {
    step.before();
    const int before = recorder.decodes;
    const std::u16string folder = path(step.folder);
    EXPECT_TRUE(showAlbumPicture(folder)) << step.what;
    EXPECT_EQ(step.decodes, recorder.decodes - before) << step.what;
    EXPECT_EQ(std::string(step.folder) == "C" ? nowPlayingPicturePath() : findAlbumPicture(folder, u""),
              currentAlbum())
        << step.what;
    EXPECT_GT(albumSurfaces.albumArt.width, 0) << step.what;
    EXPECT_GT(albumSurfaces.albumArtReflection.height, 0) << step.what;
  }
}

}  // namespace
}  // namespace lumo::test
