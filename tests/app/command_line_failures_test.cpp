// The real program's answers on the command line: a value that cannot be
// used is one clear line on stderr and a non-zero exit, with nothing
// touched; --help says what each option means.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "tests/support/png_file.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"

namespace lumo::test {
namespace {

const std::string kSettings =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
    "\"LastFolder\"=\"\\\\srv\\\\music\"\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The environment of a window run on that server: SDL on X11 only, the
// leak checker off (the X11 client libraries that SDL loads keep blocks and
// are unloaded before the check, so their blocks cannot be told apart by
// name), and under qemu-user SDL's own software renderer (Mesa's OpenGL,
// SDL's first choice, runs emulated there, and the quit fade alone takes
// some forty seconds; the software renderer draws the same window in time,
// though on a loaded machine still several times slower than a native run).
struct WindowRunEnv {
  explicit WindowRunEnv(const XServer& server)
      : display("DISPLAY", server.name().c_str()),
        wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", nullptr),
        leaks("ASAN_OPTIONS", "detect_leaks=0"),
        renderer("SDL_RENDER_DRIVER", underEmulator() ? "software" : nullptr) {}
  ScopedEnv display, wayland, driver, leaks, renderer;
  const int patience = underEmulator() ? 6 : 1;
};

// Values that are checked before anything runs: exit 2, one line naming
// the fault, the settings as they were, no log.
TEST(CommandLine, UnusableValuesFailAtOnceAndTouchNothing) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  writeFile(xdg.userReg(), kSettings);
  const std::string file = xdg.root() + "/a-file";
  writeFile(file, "not a folder");
  // A snapshot replaces only a regular file: a FIFO, a link or a device
  // node (of the test's own; only root may make one) is refused.
  const std::string fifo = xdg.root() + "/fifo", link = xdg.root() + "/link.png", node = xdg.root() + "/null";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> says;
  };
  std::vector<Case> cases = {
      {{"--snapshot=" + fifo}, {"--snapshot=" + fifo + " cannot be written: it is a FIFO, not a regular file"}},
      {{"--snapshot=" + link}, {"cannot be written: it is a symbolic link, not a regular file"}},
      {{"/nonexistent/Music"}, {"/nonexistent/Music", "No such file or directory"}},
      {{file}, {file, "is not a folder"}},
      {{"--snapshot=/nonexistent/dir/f.png"}, {"--snapshot=/nonexistent/dir/f.png", "No such file"}},
      {{"--snapshot=" + xdg.root()}, {"cannot be written", "it is a folder"}},
      {{"--snapshot=" + file + "/f.png"}, {"cannot be written", "Not a directory"}},
      {{"--audio-output=bogus"}, {"--audio-output=bogus", "knows", "null", "null-untimed"}},
      {{"--audio-output=no,,such"}, {"--audio-output=no,,such", "knows"}},
      {{"--audio-output=null,null-untimed"}, {"knows"}},
  };
  if (::geteuid() == 0 && ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    cases.push_back({{"--snapshot=" + node}, {"cannot be written: it is a character device, not a regular file"}});
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--display=headless"};
    if (!contains(c.args[0], "--audio-output")) args.push_back("--audio-output=null");
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0]);
    const LumoRun run = runLumoCaptured(args);
    EXPECT_EQ(run.code, 2);
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("lumo: ", 0), 0u) << lines[0];
    for (const std::string& part : c.says) EXPECT_TRUE(contains(lines[0], part)) << part << "\n" << lines[0];
    EXPECT_EQ(readFile(xdg.userReg()), kSettings);
    EXPECT_FALSE(exists(xdg.logFile()));
  }
  EXPECT_EQ(describePath(fifo), "fifo");
  EXPECT_EQ(describePath(link), "link to " + file);
  EXPECT_EQ(readFile(file), "not a folder");
}

