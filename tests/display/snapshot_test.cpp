// The headless panel: the frame tests read back, the PNG snapshot it
// writes at close, and the real program writing one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless_backend.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_file.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

TEST(Rgb565ToRgb8, RepeatsTheTopBits) {
  struct Case {
    uint16_t p;
    uint8_t r, g, b;
  };
  const Case cases[] = {{0x0000, 0, 0, 0},         {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
                        {0x07E0, 0, 255, 0},       {0x001F, 0, 0, 255},     {0x8410, 132, 130, 132},
                        {0x0821, 8, 4, 8}};
  for (const Case& c : cases) {
    uint8_t rgb[3];
    rgb565ToRgb8(c.p, rgb);
    EXPECT_EQ(c.r, rgb[0]) << std::hex << c.p;
    EXPECT_EQ(c.g, rgb[1]) << std::hex << c.p;
    EXPECT_EQ(c.b, rgb[2]) << std::hex << c.p;
  }
}

// The snapshot is the view: for a panel turned by a quarter the picture is
// turned back, as the user sees it.
TEST_F(DisplayTest, HeadlessSnapshotMatchesTheBackBuffer) {
  for (uint8_t orientation : {0, 1, 4}) {
    TempDir dir;
    const std::string file = dir.file("frame.png");
    HeadlessBackend* headless = nullptr;
    offerFactory([&](uint8_t path) -> std::unique_ptr<DisplayBackend> {
      if (path != 2) return nullptr;
      auto b = std::make_unique<HeadlessBackend>(PanelMode{3, 2, orientation}, file);
      headless = b.get();
      return b;
    });
    uint8_t path = 2;
    ASSERT_EQ(1, openDisplay(d_, nullptr, path));
    const int32_t W = d_.memWidth, H = d_.memHeight;
    for (int32_t i = 0; i < W * H; ++i) d_.backBuffer[i] = static_cast<uint16_t>(0x0841 * (i + 1));
    ASSERT_EQ(1, presentFrame(d_));
    const ViewFrame view = headless->currentFrame();
    EXPECT_EQ(3, view.width);
    EXPECT_EQ(2, view.height);
    closeDisplay(d_);

    Rgb8Image png;
    ASSERT_TRUE(readPng(file, &png)) << int(orientation);
    ASSERT_EQ(3u, png.width);
    ASSERT_EQ(2u, png.height);
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        // Memory pixel of view (x, y), as the drawing frames define it.
        int32_t px = x, py = y;
        if (orientation == 1) px = y, py = H - 1 - x;
        if (orientation == 4) px = W - 1 - y, py = x;
        uint8_t want[3];
        rgb565ToRgb8(static_cast<uint16_t>(0x0841 * (py * W + px + 1)), want);
        const uint8_t* got = &png.rgb[(y * 3 + x) * 3];
        EXPECT_EQ(0, std::memcmp(want, got, 3)) << int(orientation) << " at " << x << "," << y;
      }
    }
  }
}

TEST(HeadlessBackend, UnwritableSnapshotIsReportedNotFatal) {
  HeadlessBackend b(PanelMode{2, 2, 0}, "/nonexistent-folder/x.png");
  PanelInfo info;
  DisplayError error;
  ASSERT_TRUE(b.open(nullptr, &info, &error));
  b.close();  // reports the fault and returns
  EXPECT_FALSE(exists("/nonexistent-folder/x.png"));
}

// The snapshot of the shutdown is the frame shown before the hold, not
// what the shutdown presented after it (its fade-out); writeSnapshot()
// writes at once, without waiting for the close.
TEST(HeadlessBackend, HeldFrameIsTheSnapshotAndAWriteNeedsNoClose) {
  TempDir dir;
  const std::string file = dir.file("held.png");
  HeadlessBackend b(PanelMode{2, 1, 0}, file);
  PanelInfo info;
  DisplayError error;
  ASSERT_TRUE(b.open(nullptr, &info, &error));
  const uint16_t shown[2] = {0xF800, 0x001F};
  const uint16_t faded[2] = {0x0800, 0x0001};
  b.present(shown, 2, 1, 4);

  std::string why;
  const std::string now = dir.file("now.png");
  ASSERT_TRUE(b.writeSnapshot(now, &why)) << why;
  Rgb8Image png;
  ASSERT_TRUE(readPng(now, &png));
  EXPECT_EQ(255, png.rgb[0]);

  b.holdSnapshot();
  b.present(faded, 2, 1, 4);
  b.close();
  ASSERT_TRUE(readPng(file, &png));
  ASSERT_EQ(2u, png.width);
  EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 0, 0, 255}), png.rgb);
}

