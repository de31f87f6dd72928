// The start of one mpv, on a thread of its own: libmpv is opened
// (mpv_library.h), mpv is created, given the player's fixed options and
// initialised. None of that needs the UI thread, and it takes long enough
// (mostly the dynamic loader) that start-up goes on meanwhile; the player
// waits for it at the first call that needs mpv.
//
// Threads: the start thread alone touches the mpv it creates until
// finish() has joined it; from then on only the caller (the UI thread)
// does. Every member function is for the UI thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/mpv/mpv_install.h"
#include "platform/mpv/mpv_library.h"

namespace lumo::platform {

class MpvStart {
 public:
  // What the start gave: a running mpv and the library it lives in, or
  // neither and the reason.
  struct Outcome {
    MpvLibrary api{};
    mpv_handle* mpv = nullptr;
    std::string error;
    std::string version = "mpv";  // mpv's "mpv-version"
  };

  // Starts the thread at once.
  explicit MpvStart(const PlayerControlOptions& options);
  // Joins the thread; an mpv that nobody took is shut down.
  ~MpvStart();
  MpvStart(const MpvStart&) = delete;
  MpvStart& operator=(const MpvStart&) = delete;

  const PlayerControlOptions& options() const { return options_; }

  // Waits for the start and hands over what it gave (the mpv belongs to the
  // caller from then on). Once only.
  Outcome finish();
  // True once the thread has done its work, so that finish() will not wait.
  bool done() const { return done_.load(std::memory_order_acquire); }

 private:
  void run();

  PlayerControlOptions options_;
  Outcome outcome_;  // written by the thread, read after the join
  std::atomic<bool> done_{false};  // set by the thread last
  std::thread thread_;
};

// Ends the program's interest in a start: one that is done is joined and
// shut down at once. One still under way, once the program said it is
// ending (mayLeaveMpvStart(): it quits within its first moments, as a timed
// start-up run does), is left to its thread, which keeps using it, and the
// program is then to end with _Exit, without waiting for the dynamic loader
// (see mpvStartAbandoned()); before that, it is waited for.
void dropMpvStart(std::unique_ptr<MpvStart> start);
void mayLeaveMpvStart();
// True once a start was left under way.
bool mpvStartAbandoned();

// Begins the start that the next player created with `options` takes; a
// start begun before and not taken is discarded.
void beginMpvStart(const PlayerControlOptions& options);
// The start that beginMpvStart() began for `options`, if it is
// still waiting to be taken; otherwise a new one.
std::unique_ptr<MpvStart> takeMpvStart(const PlayerControlOptions& options);

}  // namespace lumo::platform