// A display that cannot be opened ends the run with 1 and the reason, on
// stderr and in the log; start-up's failure path closes what it opened and
// writes nothing to the settings: the file stays as it was (the FOLDER
// given would have become "LastFolder"), or is not made at all.
TEST(CommandLine, DisplayThatCannotBeOpenedIsAFailure) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* display;  // DISPLAY for the child; null: unset
    std::string says;
    bool settingsFile;    // a user.reg is there before
  };
  const Case cases[] = {
      {"missing framebuffer", {"--display=framebuffer=/nonexistent/fb9"}, nullptr,
       "framebuffer /nonexistent/fb9: No such file or directory", true},
      {"no X server behind DISPLAY", {"--display=window"}, ":97", "no display server answers (DISPLAY=:97", true},
      {"nothing to connect to", {"--display=window"}, nullptr, "no display server answers (DISPLAY=unset", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XdgSandbox xdg;
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    // Under the leak checker, the blocks libdbus keeps are not this program's.
    ScopedEnv leaks(
        "LSAN_OPTIONS", "print_suppressions=0:suppressions=" LUMO_SOURCE_DIR "/tests/app/lsan_window_system.supp");
    if (c.settingsFile) {
      makeDirs(xdg.config());
      writeFile(xdg.userReg(), kSettings);
    }
    makeDirs(xdg.music());
    std::vector<std::string> args = c.args;
    args.push_back("--audio-output=null");
    args.push_back(xdg.music());
    const LumoRun run = runLumoCaptured(args, 20000);
    EXPECT_EQ(run.code, 1);
    if (c.settingsFile) {
      EXPECT_EQ(readFile(xdg.userReg()), kSettings);
    } else {
      EXPECT_EQ(describePath(xdg.userReg()), "missing");
    }
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(contains(lines[0], c.says)) << lines[0];
    const std::string log = readUtf16File(xdg.logFile());
    EXPECT_TRUE(contains(log, c.says)) << log;
    EXPECT_TRUE(contains(log, " D=2")) << log;  // the access path it ended with
    EXPECT_TRUE(contains(log, "quit")) << log;  // the orderly end
  }
}

// A libmpv that cannot be loaded (here a file that is no library, found
// first through LD_LIBRARY_PATH). The silent outputs pass the command line
// without asking the player, and start-up ends where the player's start is
// confirmed, after the display and the scan: exit 1, the library and the
// loader's words on stderr (the message box) and in the log, no version
// line, and the orderly end. Any other output must be asked of the player,
// which cannot answer: exit 2 before anything runs.
TEST(CommandLine, PlayerLibraryThatCannotBeLoadedIsAFailure) {
  TempDir libraries;
  writeFile(libraries.file("libmpv.so.2"), "not a library");
  ScopedEnv path("LD_LIBRARY_PATH", libraries.path().c_str());
  struct Case {
    const char* output;
    int code;
    std::vector<std::string> says;
  } cases[] = {
      {"--audio-output=null", 1, {"Lumo: libmpv.so.2 cannot be loaded: ", libraries.file("libmpv.so.2")}},
      {"--audio-output=null-untimed", 1, {"Lumo: libmpv.so.2 cannot be loaded: "}},
      {"--audio-output=pulse", 2, {"--audio-output=pulse: the player cannot start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    XdgSandbox xdg;
    const LumoRun run = runLumoCaptured({"--display=headless", c.output});
    EXPECT_EQ(run.code, c.code);
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    for (const std::string& part : c.says) EXPECT_TRUE(contains(lines[0], part)) << part << "\n" << lines[0];
    if (c.code != 1) continue;
    const std::string log = readUtf16File(xdg.logFile());
    EXPECT_TRUE(contains(log, "libmpv.so.2 cannot be loaded: ")) << log;
    EXPECT_TRUE(contains(log, " D=2")) << log;  // the display opened before
    EXPECT_FALSE(contains(log, "WMP ")) << log;
    EXPECT_TRUE(contains(log, "quit")) << log;
  }
}

// An SDL2 that cannot be loaded (a file that is no library, found first
// through LD_LIBRARY_PATH) fails the window display like any other fault:
// one line naming the library, exit 1. Headless runs never load it.
TEST(CommandLine, WindowLibraryThatCannotBeLoadedIsAFailure) {
  TempDir libraries;
  writeFile(libraries.file("libSDL2-2.0.so.0"), "not a library");
  ScopedEnv path("LD_LIBRARY_PATH", libraries.path().c_str());
  ScopedEnv display("DISPLAY", ":97");
  XdgSandbox xdg;
  const LumoRun run = runLumoCaptured({"--display=window", "--audio-output=null"});
  EXPECT_EQ(run.code, 1);
  const auto lines = linesOf(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_TRUE(contains(lines[0], "window system: libSDL2-2.0.so.0 cannot be loaded: ")) << lines[0];
  XdgSandbox headless;
  TempDir music;
  makeDirs(music.file("Album"));
  EXPECT_EQ(0, runLumo({music.path(), "--display=headless", "--audio-output=null", "--exit-after-first-frame"}));
}

// A real X server (Xvfb) behind DISPLAY, with no window manager: the window
// opens at the panel given, at 480x640 on a landscape (desktop) screen and
// over the whole of a portrait (phone) screen; it keeps the frame it shows
// for a snapshot of the test input, the minimise corner leaves it showing
// (nothing could bring it back), and the program runs until told to stop.
TEST(CommandLine, WindowOpensOnARealXServer) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    const char* screen;
    std::vector<std::string> panel;
    uint32_t width, height;
  } cases[] = {
      {"640x480x16", {"--panel=240x320"}, 240, 320},
      {"1280x800x16", {}, 480, 640},
      {"720x1440x16", {}, 720, 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    XdgSandbox xdg;
    XServer server(c.screen);
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    {
      WindowRunEnv env(server);
      const int patience = env.patience;
      std::vector<std::string> args = {"--display=window", "--audio-output=null", "--test-input"};
      args.insert(args.end(), c.panel.begin(), c.panel.end());
      ChildProcess lumo(args);
      EXPECT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }, 10000 * patience));
      EXPECT_TRUE(contains(readUtf16File(xdg.logFile()), " D=2")) << readUtf16File(xdg.logFile());
      const std::string shot = xdg.root() + "/window.png";
      const std::string corner = std::to_string(c.width / (c.width > 320 ? 2 : 1) - 6);
      EXPECT_EQ(runLumo({"--input=wait 300; down " + corner + " 6; wait 80; up " + corner + " 6; wait 600; snapshot " + shot}), 0);
      Rgb8Image png;
      EXPECT_TRUE(readPng(shot, &png));  // no ASSERT here: the server must be stopped below
      EXPECT_EQ(png.width, c.width);
      EXPECT_EQ(png.height, c.height);
      // The music list: white rows under the dark status strip, neither a
      // blank nor a faded frame.
      const size_t white = static_cast<size_t>(std::count(png.rgb.begin(), png.rgb.end(), uint8_t{255}));
      EXPECT_GT(white, png.rgb.size() / 3);
      lumo.signal(SIGTERM);
      EXPECT_EQ(lumo.wait(10000 * patience), 0);
    }
  }
}

