// The player engine on libmpv (platform/player_engine.h gives the
// contract and the order of its reports). UI thread only, except the
// wakeup callback, which only posts the drain message.
//
// mpv runs its own threads; its wakeup callback only posts a private
// message to a hidden window of the engine ("LumoMpvEvents"), and the UI
// thread drains mpv's events there and hands the reports to the listener.
// Opening a file, queueing one, play, pause, stop, seeks, the volume, mute,
// ReplayGain and gapless are handed to mpv asynchronously. The engine is
// made at once; libmpv is opened and mpv started on a thread of its own
// meanwhile (mpv_start.h), and the first call that needs mpv waits for it.
//
// mpv runs without video, terminal, on-screen display, scripts, key
// bindings or the user's mpv configuration files. A file that has played
// to its end stays open, paused, until the next one replaces it
// (keep-open), so that the audio output stays open from track to track
// even when the next track comes late; its end is reported all the same.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mpv/mpv_install.h"
#include "platform/mpv/mpv_library.h"
#include "platform/player_engine.h"
#include "platform/win_types.h"

namespace lumo::platform {

class MpvStart;

class MpvEngine final : public PlayerEngine {
 public:
  // The engine with the options, at once; mpv itself starts on a thread of
  // its own, and every call that needs it waits for that. A start that
  // failed makes version() nullopt and status() give the reason. Null only
  // when the engine's own event window cannot be made.
  static std::unique_ptr<MpvEngine> create(const PlayerControlOptions& options);
  ~MpvEngine();
  MpvEngine(const MpvEngine&) = delete;
  MpvEngine& operator=(const MpvEngine&) = delete;

  void setListener(PlayerListener* listener) override { listener_ = listener; }
  EngineResult open(TrackStamp stamp, std::u16string_view path) override;
  EngineResult queueNext(std::u16string_view path) override;
  EngineResult clearQueue() override;
  bool play() override;
  bool pause() override;
  bool stop() override;
  bool seek(double seconds) override;
  bool setVolume(int32_t volume) override;
  std::optional<int32_t> volume() override;
  double position() override;
  double duration() override;
  std::u16string tag(std::u16string_view name) override;
  PlayState state() override { return playState_; }
  bool setGapless(bool on) override;
  bool setReplayGain(int32_t mode) override;
  std::optional<std::u16string> version() override;
  std::u16string status() override;
  void close() override;

  // Mute, which only the control's settings offer; mute() is the one last
  // asked for.
  bool setMute(bool on);
  bool mute() const { return mute_; }
  // The open file's program path ("" = none), and how many times a file
  // was opened or closed: what the control's media objects are about.
  const std::u16string& url() const { return url_; }
  uint64_t openCount() const { return openCount_; }
  // The open file has loaded, or is still opening.
  bool loaded() const { return loaded_; }
  bool opening() const { return opening_; }

  // Runs on the UI thread when mpv has events.
  void drainEvents();

 private:
  explicit MpvEngine(const PlayerControlOptions& options);
  bool start();
  // Waits for mpv's start (once) and takes it over; true when mpv runs.
  bool running();
  // Takes the start over only when that needs no wait; true when mpv runs.
  bool runningNow();
  // The result of a control call with nothing open (pause, stop).
  bool nothingToDo();
  bool load(bool startPlaying);
  // Pauses or resumes without waiting for mpv, whose core may be busy for
  // seconds ending a file.
  void setPause(bool pause);
  void onLoadReply(uint64_t tag, int error, const mpv_node& result);
  void onAppendReply(uint64_t serial, int error, const mpv_node& result);
  void onInfoReply(uint64_t tag, int error, const mpv_event_property& value);
  void onFileLoaded();
  void onEndFile(int reason, int error, int64_t entry);
  void onLogMessage(const mpv_event_log_message& message);
  // Reports are kept in order and handed to the listener from the drain
  // message, never inside a call: each is dropped there when another file
  // was opened since it was made (the report of a file replaced).
  void report(PlayState state);
  void fireError();
  void fireMediaError();
  struct Report {
    enum Kind { State, MediaError, Error } kind;
    PlayState state;
    uint64_t open;     // openCount_ when it was made
    TrackStamp stamp;  // stamp_ when it was made
  };
  void queueReport(Report::Kind kind, PlayState state);
  void deliverReports();
  std::vector<Report> reports_;
  void postDrain();
  // Commands and property writes handed to mpv without waiting for its
  // core; a failure to hand it over is false.
  bool command(const char* const* args);
  bool setString(const char* name, const char* value);
  // The length and tags of a file mpv has loaded, read without waiting:
  // asked for at its file-loaded event, filled from the replies. A file
  // counts as loaded (onFileLoaded, or a queued one's `loaded`) once both
  // replies are in, or once it ended, whichever comes first.
  struct FileInfo {
    int64_t entry = -1;
    int pending = 0;  // replies still to come
    double duration = 0;
    std::vector<std::pair<std::u16string, std::u16string>> tags;
  };
  std::vector<FileInfo> infos_;
  void requestInfo(int64_t entry);
  void fileReady(int64_t entry);
  void finishInfo(int64_t entry);  // a file that ended: counts as loaded now
  void takeInfo(int64_t entry);    // the open file's length and tags from infos_
  void shutDown();
  void onEndReached();   // the file mpv started has played to its end
  void watchEnd(int64_t entry);  // observes "eof-reached" for the file mpv started
  void goOnIfHeld();     // mpv held at the end of its last entry goes on into the next
  static void wakeup(void* self);