// A snapshot creates a file or replaces a regular one, and nothing else:
// a link, a FIFO, a folder or a device node at its path stays as it was,
// and no temporary file is left beside it.
TEST(PngSnapshot, WritesOnlyANewOrARegularFile) {
  struct Case {
    const char* what;
    bool (*make)(const std::string& path, const std::string& beside);  // false: cannot here
    bool written;
    const char* says;
  };
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) { return true; }, true, ""},
      {"a regular file", [](const std::string& p, const std::string&) { writeFile(p, "old"); return true; },
       true, ""},
      {"a link to a file",
       [](const std::string& p, const std::string& beside) {
         writeFile(beside, "target");
         return ::symlink(beside.c_str(), p.c_str()) == 0;
       },
       false, "it is a symbolic link, not a regular file"},
      {"a FIFO", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; },
       false, "it is a FIFO, not a regular file"},
      {"a folder", [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700) == 0; },
       false, "it is a folder, not a regular file"},
      // A node of the test's own, the same device as /dev/null; only root
      // may make one.
      {"a device node",
       [](const std::string& p, const std::string&) {
         return ::geteuid() == 0 && ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       false, "it is a character device, not a regular file"},
  };
  ViewFrame frame;
  frame.width = 2;
  frame.height = 1;
  frame.pixels = {0xF800, 0x001F};
  bool skippedDevice = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("shot.png");
    if (!c.make(path, dir.file("target"))) {
      skippedDevice = true;
      continue;
    }
    struct stat before;
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    std::string error;
    EXPECT_EQ(c.written, writePngSnapshot(path, frame, &error)) << error;
    EXPECT_EQ(c.says, error);
    Rgb8Image png;
    if (c.written) {
      ASSERT_TRUE(readPng(path, &png));
      EXPECT_EQ(2u, png.width);
    } else {
      struct stat after;
      ASSERT_EQ(0, ::lstat(path.c_str(), &after));
      EXPECT_EQ(before.st_ino, after.st_ino);
      EXPECT_EQ(before.st_mode, after.st_mode);
      EXPECT_EQ(before.st_rdev, after.st_rdev);
      if (exists(dir.file("target"))) {
        EXPECT_EQ("target", readFile(dir.file("target")));
      }
    }
    // Only what stood there (and the link's target) is left in the folder.
    int entries = 0;
    if (DIR* d = ::opendir(dir.path().c_str())) {
      while (const dirent* e = ::readdir(d)) entries += e->d_name[0] != '.';
      ::closedir(d);
    }
    EXPECT_EQ((existed || c.written ? 1 : 0) + (exists(dir.file("target")) ? 1 : 0), entries);
  }
  if (skippedDevice) GTEST_SKIP() << "the device node case needs root (mknod)";
}

uint32_t bigEndian32(const std::string& s, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) | static_cast<uint8_t>(s[at + 3]);
}

