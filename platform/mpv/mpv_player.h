// The media player control on libmpv (see platform/player_control.h for
// the operations and the order of its reports). UI thread only, except the
// wakeup callback, which only posts the drain message.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mpv/mpv_install.h"
#include "platform/mpv/mpv_library.h"
#include "platform/player_control.h"

namespace lumo::platform {

class MpvStart;

class MpvPlayer;

// One outgoing interface of the player (IWMPEvents or the dispatch events).
// A part of the player: its references count on the player.
class MpvConnectionPoint final : public IConnectionPoint {
 public:
  MpvConnectionPoint(MpvPlayer* owner, const IID& iid) : owner_(owner), iid_(iid) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  const IID& iid() const { return iid_; }
  // The sinks connected now, each AddRef'ed (the caller releases them).
  std::vector<IUnknown*> sinks() const;
  void disconnectAll();

 private:
  struct Connection {
    DWORD cookie;
    IUnknown* sink;  // queried for iid_, counted
  };
  MpvPlayer* owner_;
  IID iid_;
  std::vector<Connection> connections_;
  DWORD nextCookie_ = 1;
};

class MpvPlayer final : public IWMPPlayer,
                        public IWMPControls,
                        public IWMPSettings,
                        public IConnectionPointContainer,
                        public ILumoPlayerExtras {
 public:
  // The control with the options, at once; mpv itself starts on a thread
  // of its own (mpv_start.h), and every call that needs it waits for that.
  // A start that failed makes get_versionInfo fail and get_status give the
  // reason. Null only when the control's own event window cannot be made.
  static MpvPlayer* create(const PlayerControlOptions& options);

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // IDispatch: the control is driven through its custom interfaces only.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) override;
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // IWMPCore
  HRESULT close() override;
  HRESULT get_URL(BSTR* out) override;
  HRESULT put_URL(BSTR url) override;
  HRESULT get_openState(int32_t* out) override;
  HRESULT get_playState(int32_t* out) override;
  HRESULT get_controls(IWMPControls** out) override;
  HRESULT get_settings(IWMPSettings** out) override;
  HRESULT get_currentMedia(IWMPMedia** out) override;
  HRESULT put_currentMedia(IWMPMedia*) override;
  HRESULT get_mediaCollection(IWMPMediaCollection** out) override;
  HRESULT get_playlistCollection(IWMPPlaylistCollection** out) override;
  HRESULT get_versionInfo(BSTR* out) override;
  HRESULT launchURL(BSTR) override;
  HRESULT get_network(IWMPNetwork** out) override;
  HRESULT get_currentPlaylist(IWMPPlaylist** out) override;
  HRESULT put_currentPlaylist(IWMPPlaylist*) override;
  HRESULT get_cdromCollection(IWMPCdromCollection** out) override;
  HRESULT get_closedCaption(IWMPClosedCaption** out) override;
  HRESULT get_isOnline(VARIANT_BOOL* out) override;
  HRESULT get_Error(IWMPError** out) override;
  HRESULT get_status(BSTR* out) override;
  // IWMPPlayer
  HRESULT get_enabled(VARIANT_BOOL* out) override;
  HRESULT put_enabled(VARIANT_BOOL) override;
  HRESULT get_fullScreen(VARIANT_BOOL* out) override;
  HRESULT put_fullScreen(VARIANT_BOOL) override;
  HRESULT get_enableContextMenu(VARIANT_BOOL* out) override;
  HRESULT put_enableContextMenu(VARIANT_BOOL) override;
  HRESULT put_uiMode(BSTR) override;
  HRESULT get_uiMode(BSTR* out) override;

  // IWMPControls
  HRESULT get_isAvailable(BSTR item, VARIANT_BOOL* out) override;
  HRESULT play() override;
  HRESULT stop() override;
  HRESULT pause() override;
  HRESULT fastForward() override;
  HRESULT fastReverse() override;
  HRESULT get_currentPosition(double* out) override;
  HRESULT put_currentPosition(double seconds) override;
  HRESULT get_currentPositionString(BSTR* out) override;
  HRESULT next() override;
  HRESULT previous() override;
  HRESULT get_currentItem(IWMPMedia** out) override;
  HRESULT put_currentItem(IWMPMedia*) override;
  HRESULT get_currentMarker(int32_t* out) override;
  HRESULT put_currentMarker(int32_t) override;
  HRESULT playItem(IWMPMedia*) override;

  // IWMPSettings
  HRESULT get_autoStart(VARIANT_BOOL* out) override;
  HRESULT put_autoStart(VARIANT_BOOL on) override;
  HRESULT get_volume(int32_t* out) override;
  HRESULT put_volume(int32_t volume) override;
  HRESULT get_mute(VARIANT_BOOL* out) override;
  HRESULT put_mute(VARIANT_BOOL on) override;
  HRESULT get_enableErrorDialogs(VARIANT_BOOL* out) override;
  HRESULT put_enableErrorDialogs(VARIANT_BOOL on) override;

  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  // ILumoPlayerExtras
  HRESULT put_replayGain(int32_t mode) override;
  HRESULT put_gapless(VARIANT_BOOL on) override;
  HRESULT queueNext(BSTR path) override;

  // For the media and playlist objects of the open file.
  double duration();
  std::u16string tagText(std::u16string_view attribute);
  const std::u16string& url() const { return url_; }
  uint64_t openCount() const { return openCount_; }

  // Runs on the UI thread when mpv has events.
  void drainEvents();

 private:
  explicit MpvPlayer(const PlayerControlOptions& options);
  ~MpvPlayer();
  bool start();
  // Waits for mpv's start (once) and takes it over; true when mpv runs.
  bool running();
  // Takes the start over only when that needs no wait; true when mpv runs.
  bool runningNow();
  // The result of a control call with nothing open (pause, stop).
  HRESULT nothingToDo();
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
  // Reports are kept in order and handed to the sinks from the drain
  // message, never inside a call: each is dropped there when another file
  // was opened since it was made (the report of a file replaced).
  void report(int32_t state);
  void fireError();
  void fireMediaError();
  struct Report {
    enum Kind { State, MediaError, Error } kind;
    int32_t state;
    uint64_t open;  // openCount_ when it was made
  };
  void queueReport(Report::Kind kind, int32_t state);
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
  std::atomic<ULONG> refs_{0};
  std::unique_ptr<MpvStart> start_;  // until running() took it over
  MpvLibrary api_{};                 // set with mpv_
  mpv_handle* mpv_ = nullptr;
  std::string startError_;           // why mpv did not start
  std::string version_;              // "mpv x.y.z", read by the start
  HWND eventWindow_ = nullptr;            // set before mpv may wake us
  std::atomic<bool> drainPosted_{false};  // written by mpv's thread and the UI thread

  MpvConnectionPoint customEvents_;
  MpvConnectionPoint dispatchEvents_;

  std::u16string url_;          // the open file's program path ("" = none)
  uint64_t openCount_ = 0;      // put_URL calls that opened a file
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
  std::string audioFault_;      // why the audio output failed (get_status); "" = it did not
  std::string audioWords_;      // the audio output's last error message
  int32_t playState_ = wmppsUndefined;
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
  VARIANT_BOOL autoStart_ = VARIANT_FALSE;
  VARIANT_BOOL errorDialogs_ = VARIANT_FALSE;
};

}  // namespace lumo::platform
