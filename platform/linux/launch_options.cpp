/*
 * Turns the command line into one LaunchOptions value and keeps the program's copy of it.
 * parseLaunchOptions walks the arguments once, fills a local value with the help of valueOf,
 * parseInt and parseTouchAxes, and hands it over only when every argument was accepted; the first
 * bad one ends the walk with a message in *error. Parsing does not touch the stored copy:
 * launchOptions returns the defaults until setLaunchOptions is called. The usage and help texts
 * are written by hand, so a new option has to be added there as well as to the parser.
 */
#include "platform/launch_options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace lumo::platform {
namespace {

// Replaced as a whole without a lock, so it has to be set before other threads read it.
LaunchOptions gOptions;

// Accepts whole numbers from 0 to 100000 and leaves *out alone otherwise; the limit also keeps the
// cast to int lossless.
bool parseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end;
  const long v = std::strtol(s.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12a" leaves end on the 'a' and is
  // refused. A number too large for long comes back as LONG_MAX and fails the upper limit.
  if (*end != 0 || v < 0 || v > 100000) return false;
  *out = static_cast<int>(v);
  return true;
}

// Matches "--name" and "--name=value". A bare name gives an empty value, which each caller then
// refuses with its own message.
bool valueOf(const std::string& arg, const char* name, std::string* value) {
  const size_t n = std::strlen(name);
  if (arg.compare(0, n, name) != 0) return false;
  if (arg.size() == n) {
    *value = "";
    return true;
  }
  // Without this test "--panels=20x20" would pass for --panel. Only this first '=' is cut off, so
  // "--display=framebuffer=/dev/fb1" yields "framebuffer=/dev/fb1".
  if (arg[n] != '=') return false;
  *value = arg.substr(n + 1);
  return true;
}

// "swap,invert-x": each word once at most, at least one word.
bool parseTouchAxes(const std::string& list, TouchAxes* out) {
  TouchAxes t;
  size_t start = 0;
  // With <= an empty list or a trailing comma gives one more, empty word, which is refused.
  // "swap,invert-x" (13 characters) moves start from 0 to 5 to 14 and ends.
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = list.substr(start, comma - start);
    bool* flag = word == "swap" ? &t.swap : word == "invert-x" ? &t.invertX : word == "invert-y" ? &t.invertY : nullptr;
    if (!flag || *flag) return false;
    *flag = true;
    start = comma + 1;
  }
  *out = t;
  return true;
}

}  // namespace

const char* usageText() {
  return "usage: lumo [FOLDER] [--display=window|framebuffer[=/dev/fbN]|headless] [--panel=WxH]\n"
         "            [--orientation=0|1|2|4] [--audio-output=NAME] [--snapshot=FILE]\n"
         "            [--start-screen=NAME] [--touch-axes=LIST] [--test-input]\n"
         "            [--exit-after-first-frame]\n"
         "       lumo --command=playpause|next|previous|volume=N|savevolume\n"
         "       lumo --input='down X Y; move X Y; up X Y; key CODE; wait MS; snapshot FILE'\n"
         "       lumo -RegServer | -UnregServer\n"
         "       lumo --log | --help | --version\n";
}

std::string helpText(const HelpFacts& facts) {
  std::string outputs;
  for (const std::string& name : facts.audioOutputs) outputs += (outputs.empty() ? "" : ", ") + name;
  if (outputs.empty()) outputs = "(the player could not be asked)";
  std::string text = usageText();
  text +=
      "\n"
      "  FOLDER                  the music folder to play from (it becomes \"LastFolder\"); a music\n"
      "                          file stands for its folder and plays from its start\n"
      "  --display=window        an SDL window (Wayland or X11); without --display the window when a\n"
      "                          display server answers, else the framebuffer\n"
      "  --display=framebuffer[=/dev/fbN]  the Linux framebuffer (default /dev/fb0) with evdev input\n"
      "  --display=headless      no screen: frames stay in memory (see --snapshot)\n"
      "  --panel=WxH             the panel the window stands for, in pixels (default 480x640)\n"
      "  --orientation=N         how the panel is turned: 0 upright, 1 a quarter turn, 2 a half turn,\n"
      "                          4 three quarters (1 and 4 swap width and height); the interface\n"
      "                          turns with the panel; the framebuffer's own rotation without it\n"
      "  --audio-output=NAME     the player's audio output (default: the player's own choice), one of\n"
      "                          " + outputs + "\n"
      "                          (null-untimed: no sound, as fast as it decodes, for tests)\n"
      "                          (pcm: records what plays into audiodump.wav in the working folder)\n"
      "  --snapshot=FILE         write FILE (PNG) with the last frame shown before the program began\n"
      "                          to shut down; while it runs, SIGUSR1 (kill -USR1 PID) writes FILE\n"
      "                          at once and it goes on. Only a new or a regular file is written\n"
      "  --start-screen=NAME     open a screen directly, for screenshots: music-list,\n"
      "                          folder-browser, now-playing (with the first track),\n"
      "                          now-playing-panel, album-list, quit\n"
      "  --touch-axes=LIST       corrects a framebuffer panel's touch screen that reports its axes\n"
      "                          exchanged (swap) or mirrored (invert-x, invert-y), in the panel's\n"
      "                          own axes before --orientation turns them; list the words that apply\n"
      "  --exit-after-first-frame  shut down (status 0) as soon as the first full frame has been\n"
      "                          shown, to time start-up from outside (the audio player's own start\n"
      "                          is not waited for)\n"
      "  --test-input            let --input drive this instance (tests)\n"
      "  --input=EVENTS          send pointer and key events, in logical pixels of the system frame,\n"
      "                          to the running instance started with --test-input; wait paces\n"
      "                          them, snapshot FILE saves the frame on screen at that point\n"
      "  --command=NAME          send playpause, next, previous, volume=N (0..100) or savevolume\n"
      "                          to the running Lumo\n"
      "  --log                   print the log as UTF-8 text with '/' in paths, also while Lumo runs\n"
      "  -RegServer, -UnregServer  register or remove the substitute player object (also with '/')\n"
      "  --help, --version       this text; the version\n"
      "\n"
      "Settings: " + facts.settingsFile + "\n"
      "Log:      " + facts.logFile + "\n";
  return text;
}

