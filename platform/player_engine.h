// The player engine: the program's own contract with the back end that
// plays audio, with no automation shapes in it (no counted interfaces,
// allocated strings or connection points).
//
// Threads. Every call is made on the UI thread (the thread of the window
// system), and every listener call comes on it too. A back end that runs
// threads of its own hands their news to the UI thread itself.
//
// Waiting. No call waits for the back end's decoder, which may be busy for
// seconds ending the file before: open, queueNext, clearQueue, play,
// pause, stop, seek, setVolume, setGapless and setReplayGain are handed
// over, and what they lead to comes as reports. The reads answer from what
// the engine knows already (position() the position last told, or the
// target of a seek until the next is told; duration() and tag() of the
// open file once it has loaded, before its buffering report). A back end
// that starts in the background is made at once, and the first call that
// needs it waits, once, for that start.
//
// Reports. They are never made inside a call: they are kept in order and
// handed to the listener later, from the UI thread's message loop, each
// stamped with the track stamp given to the open() that opened the file it
// is about. A report about a file another open() has replaced since is
// dropped, so that each report reaches the listener while its file is
// still the open one. A play state equal to the last one reported is not
// reported again. The numbers of the states are those the media player
// control publishes, so that they pass unchanged as window commands.
//
//   open(path)          Buffering once open and its length known, then
//                       Paused (Playing when play was called while it
//                       opened, Stopped when stop was)
//   play                Playing; after the end of the file (or an error),
//                       once that has been reported, the file opens again
//                       from 0: Buffering, then Playing
//   pause / stop        Paused / Stopped (stop also rewinds to 0)
//   seek                nothing
//   end of file         MediaEnded
//   cannot play a file  onMediaError, no play state
//   no audio output     onOutputError, no play state; status() says why
//   open(empty)         Stopped when a file was open
//
// Lifetime. The composition root installs the maker of the back end
// (installPlayerEngineMaker); the player host makes the engine once at
// start-up (makePlayerEngine), owns it and ends it with close() at
// shutdown. The listener must outlive its registration (setListener(null)
// removes it) and is never called after close().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::platform {

// The number of a track as the program counts the tracks it opens.
using TrackStamp = uint32_t;

// Play states, numbered as the media player control numbers them.
enum class PlayState : int32_t {
  Undefined = 0,
  Stopped = 1,
  Paused = 2,
  Playing = 3,
  Buffering = 6,
  MediaEnded = 8,
};

// The result of a call that the engine can refuse.
enum class EngineResult {
  Ok,
  Failed,       // the engine cannot do it now (not started, closed, nothing open, gapless off …)
  InvalidPath,  // a relative path
};

// Receives the reports of an engine. UI thread; in order; never inside a
// call to the engine.
class PlayerListener {
 public:
  virtual void onPlayState(TrackStamp stamp, PlayState state) = 0;
  // The file of `stamp` cannot be played.
  virtual void onMediaError(TrackStamp stamp) = 0;
  // Nothing can play at all (no audio output); the engine's status() says why.
  virtual void onOutputError(TrackStamp stamp) = 0;

 protected:
  ~PlayerListener() = default;
};

class PlayerEngine {
 public:
  virtual ~PlayerEngine() = default;

  // The one listener (null: none). Reports already queued go to the one
  // set when they are handed out.
  virtual void setListener(PlayerListener* listener) = 0;

  // Opens a program path (UTF-16, '\' separated) paused; empty closes the
  // open file. Reports from now on carry `stamp`. Failed when the engine
  // is not running or closed, InvalidPath for a relative path; a file that
  // cannot be played is reported (onMediaError), not refused here.
  virtual EngineResult open(TrackStamp stamp, std::u16string_view path) = 0;
  // Appends a file to those that follow the open one with no gap (gapless
  // on). When the open file ends, MediaEnded is reported as ever and the
  // engine goes straight on into the first queued file; open() of that
  // same path then takes it over as it plays, without opening it again
  // (Buffering, then Playing, as for any file; Buffering, Playing and
  // MediaEnded at once when it has played through already). open() of any
  // path other than the first queued drops the queue, and so does stop()
  // after the end of the open file.
  // Failed when gapless is off or nothing is open.
  virtual EngineResult queueNext(std::u16string_view path) = 0;
  // Drops the queued files; Failed when the first has begun already.
  virtual EngineResult clearQueue() = 0;

  // On the open file; nothing open is no failure. Failed only when the
  // engine cannot run.
  virtual bool play() = 0;
  virtual bool pause() = 0;
  virtual bool stop() = 0;
  virtual bool seek(double seconds) = 0;

  // 0..100 (clamped). volume() is the one last asked for; nullopt when
  // the engine cannot run.
  virtual bool setVolume(int32_t volume) = 0;
  virtual std::optional<int32_t> volume() = 0;
  // Seconds; 0 when nothing is open or it is not yet known.
  virtual double position() = 0;
  virtual double duration() = 0;
  // "Title", "Album" or "Artist" of the open file; empty when absent.
  virtual std::u16string tag(std::u16string_view name) = 0;
  // The last play state reported (or to be reported).
  virtual PlayState state() = 0;

  virtual bool setGapless(bool on) = 0;
  // 0 off, 1 track, 2 album; false for any other mode (left off).
  virtual bool setReplayGain(int32_t mode) = 0;

  // The back end's name and version ("mpv 0.37.0"); nullopt when it could
  // not be started, and status() then says why. May wait for the start.
  virtual std::optional<std::u16string> version() = 0;
  // Why the engine cannot play (its start failed, or the audio output);
  // empty when nothing is wrong.
  virtual std::u16string status() = 0;

  // Ends playback and shuts the back end down; later calls fail or answer
  // neutral values, and the listener is not called again.
  virtual void close() = 0;
};

// Makes the engine of the back end chosen at start-up; null when it cannot
// be made. UI thread.
using PlayerEngineMaker = std::function<std::unique_ptr<PlayerEngine>()>;
// Installs the maker (null: none); calling again replaces it.
void installPlayerEngineMaker(PlayerEngineMaker maker);
// A new engine from the installed maker; null when none is installed or
// it cannot make one.
std::unique_ptr<PlayerEngine> makePlayerEngine();

}  // namespace lumo::platform