TEST(LumoBinary, HeadlessRunWritesTheSnapshotOnTermination) {
  struct Case {
    std::vector<std::string> extra;
    uint32_t width, height;
  };
  const Case cases[] = {{{}, 480, 640}, {{"--panel=240x320", "--orientation=1"}, 240, 320}};
  for (const Case& c : cases) {
    XdgSandbox sandbox;
    const std::string png = sandbox.root() + "/f.png";
    std::vector<std::string> args = {"--display=headless", "--snapshot=" + png,
                                     "--audio-output=null"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ChildProcess child(args);
    ASSERT_TRUE(eventually([&] {
      const std::string log = readUtf16File(sandbox.logFile());
      return log.find("sysWidth=") != std::string::npos;
    })) << "start-up did not open the display";
    child.signal(SIGTERM);
    EXPECT_EQ(0, child.wait(10000));
    const std::string bytes = readFile(png);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(0, bytes.compare(1, 3, "PNG"));
    EXPECT_EQ(c.width, bigEndian32(bytes, 16));
    EXPECT_EQ(c.height, bigEndian32(bytes, 20));
    const std::string log = readUtf16File(sandbox.logFile());
    EXPECT_NE(std::string::npos, log.find("WM5.2 sysWidth=")) << log;
  }
}

// The real program showing `screen` (a --start-screen name) of `library`
// on a headless panel; snapshot() ends it and reads the last frame it
// showed.
class ScreenRun {
 public:
  ScreenRun(const std::string& library, const std::string& panel, const std::string& orientation,
            const std::string& screen = "music-list")
      : png_(sandbox_.root() + "/f.png"),
        child_({library, "--display=headless", "--audio-output=null", "--panel=" + panel,
                "--orientation=" + orientation, "--start-screen=" + screen, "--snapshot=" + png_}) {}

  Rgb8Image snapshot() {
    EXPECT_TRUE(eventually([&] { return readUtf16File(sandbox_.logFile()).find("sysWidth=") != std::string::npos; }));
    ::usleep(1200 * 1000);  // the first show and its fade-in
    child_.signal(SIGTERM);
    EXPECT_EQ(0, child_.wait(10000));
    Rgb8Image image;
    EXPECT_TRUE(readPng(png_, &image));
    return image;
  }

 private:
  XdgSandbox sandbox_;
  std::string png_;
  ChildProcess child_;
};

// Whether `turned` is `upright` turned as a panel in `orientation` shows it:
// view (x, y) is the upright frame's (y, H − 1 − x) for 1, (W − 1 − y, x)
// for 4 and (x, y) for 2.
bool showsTurned(const Rgb8Image& turned, const Rgb8Image& upright, int orientation) {
  const bool quarter = orientation == 1 || orientation == 4;
  const uint32_t W = upright.width, H = upright.height;
  if (turned.width != (quarter ? H : W) || turned.height != (quarter ? W : H)) return false;
  for (uint32_t y = 0; y < turned.height; ++y) {
    for (uint32_t x = 0; x < turned.width; ++x) {
      uint32_t ux = x, uy = y;
      if (orientation == 1) ux = y, uy = H - 1 - x;
      if (orientation == 4) ux = W - 1 - y, uy = x;
      if (std::memcmp(&turned.rgb[(y * turned.width + x) * 3], &upright.rgb[(uy * W + ux) * 3], 3) != 0) {
        return false;
      }
    }
  }
  return true;
}

// A turned panel shows the whole interface as a panel of its memory's shape
// shows it upright, turned with the panel; a half turn is drawn like none.
TEST(LumoBinary, TurnedPanelShowsTheWholeUprightFrameTurned) {
  struct Case {
    const char* view;
    const char* orientation;
    const char* upright;  // the panel's memory, upright
  } cases[] = {
      {"240x320", "1", "320x240"}, {"240x320", "4", "320x240"}, {"320x240", "1", "240x320"},
      {"320x240", "4", "240x320"}, {"240x320", "2", "240x320"}, {"640x480", "1", "480x640"},
  };
  TempDir library;
  const std::string make = std::string(LUMO_SOURCE_DIR "/scripts/make-demo-library '") + library.path() +
                           "' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(make.c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " o=" + c.orientation);
    // Both run at once; the clock may turn over between them: one more pair then.
    bool same = false;
    for (int attempt = 0; attempt < 2 && !same; ++attempt) {
      ScreenRun upright(library.path(), c.upright, "0");
      ScreenRun turned(library.path(), c.view, c.orientation);
      const Rgb8Image turnedImage = turned.snapshot();
      same = showsTurned(turnedImage, upright.snapshot(), std::atoi(c.orientation));
    }
    EXPECT_TRUE(same);
  }
}