// On failure *out stays as it was and *error, which must not be null, says why. Switches are not
// checked against each other, so several, such as help and version, may be set at once.
bool parseLaunchOptions(int argc, const char* const* argv, LaunchOptions* out, std::string* error) {
  LaunchOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    // The registration switches: '-' or '/', any case.
    if ((arg[0] == '-' || arg[0] == '/') && arg.size() > 1) {
      // Only the two registration words are taken here; other arguments starting with '/' fall
      // through, so "/home/music" can still become the folder.
      const char* word = arg.c_str() + 1;
      if (*word == '-' && arg[0] == '-') ++word;
      if (strcasecmp(word, "RegServer") == 0) {
        o.regServer = true;
        continue;
      }
      if (strcasecmp(word, "UnregServer") == 0) {
        o.unregServer = true;
        continue;
      }
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--exit-after-first-frame") {
      o.exitAfterFirstFrame = true;
    } else if (arg == "--log") {
      o.printLog = true;
    } else if (valueOf(arg, "--display", &v)) {
      if (v == "window") o.display = DisplayChoice::Window;
      else if (v == "headless") o.display = DisplayChoice::Headless;
      else if (v == "framebuffer") o.display = DisplayChoice::Framebuffer;
      else if (v.compare(0, 12, "framebuffer=") == 0 && v.size() > 12) {
        o.display = DisplayChoice::Framebuffer;
        // "framebuffer=" has 12 characters, so the size test above refuses an empty device name
        // and substr(12) is the path itself. A later --display=window leaves this path set.
        o.framebufferDevice = v.substr(12);
      } else {
        *error = "--display takes window, framebuffer[=/dev/fbN] or headless";
        return false;
      }
    } else if (valueOf(arg, "--panel", &v)) {
      const size_t x = v.find('x');
      int w, h;
      // The order matters: w and h are unset until both parses succeed, and || stops before
      // reading them. "480x640" splits at index 3; "480x640x2" fails because parseInt refuses
      // "640x2".
      if (x == std::string::npos || !parseInt(v.substr(0, x), &w) || !parseInt(v.substr(x + 1), &h) ||
          w < 16 || h < 16 || w > 8192 || h > 8192) {
        *error = "--panel takes WxH, for example 480x640";
        return false;
      }
      o.panelWidth = w;
      o.panelHeight = h;
      o.panelGiven = true;
    } else if (valueOf(arg, "--orientation", &v)) {
      int n;
      // 3 is refused: three quarter turns are written as 4.
      if (!parseInt(v, &n) || (n != 0 && n != 1 && n != 2 && n != 4)) {
        *error = "--orientation takes 0, 1, 2 or 4";
        return false;
      }
      o.orientation = n;
      // Needed because 0 is a valid choice: an explicit upright panel differs from no
      // --orientation, where the framebuffer's own rotation applies.
      o.orientationGiven = true;
    } else if (valueOf(arg, "--audio-output", &v)) {
      if (v.empty()) {
        *error = "--audio-output needs a name";
        return false;
      }
      o.audioOutput = v;
    } else if (valueOf(arg, "--snapshot", &v)) {
      if (v.empty()) {
        *error = "--snapshot needs a file name";
        return false;
      }
      o.snapshotPath = v;
    } else if (valueOf(arg, "--start-screen", &v)) {
      static const char* const names[] = {"music-list", "folder-browser", "now-playing",
                                          "now-playing-panel", "album-list", "quit"};
      bool known = false;
      for (const char* n : names) known = known || v == n;
      if (!known) {
        *error = "--start-screen takes music-list, folder-browser, now-playing, "
                 "now-playing-panel, album-list or quit";
        return false;
      }
      o.startScreen = v;
    } else if (valueOf(arg, "--touch-axes", &v)) {
      // parseTouchAxes starts from a fresh value, so a second --touch-axes replaces the first list
      // instead of adding to it.
      if (!parseTouchAxes(v, &o.touchAxes)) {
        *error = "--touch-axes takes a list of swap, invert-x and invert-y, for example swap,invert-y";
        return false;
      }
    } else if (valueOf(arg, "--command", &v)) {
      // Only emptiness is checked here; an unknown command name is accepted and stored as it
      // stands.
      if (v.empty()) {
        *error = "--command needs playpause, next, previous, volume=N or savevolume";
        return false;
      }
      o.command = v;
    } else if (arg == "--test-input") {
      o.testInput = true;
    } else if (valueOf(arg, "--input", &v)) {
      if (v.empty()) {
        *error = "--input needs events, for example 'down 10 20; wait 100; up 10 20'";
        return false;
      }
      o.input = v;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (o.folder.empty()) {
      // A lone "-" gets here too. An empty argument leaves folder empty, so a later one can still
      // fill it.
      o.folder = arg;
    } else {
      *error = "only one FOLDER may be given";
      return false;
    }
  }
  *out = o;
  return true;
}

// The reference is to the stored value itself, so a later setLaunchOptions changes what its
// holders see.
const LaunchOptions& launchOptions() { return gOptions; }
void setLaunchOptions(const LaunchOptions& options) { gOptions = options; }

}  // namespace lumo::platform
