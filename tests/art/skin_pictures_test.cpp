// Checks of the skin pictures the build renders into app/gfx: their
// sizes, frames, alpha channels and the pixels the screens rely on. The
// pictures are read through ImageMagick (a build dependency of the skin),
// one query per value.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string kSkinDir = std::string(LUMO_BUILD_DIR) + "/app/gfx/";

// Runs ImageMagick's convert on a skin file (with optional operations, such
// as a crop, before the query) and returns what it printed.
std::string query(const std::string& file, const std::string& format, const std::string& operations = "") {
  std::string command =
      "convert '" + kSkinDir + file + "' " + operations + " -format '" + format + "' info: 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

int number(const std::string& file, const std::string& fx) {
  return std::stoi(query(file, "%[fx:" + fx + "]"));
}

// 8-bit alpha of one pixel; the player keeps alpha >> 3, so below 8 is clear.
int alphaAt(const std::string& file, int x, int y) {
  return number(file, "round(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.a)");
}

struct Picture {
  const char* file;
  const char* doubled;  // the scale-2 file, or nullptr
  int width;
  int height;
  bool alpha;
  std::vector<int> frameX;  // left column of each frame (scale 1)
};

const std::vector<Picture> kPictures = {
    {"sttopbar.png", "stvtopbar.png", 8, 43, false, {}},
    {"pplay.png", "pvplay.png", 40, 32, true, {0}},
    {"ppause.png", "pvpause.png", 40, 32, true, {0}},
    {"pforward.png", "pvforward.png", 40, 32, true, {0}},
    {"pbackward.png", "pvbackward.png", 40, 32, true, {0}},
    {"ppressed.png", "pvpressed.png", 40, 32, true, {0}},
    {"prepeat.png", "pvrepeat.png", 96, 32, true, {0, 32, 64}},
    {"pshuffle.png", "pvshuffle.png", 64, 32, true, {0, 32}},
    {"pbarbutton.png", "pvbarbutton.png", 11, 11, true, {0}},
    {"psbarbutton.png", "pvsbarbutton.png", 11, 11, true, {0}},
    {"pubuttons.png", nullptr, 70, 33, true, {0, 37}},
    {"pmusic.png", nullptr, 480, 480, false, {}},
    {"pplays.png", nullptr, 16, 16, true, {0}},
    {"ppauses.png", nullptr, 16, 16, true, {0}},
    {"pbaron.png", nullptr, 160, 3, true, {}},
    {"pbaroff.png", nullptr, 160, 3, true, {}},
    {"pbarson.png", nullptr, 100, 3, true, {}},
    {"pbarsoff.png", nullptr, 100, 3, true, {}},
    {"pabg.png", nullptr, 8, 8, false, {}},
    {"pbg.png", nullptr, 8, 8, false, {}},
    {"stbutton.png", nullptr, 198, 28, true, {0, 66, 132}},
    {"subbutton.png", nullptr, 10, 14, true, {0}},
    {"system.png", nullptr, 188, 16, true, {0, 23, 45, 67, 88, 110, 152, 170}},
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.file; }

class SkinPicture : public ::testing::TestWithParam<Picture> {};

TEST_P(SkinPicture, HasItsSizeAndChannels) {
  const Picture& p = GetParam();
  const std::string expected = std::to_string(p.width) + "x" + std::to_string(p.height) +
                               (p.alpha ? " srgba" : " srgb");
  EXPECT_EQ(query(p.file, "%wx%h %[channels]"), expected) << p.file;
  if (p.doubled != nullptr) {
    const std::string doubled = std::to_string(2 * p.width) + "x" + std::to_string(2 * p.height) +
                                (p.alpha ? " srgba" : " srgb");
    EXPECT_EQ(query(p.doubled, "%wx%h %[channels]"), doubled) << p.doubled;
  }
}

// A frame drawn keyed takes its key from its top-left pixel; with a clear
// top-left pixel a keyed draw and an alpha draw agree.
TEST_P(SkinPicture, EveryFrameStartsWithAClearPixel) {
  const Picture& p = GetParam();
  for (int x : p.frameX) {
    EXPECT_LT(alphaAt(p.file, x, 0), 8) << p.file << " frame at " << x;
    if (p.doubled != nullptr) {
      EXPECT_LT(alphaAt(p.doubled, 2 * x, 0), 8) << p.doubled;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Gfx, SkinPicture, ::testing::ValuesIn(kPictures),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// The list backgrounds are stretched and a pressed album row shows the
// highlight through every pixel equal to the top-left one: both must be flat.
TEST(SkinPictures, ListBackgroundsAreFlat) {
  for (const char* file : {"pabg.png", "pbg.png"}) {
    EXPECT_EQ(number(file, "round(1000*standard_deviation)"), 0) << file;
  }
  // White row text must read on the album list, dark text on the browser.
  EXPECT_LT(number("pabg.png", "round(255*mean)"), 64);
  EXPECT_GT(number("pbg.png", "round(255*mean)"), 200);
}

// The status strip draws pieces of system.png by fixed columns: each icon
// has ink inside its columns, and the columns between them stay clear so
// that no piece picks up its neighbour's edge.
TEST(SkinPictures, StatusSpriteColumns) {
  struct Piece {
    int x;
    int width;
  };
  const Piece icons[] = {{0, 22}, {23, 20}, {45, 20}, {67, 20}, {88, 15}, {110, 22}, {152, 17}, {170, 18}};
  for (const Piece& icon : icons) {
    const std::string crop =
        "-crop " + std::to_string(icon.width) + "x16+" + std::to_string(icon.x) + "+0 -alpha extract";
    const std::string out = query("system.png", "%[fx:round(255*maxima)]", crop);
    EXPECT_GT(std::stoi(out), 200) << "icon at " << icon.x;
  }
  for (int x : {22, 43, 44, 65, 66, 87, 103, 109, 132, 140, 151, 169, 187}) {
    for (int y : {0, 4, 8, 12, 15}) {
      EXPECT_LT(alphaAt("system.png", x, y), 8) << x << "," << y;
    }
  }
  // The battery fill goes into columns 3-16 of rows 5-10: that area is clear.
  for (int x : {3, 9, 16}) {
    for (int y : {5, 7, 10}) {
      EXPECT_LT(alphaAt("system.png", x, y), 8) << x << "," << y;
    }
  }
}

// A button's corner stays clear, so that the bottom band shows around it.
TEST(SkinPictures, ButtonsAreRoundOnTheBand) {
  for (const char* file : {"pplay.png", "ppause.png", "pvplay.png", "pvpause.png"}) {
    const int w = number(file, "w");
    const int h = number(file, "h");
    EXPECT_LT(alphaAt(file, 0, h - 1), 8) << file;
    EXPECT_LT(alphaAt(file, w - 1, 0), 8) << file;
    EXPECT_GT(alphaAt(file, w / 2, h / 2), 247) << file;
  }
}

}  // namespace