// Resizes the top-level window titled "Lumo" on the X server `name`, as a
// window manager or a phone's compositor would. False when it is not there.
bool resizeLumoWindow(const std::string& name, unsigned width, unsigned height) {
  ::Display* d = XOpenDisplay(name.c_str());
  if (!d) return false;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  bool found = false;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      char* title = nullptr;
      if (XFetchName(d, children[i], &title) && title) {
        found = std::string(title) == "Lumo";
        XFree(title);
      }
      if (found) XResizeWindow(d, children[i], width, height);
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return found;
}

// A mono 16-bit WAVE file of `ms` milliseconds of silence at 8 kHz.
std::string silentWave(int ms) {
  const uint32_t data = static_cast<uint32_t>(8000 * 2 * ms / 1000);
  std::string w;
  const auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF); };
  const auto u16 = [&](uint16_t v) { w += static_cast<char>(v & 0xFF); w += static_cast<char>(v >> 8); };
  w += "RIFF"; u32(36 + data); w += "WAVEfmt "; u32(16);
  u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);  // PCM, mono, 8 kHz, 16 bits
  w += "data"; u32(data);
  w.append(data, '\0');
  return w;
}

// The window resized from outside, as a desktop user or a phone's
// compositor does it: the music list at 480x640 made 720x1440 is laid out
// again at once (status strip, rows and soft keys at the new size); with a
// track picked there, turned to landscape it shows the album-art flow, and
// turned back the now-playing screen. Turned before any track was picked,
// the music list stays: the flow would have no album to show.
TEST(CommandLine, ResizedWindowIsLaidOutAgain) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  XdgSandbox xdg;
  for (const char* album : {"One", "Two"}) {
    makeDirs(xdg.music() + "/" + album);
    for (const char* track : {"1.wav", "2.wav"}) writeFile(xdg.music() + "/" + album + "/" + track, silentWave(3000));
  }
  XServer server("1280x800x16");
  ASSERT_TRUE(server.up()) << "Xvfb did not start";
  WindowRunEnv env(server);
  ChildProcess lumo({xdg.music(), "--display=window", "--panel=480x640", "--audio-output=null", "--test-input"});
  ASSERT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }, 20000 * env.patience));
  struct Step {
    unsigned width, height;
    int scale;
    bool pickFirstTrack;  // before the resize, a tap on the music list's first row
    int screen;           // what the log says is shown after the relayout
  } steps[] = {{720, 1440, 3, false, 1}, {1440, 720, 3, false, 1}, {720, 1440, 3, false, 1},
               {1440, 720, 3, true, 3},  {480, 800, 2, false, 2}};
  for (const Step& step : steps) {
    const std::string size = std::to_string(step.width) + "x" + std::to_string(step.height);
    SCOPED_TRACE(size);
    // (100, 70) in the frame's logical pixels lies in the first row at every scale.
    if (step.pickFirstTrack) {
      EXPECT_EQ(runLumo({"--input=down 100 70; wait 80; up 100 70; wait 800"}), 0);
    }
    const size_t logBefore = readUtf16File(xdg.logFile()).size();
    ASSERT_TRUE(resizeLumoWindow(server.name(), step.width, step.height));
    const std::string laidOut = "Laid out for " + size + " at scale " + std::to_string(step.scale) + ", screen " +
                                std::to_string(step.screen);
    EXPECT_TRUE(eventually([&] { return contains(readUtf16File(xdg.logFile()).substr(logBefore), laidOut); },
                           20000 * env.patience))
        << readUtf16File(xdg.logFile());
    const std::string shot = xdg.root() + "/" + size + ".png";
    EXPECT_EQ(runLumo({"--input=wait 300; snapshot " + shot}), 0);
    Rgb8Image png;
    ASSERT_TRUE(readPng(shot, &png));
    EXPECT_EQ(png.width, step.width);
    EXPECT_EQ(png.height, step.height);
    if (step.screen != 1 || step.height != 1440) continue;
    // The music list at a phone's size: a light row between the dark status
    // strip and the dark soft-key bar.
    const auto grey = [&](uint32_t y) {
      const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + 360) * 3];
      return (p[0] + p[1] + p[2]) / 3;
    };
    EXPECT_LT(grey(10), 64);
    EXPECT_GT(grey(700), 192);
    EXPECT_LT(grey(1430), 64);
  }
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000 * env.patience), 0);
}

