// What mpv and the audio libraries below it have to say, kept off the
// terminal: mpv's own log messages (errors and worse; its warnings are
// mostly the demuxers' notes on files that play all the same) and the
// ALSA library's error lines go to the program's log through
// platform::report,
// a few per file at most, so that a fault repeated for every frame or every
// attempt writes a handful of lines, not thousands.
//
// Threads: mpv's messages are drained on the UI thread; the ALSA library
// calls its handler on mpv's audio thread. MpvMessages takes a lock of its
// own, so any thread may call it.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace lumo::platform {

class MpvMessages {
 public:
  // Lines written for one file by each of mpv and ALSA before the rest
  // are left out.
  static constexpr size_t kLinesPerFile = 8;

  // A new file opens: it may have its own lines again.
  void newFile();
  // One message from `source` ("mpv ao/alsa", "ALSA"): written unless it
  // repeats the one before or the file had its lines from that library
  // already (sources beginning "mpv" count as mpv's, the rest as ALSA's).
  // The text's own line end is dropped.
  void add(std::string_view source, std::string_view text);

 private:
  std::mutex mutex_;
  size_t lines_[2] = {0, 0};  // written for this file: mpv's, ALSA's
  std::string last_;       // the last message written
};

// The messages of the one player the program runs.
MpvMessages& mpvMessages();

// Sends the ALSA library's error lines (which it prints on standard error
// by itself) to mpvMessages(). Does nothing when libmpv did not bring the
// ALSA library in. Call after libmpv is loaded and before mpv opens an
// audio output; any thread.
void routeAlsaMessages();

// PipeWire's client library writes its own warnings on standard error
// when it finds no server; its log is turned off (PIPEWIRE_DEBUG=0) unless
// the user asked for it. It changes the environment: call first thing in
// main(), before any thread starts.
void quietAudioLibraries();

}  // namespace lumo::platform