  PlayerControlOptions options_;
  PlayerListener* listener_ = nullptr;
  TrackStamp stamp_ = 0;  // given to the open() of the open file
  // False once the engine is destroyed: a listener may end it while it is told.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<MpvStart> start_;  // until running() took it over
  MpvLibrary api_{};                 // set with mpv_
  mpv_handle* mpv_ = nullptr;
  std::string startError_;           // why mpv did not start
  std::string version_;              // "mpv x.y.z", read by the start
  HWND eventWindow_ = nullptr;            // set before mpv may wake us
  std::atomic<bool> drainPosted_{false};  // written by mpv's thread and the UI thread

  std::u16string url_;          // the open file's program path ("" = none)
  uint64_t openCount_ = 0;      // open() calls that opened or closed a file
  int64_t expectedEntry_ = -1;  // mpv's playlist entry of the open file
  int64_t startedEntry_ = -1;   // the entry mpv last started
  // The entry mpv holds at its end (keep-open: the last entry of the
  // playlist stays open, paused, when it has played through), once that
  // end was taken as the file's end; −1 while mpv plays on.
  int64_t heldAtEnd_ = -1;
  bool goingOn_ = false;  // mpv was told to play on from heldAtEnd_ and has not started the next file yet
  bool atEnd_ = false;      // "eof-reached" of startedEntry_, as last told
  bool mpvPaused_ = false;  // mpv's "pause", as last told
  uint64_t eofTag_ = 0;  // the observation of "eof-reached" for startedEntry_ (0: none)
  bool opening_ = false;        // loadfile issued, not yet loaded
  bool replacePending_ = false; // a loadfile replace is under way: appends wait for its reply
  double timePos_ = 0;          // the open file's position (observed "time-pos")
  double duration_ = 0;         // the open file's length and tags, once loaded
  std::vector<std::pair<std::u16string, std::u16string>> tags_;
  bool mute_ = false;
  bool loaded_ = false;
  bool wantPlay_ = false;
  bool stopped_ = false;
  double pendingSeek_ = -1;     // a seek asked for while opening
  std::string audioFault_;      // why the audio output failed (status()); "" = it did not
  std::string audioWords_;      // the audio output's last error message
  PlayState playState_ = PlayState::Undefined;
  // The volume asked for before mpv ran (mpv starts at 100), given to it
  // when it is taken over.
  int32_t volume_ = 100;
  bool volumeWanted_ = false;
  int32_t replayGain_ = 0;  // 0 off, 1 track, 2 album; given to mpv when it is taken over
  bool applyReplayGain();
  bool gapless_ = false;    // given to mpv when it is taken over
  bool applyGapless();
  // The files queued to follow the open one (queueNext), in order: each
  // one's program path, mpv's playlist entry, and whether mpv has begun it
  // (the one before ended), has it loaded, has played it through already
  // (a short file on an output that plays faster than real time), or
  // could not play it.
  struct Queued {
    std::u16string url;
    uint64_t serial = 0;       // names its append's reply
    int64_t entry = -1;        // −1 until its append's reply (or when that failed)
    bool appending = false;    // the append was handed to mpv, its reply not in yet
    bool started = false;
    bool loaded = false;
    bool ended = false;        // played to its end before it was taken over
    bool failed = false;       // mpv could not play it
  };
  std::vector<Queued> queued_;
  uint64_t nextSerial_ = 1;
  // The serial of a queued file taken over before its append's reply came;
  // the reply then names the open file's entry. 0 = none.
  uint64_t adoptedSerial_ = 0;
  Queued* queuedEntry(int64_t entry);
  void appendQueued(Queued& q);  // loadfile append-play; q.entry from the reply
  void forgetQueued();
  bool adoptQueued(std::u16string_view path);
};

}  // namespace lumo::platform