// A window that opens wider than tall, as a phone held sideways gives it,
// shows the album-art flow once the track given has started; a landscape
// window with nothing to play keeps the music list.
TEST(CommandLine, LandscapeWindowOpensTheFlowAtStart) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  for (const bool withTrack : {true, false}) {
    SCOPED_TRACE(withTrack ? "a track given" : "a folder given");
    XdgSandbox xdg;
    makeDirs(xdg.music() + "/One");
    writeFile(xdg.music() + "/One/1.wav", silentWave(3000));
    XServer server("1280x800x16");
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    WindowRunEnv env(server);
    ChildProcess lumo({withTrack ? xdg.music() + "/One/1.wav" : xdg.music(), "--display=window", "--panel=960x480",
                       "--audio-output=null", "--test-input"});
    ASSERT_TRUE(eventually([&] { return contains(readUtf16File(xdg.logFile()), "SetAllTimer"); },
                           20000 * env.patience));
    const auto flowOpened = [&] { return contains(readUtf16File(xdg.logFile()), "the album-art flow opens"); };
    if (withTrack) {
      EXPECT_TRUE(eventually(flowOpened, 20000 * env.patience)) << readUtf16File(xdg.logFile());
    } else {
      EXPECT_EQ(runLumo({"--input=wait 500"}), 0);
      EXPECT_FALSE(flowOpened()) << readUtf16File(xdg.logFile());
    }
    lumo.signal(SIGTERM);
    EXPECT_EQ(lumo.wait(10000 * env.patience), 0);
  }
}

TEST(CommandLine, SecondStartSaysTheFirstWasBroughtToTheFront) {
  XdgSandbox xdg;
  ChildProcess first({"--display=headless", "--audio-output=null"});
  ASSERT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }));
  const LumoRun second = runLumoCaptured({"--display=headless", "--audio-output=null"});
  EXPECT_EQ(second.code, 0);
  const auto lines = linesOf(second.err);
  ASSERT_EQ(lines.size(), 1u) << second.err;
  EXPECT_TRUE(contains(lines[0], "already running")) << lines[0];
  EXPECT_TRUE(contains(lines[0], "brought to the front")) << lines[0];
  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(10000), 0);
}