// How many colours rows [top, bottom) of the image hold, counted up to 8.
int coloursIn(const Rgb8Image& image, uint32_t top, uint32_t bottom) {
  std::vector<uint32_t> seen;
  for (uint32_t y = top; y < bottom && seen.size() < 8; ++y) {
    for (uint32_t x = 0; x < image.width && seen.size() < 8; ++x) {
      const uint8_t* p = &image.rgb[(y * image.width + x) * 3];
      const uint32_t c = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  }
  return static_cast<int>(seen.size());
}

// The longest run of rows that are black from edge to edge.
uint32_t longestBlackBand(const Rgb8Image& image) {
  uint32_t longest = 0, run = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.rgb[y * image.width * 3];
    const bool black = std::all_of(row, row + image.width * 3, [](uint8_t v) { return v == 0; });
    run = black ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Every screen is drawn whole on a tall panel (logical 240x400 at scale 2):
// the status strip's texts and icons at the top, the soft keys or the
// playing controls at the bottom, and no wide black band on now playing.
TEST(LumoBinary, EveryScreenOfATallPanelIsWhole) {
  TempDir library;
  const std::string make = std::string(LUMO_SOURCE_DIR "/scripts/make-demo-library '") + library.path() +
                           "' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(make.c_str()));
  for (const char* screen : {"music-list", "folder-browser", "now-playing", "now-playing-panel", "album-list", "quit"}) {
    SCOPED_TRACE(screen);
    const Rgb8Image image = ScreenRun(library.path(), "480x800", "0", screen).snapshot();
    ASSERT_EQ(480u, image.width);
    ASSERT_EQ(800u, image.height);
    EXPECT_GE(coloursIn(image, 0, 40), 3) << "no status strip";
    EXPECT_GE(coloursIn(image, 800 - 88, 800), 3) << "no bottom band";
    // The album picture fills now playing; the album list of a short album
    // leaves black below its rows, as it should.
    if (std::string(screen).rfind("now-playing", 0) == 0) {
      EXPECT_LE(longestBlackBand(image), 800u * 15 / 100);
    }
  }
}

// SIGUSR1 writes the snapshot while the program goes on running; a snapshot
// that cannot be written at the end is a failure with its reason.
TEST(LumoBinary, SignalWritesASnapshotAtOnceAndAFailedOneFailsTheRun) {
  {
    XdgSandbox sandbox;
    const std::string png = sandbox.root() + "/now.png";
    ChildProcess child({"--display=headless", "--snapshot=" + png, "--audio-output=null"});
    ASSERT_TRUE(eventually([&] {
      return readUtf16File(sandbox.logFile()).find("sysWidth=") != std::string::npos;
    }));
    ASSERT_FALSE(exists(png));
    child.signal(SIGUSR1);
    ASSERT_TRUE(eventually([&] { return readFile(png).size() > 24; })) << "no snapshot on SIGUSR1";
    EXPECT_TRUE(child.running());
    child.signal(SIGTERM);
    EXPECT_EQ(0, child.wait(10000));
  }
  // The path is usable at start (one that is not is refused before the
  // run) and changes while the program runs: its folder goes, or a FIFO
  // takes the place of the file. Neither SIGUSR1 nor the end writes then,
  // and the FIFO stays a FIFO.
  struct Case {
    const char* what;
    void (*change)(const std::string& folder, const std::string& file);
    const char* says;
    const char* left;
  };
  const Case cases[] = {
      {"the folder goes", [](const std::string& folder, const std::string&) { ASSERT_EQ(0, ::rmdir(folder.c_str())); },
       "cannot create a file beside it: No such file or directory", "missing"},
      {"a FIFO takes its place",
       [](const std::string&, const std::string& file) { ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600)); },
       "it is a FIFO, not a regular file", "fifo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XdgSandbox sandbox;
    const std::string folder = sandbox.root() + "/shots", file = folder + "/x.png";
    makeDirs(folder);
    TempDir output;
    ChildProcess failing({"--display=headless", "--snapshot=" + file, "--audio-output=null"}, output.path());
    ASSERT_TRUE(eventually([&] {
      return readUtf16File(sandbox.logFile()).find("sysWidth=") != std::string::npos;
    }));
    c.change(folder, file);
    failing.signal(SIGUSR1);
    EXPECT_TRUE(eventually([&] {
      return readUtf16File(sandbox.logFile()).find("snapshot " + file + " not written: " + c.says) != std::string::npos;
    })) << readUtf16File(sandbox.logFile());
    failing.signal(SIGTERM);
    EXPECT_EQ(1, failing.wait(10000));
    EXPECT_EQ("lumo: snapshot " + file + ": " + c.says + "\n", readFile(output.file("stderr")));
    EXPECT_EQ(c.left, describePath(file));
  }
}

}  // namespace
}  // namespace lumo::test
