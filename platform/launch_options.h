// The command line as the back ends need it:
//
//   lumo [FOLDER] [--display=window|framebuffer[=/dev/fbN]|headless] [--panel=WxH]
//        [--orientation=0|1|2|4] [--audio-output=NAME] [--snapshot=FILE]
//        [--start-screen=NAME]
//        [--touch-axes=swap,invert-x,invert-y] [--test-input]
//        [--exit-after-first-frame]
//   lumo --command=playpause|next|previous|volume=N|savevolume
//   lumo --input='down X Y; move X Y; up X Y; key CODE; wait MS; snapshot FILE'
//   lumo -RegServer | /UnregServer
//   lumo --log
//   lumo --help | --version
//
// Parsed once by the entry function on the UI thread before anything else
// runs; read-only afterwards (any thread may read it then). Whether the
// values can be used (the folder exists, the snapshot file can be written,
// the player knows the audio output) the entry function checks next.
#pragma once

#include <string>
#include <vector>

namespace lumo::platform {

enum class DisplayChoice { Auto, Window, Framebuffer, Headless };

// How a framebuffer panel's touch screen lies against the panel's own axes
// (--touch-axes), for controllers mounted swapped or mirrored: the axes are
// exchanged first, then mirrored, both in the panel's own (unturned) axes.
struct TouchAxes {
  bool swap = false;
  bool invertX = false;
  bool invertY = false;
};

struct LaunchOptions {
  std::string folder;            // native path, "" when not given
  std::string openTrack;         // a music file given as FOLDER (its folder is then `folder`)
  DisplayChoice display = DisplayChoice::Auto;
  std::string framebufferDevice;  // "" = /dev/fb0
  int panelWidth = 480;
  int panelHeight = 640;
  bool panelGiven = false;        // --panel was given (else a window may fill a phone's screen)
  int orientation = 0;
  bool orientationGiven = false;  // --orientation was given (else the framebuffer's own rotation)
  std::string audioOutput;        // "" = libmpv's own choice
  std::string snapshotPath;       // "" = none
  std::string startScreen;        // --start-screen (screenshots), "" = the usual first screen
  TouchAxes touchAxes;
  bool exitAfterFirstFrame = false;  // ends the program (status 0) once the first full frame is shown
  std::string command;            // --command value, "" when not given
  bool testInput = false;         // --test-input: the control socket takes input events
  std::string input;              // --input events, "" when not given
  bool regServer = false;
  bool unregServer = false;
  bool help = false;
  bool version = false;
  bool printLog = false;           // --log: print the log as UTF-8 text and exit
};

// Parses argv. Returns false with *error set for a bad argument.
[[nodiscard]] bool parseLaunchOptions(int argc, const char* const* argv, LaunchOptions* out, std::string* error);

const LaunchOptions& launchOptions();
void setLaunchOptions(const LaunchOptions& options);

// The short usage (after a command-line error).
const char* usageText();

// What --help prints: the usage, then each option once with what it does.
// `audioOutputs`
// are the names the player knows (empty: it could not be asked); the
// paths are where the settings file and the log are.
struct HelpFacts {
  std::vector<std::string> audioOutputs;
  std::string settingsFile;
  std::string logFile;
};
std::string helpText(const HelpFacts& facts);

}  // namespace lumo::platform