TEST(CommandLine, HelpExplainsEveryOption) {
  XdgSandbox xdg;
  const LumoRun run = runLumoCaptured({"--help"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.err.empty()) << run.err;
  for (const std::string& part :
       {std::string("FOLDER"), std::string("--display=window"), std::string("--display=framebuffer"),
        std::string("--display=headless"), std::string("--panel=WxH"), std::string("0 upright"),
        std::string("1 a quarter turn"), std::string("2 a half turn"), std::string("4 three quarters"),
        std::string("--audio-output=NAME"), std::string("null-untimed"), std::string("pulse"),
        std::string("audiodump.wav"),
        std::string("--snapshot=FILE"), std::string("--command=NAME"), std::string("-RegServer"),
        std::string("Settings: " + xdg.userReg()), std::string("Log:      " + xdg.logFile())}) {
    EXPECT_TRUE(contains(run.out, part)) << part << "\n" << run.out;
  }
  // One block: each option is described once, in a line of its own.
  const auto lines = linesOf(run.out);
  for (const std::string option :
       {"FOLDER", "--display=window", "--display=framebuffer", "--display=headless", "--panel=WxH",
        "--orientation=N", "--audio-output=NAME", "--snapshot=FILE", "--start-screen=NAME", "--touch-axes=LIST",
        "--exit-after-first-frame", "--test-input", "--input=EVENTS", "--command=NAME", "--log",
        "-RegServer, -UnregServer", "--help, --version"}) {
    const auto described = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind("  " + option, 0) == 0 && (line.size() == option.size() + 2 || line[option.size() + 2] == ' ' ||
                                                   line[option.size() + 2] == '[');
    });
    EXPECT_EQ(described, 1) << option << "\n" << run.out;
  }
  EXPECT_FALSE(exists(xdg.logFile()));
}

// "LastFolder" written by hand the system's way means the same folder.
TEST(CommandLine, HandWrittenLastFolderWithSlashesIsTheSameFolder) {
  const char* forms[] = {"\\\\srv\\\\music\\\\Jazz", "/srv/music/Jazz", "/srv/music/Jazz/"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    XdgSandbox xdg;
    makeDirs(xdg.config());
    const std::string settings = "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
                                 "\"DebugOn\"=hex(4):01\n"
                                 "\"LastFolder\"=\"" + std::string(form) + "\"\n";
    writeFile(xdg.userReg(), settings);
    ChildProcess lumo({"--display=headless", "--audio-output=null"});
    ASSERT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }));
    lumo.signal(SIGTERM);
    EXPECT_EQ(lumo.wait(10000), 0);
    const std::string log = readUtf16File(xdg.logFile());
    EXPECT_TRUE(contains(log, "<\\srv\\music\\Jazz>")) << log;
    EXPECT_TRUE(contains(log, "<\\srv\\music>")) << log;
  }
}


// A music file in place of FOLDER, as a file manager's "Open with" gives
// it: its folder becomes the library and the file plays from its start.
TEST(CommandLine, MusicFileInPlaceOfFolderPlaysIt) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
                           "\"DebugOn\"=hex(4):01\n");
  const std::string album = xdg.music() + "/Album";
  makeDirs(album);
  // Two seconds of 8 kHz mono 8-bit silence. (Much shorter files, ending
  // again and again within the null output's own buffer, can keep mpv
  // busy for seconds at a track change.)
  std::string wav = "RIFF";
  const uint32_t samples = 16000;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto put16 = [&](uint16_t v) { wav += static_cast<char>(v & 0xFF); wav += static_cast<char>(v >> 8); };
  put32(36 + samples);
  wav += "WAVEfmt ";
  put32(16); put16(1); put16(1); put32(8000); put32(8000); put16(1); put16(8);
  wav += "data";
  put32(samples);
  wav += std::string(samples, '\x80');
  writeFile(album + "/a.wav", wav);
  writeFile(album + "/B.WAV", wav);

  ChildProcess lumo({album + "/B.WAV", "--display=headless", "--audio-output=null"});
  ASSERT_TRUE(eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); }));
  const std::string native = album + "/B.WAV";
  std::string wanted = "Play:";
  for (char c : native) wanted += c == '/' ? '\\' : c;
  EXPECT_TRUE(eventually([&] { return contains(readUtf16File(xdg.logFile()), wanted); })) << readUtf16File(xdg.logFile());
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
  std::string folder = "\"LastFolder\"=\"";
  for (char c : album) folder += c == '/' ? std::string("\\\\") : std::string(1, c);
  EXPECT_TRUE(contains(readFile(xdg.userReg()), folder)) << readFile(xdg.userReg());
}

}  // namespace
}  // namespace lumo::test
