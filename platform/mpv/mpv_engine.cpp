#include "platform/mpv/mpv_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/mpv/mpv_messages.h"
#include "platform/mpv/mpv_start.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

constexpr char16_t kEventWindowClass[] = u"LumoMpvEvents";
constexpr UINT kDrainMessage = WM_APP + 0x0100;  // private to kEventWindowClass

// The tags of mpv's replies: the kind in the top byte, and below it what
// the reply is about. A loadfile's reply carries the open count it was
// issued for, so that the reply of a file replaced meanwhile is known; an
// append's, the queued file's serial; a read of the length or the tags,
// the playlist entry.
constexpr uint64_t kKindShift = 56;
constexpr uint64_t kValueMask = (1ull << kKindShift) - 1;
constexpr uint64_t kLoadReply = 1ull << kKindShift;
constexpr uint64_t kAppendReply = 2ull << kKindShift;
constexpr uint64_t kDurationReply = 3ull << kKindShift;
constexpr uint64_t kMetadataReply = 4ull << kKindShift;
constexpr uint64_t kTimePosTag = 5ull << kKindShift;
constexpr uint64_t kEofTag = 6ull << kKindShift;
constexpr uint64_t kPauseTag = 7ull << kKindShift;

LRESULT eventWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kDrainMessage) {
    if (auto* player = reinterpret_cast<MpvEngine*>(windows().userData(hwnd))) player->drainEvents();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// ---- the player ----

MpvEngine::MpvEngine(const PlayerControlOptions& options) : options_(options) {}

MpvEngine::~MpvEngine() {
  *alive_ = false;
  shutDown();
}

std::unique_ptr<MpvEngine> MpvEngine::create(const PlayerControlOptions& options) {
  std::unique_ptr<MpvEngine> engine(new MpvEngine(options));
  if (!engine->start()) return nullptr;
  return engine;
}

bool MpvEngine::start() {
  WindowSystem& ws = windows();
  if (!ws.classRegistered(kEventWindowClass) &&
      !ws.registerClass(WNDCLASS{kEventWindowClass, eventWindowProc, 0})) {
    return false;
  }
  eventWindow_ = ws.createWindow(kEventWindowClass, u"", WS_DISABLED, 0, 0, 0, 0, nullptr);
  if (!eventWindow_) return false;
  ws.setUserData(eventWindow_, reinterpret_cast<intptr_t>(this));

  // mpv itself starts on a thread of its own; the first call that needs it
  // waits for it (running()).
  start_ = takeMpvStart(options_);
  return true;
}

bool MpvEngine::running() {
  if (start_) {
    MpvStart::Outcome outcome = start_->finish();
    start_.reset();
    api_ = outcome.api;
    mpv_ = outcome.mpv;
    startError_ = std::move(outcome.error);
    version_ = std::move(outcome.version);
    if (mpv_) {
      api_.set_wakeup_callback(mpv_, &MpvEngine::wakeup, this);
      api_.observe_property(mpv_, kTimePosTag, "time-pos", MPV_FORMAT_DOUBLE);
      api_.observe_property(mpv_, kPauseTag, "pause", MPV_FORMAT_FLAG);
      if (volumeWanted_) {
        double v = volume_;
        api_.set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &v);
      }
      if (replayGain_ != 0) applyReplayGain();
      if (gapless_) applyGapless();
    }
  }
  return mpv_ != nullptr;
}

bool MpvEngine::runningNow() { return (!start_ || start_->done()) && running(); }

bool MpvEngine::nothingToDo() {
  // Nothing is open, so mpv's start need not be waited for: the call fails
  // only when mpv is known not to have started.
  return runningNow() || start_;
}

void MpvEngine::wakeup(void* self) { static_cast<MpvEngine*>(self)->postDrain(); }

void MpvEngine::postDrain() {
  if (eventWindow_ && !drainPosted_.exchange(true)) PostMessage(eventWindow_, kDrainMessage, 0, 0);
}

bool MpvEngine::command(const char* const* args) {
  return api_.command_async(mpv_, 0, const_cast<const char**>(args)) >= 0;
}

bool MpvEngine::setString(const char* name, const char* value) {
  return api_.set_property_async(mpv_, 0, name, MPV_FORMAT_STRING, &value) >= 0;
}

void MpvEngine::shutDown() {
  // A start that is done is joined and its mpv shut down; one still under
  // way is left to its thread (the program then ends without waiting).
  dropMpvStart(std::move(start_));
  if (mpv_) {
    api_.set_wakeup_callback(mpv_, nullptr, nullptr);
    api_.terminate_destroy(mpv_);
    mpv_ = nullptr;
  }
  if (eventWindow_) {
    windows().setUserData(eventWindow_, 0);
    windows().destroyWindow(eventWindow_);
    eventWindow_ = nullptr;
  }
  reports_.clear();
  listener_ = nullptr;
}

// ---- opening and closing ----

namespace {

// The playlist entry a loadfile command's result names, or −1.
int64_t playlistEntryOf(const mpv_node& result) {
  if (result.format != MPV_FORMAT_NODE_MAP) return -1;
  for (int i = 0; i < result.u.list->num; ++i) {
    if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
        result.u.list->values[i].format == MPV_FORMAT_INT64) {
      return result.u.list->values[i].u.int64;
    }
  }
  return -1;
}

}  // namespace


void MpvEngine::setPause(bool pause) {
  const char* value = pause ? "yes" : "no";
  api_.set_property_async(mpv_, 0, "pause", MPV_FORMAT_STRING, &value);
}

bool MpvEngine::load(bool startPlaying) {
  const std::string path = toNativePath(url_);
  setPause(!startPlaying);
  // "replace" drops the queued files with the rest of the playlist; those
  // kept are appended again once its reply names the new entry. The load
  // does not wait for mpv, whose core may be busy for seconds ending the
  // file before; mpv's playlist entry of the file comes with the reply
  // (onLoadReply), before the file starts.
  const char* args[] = {"loadfile", path.c_str(), "replace", nullptr};
  for (Queued& q : queued_) q = Queued{std::move(q.url), nextSerial_++};
  infos_.clear();
  adoptedSerial_ = 0;
  mpvMessages().newFile();
  audioFault_.clear();
  audioWords_.clear();
  if (api_.command_async(mpv_, kLoadReply | (openCount_ & kValueMask), args) < 0) return false;
  expectedEntry_ = -1;
  opening_ = true;
  replacePending_ = true;
  loaded_ = false;
  stopped_ = false;
  wantPlay_ = startPlaying;
  startedEntry_ = -1;
  heldAtEnd_ = -1;
  goingOn_ = false;
  timePos_ = duration_ = 0;
  tags_.clear();
  return true;
}

EngineResult MpvEngine::open(TrackStamp stamp, std::u16string_view path) {
  if (!running()) return EngineResult::Failed;
  // Only absolute file paths: a relative one could be taken for a protocol
  // ("ytdl://…") by mpv.
  if (!path.empty() && path[0] != u'\\') return EngineResult::InvalidPath;
  const TrackStamp before = stamp_;
  stamp_ = stamp;  // the reports this call leads to are about the new track
  pendingSeek_ = -1;
  if (path.empty()) {
    const bool wasOpen = !url_.empty();
    url_.clear();
    ++openCount_;
    opening_ = loaded_ = replacePending_ = false;
    expectedEntry_ = -1;
    adoptedSerial_ = 0;
    const char* args[] = {"stop", nullptr};
    command(args);
    forgetQueued();
    if (wasOpen) report(PlayState::Stopped);
    return EngineResult::Ok;
  }
  if (adoptQueued(path)) return EngineResult::Ok;
  // The first queued file opened afresh (the open one still plays, say):
  // the rest stay queued behind it. Any other file drops them all.
  if (!queued_.empty() && queued_.front().url == path) {
    queued_.erase(queued_.begin());
  } else {
    forgetQueued();
  }
  url_ = std::u16string(path);
  ++openCount_;
  if (load(false)) return EngineResult::Ok;
  stamp_ = before;
  return EngineResult::Failed;
}

void MpvEngine::close() {
  forgetQueued();
  url_.clear();
  ++openCount_;
  opening_ = loaded_ = replacePending_ = false;
  shutDown();
}

std::optional<std::u16string> MpvEngine::version() {
  // Waits for mpv's start; the version of an mpv that did not start is a
  // failure (status() says why).
  if (!running()) return std::nullopt;
  return utf8ToUtf16(version_);
}

std::u16string MpvEngine::status() {
  running();
  if (audioFault_.empty()) return utf8ToUtf16(startError_);
  // The output's own words may come in after the end of the file.
  return utf8ToUtf16(audioWords_.empty() ? audioFault_ : audioFault_ + " (" + audioWords_ + ")");
}

// ---- controls ----

bool MpvEngine::play() {
  const bool up = running();
  if (!up || url_.empty()) return up;
  stopped_ = false;
  wantPlay_ = true;
  if (loaded_ || opening_) {
    setPause(false);
    if (loaded_) report(PlayState::Playing);
    return true;
  }
  // A file taken over after it had played through: its end is still on
  // its way to the listener, and it is not played again before that.
  for (const Report& r : reports_) {
    if (r.open == openCount_ && (r.kind == Report::MediaError || r.state == PlayState::MediaEnded)) return true;
  }
  // The file ended or could not be opened: open it again from its start.
  return load(true);
}

bool MpvEngine::pause() {
  wantPlay_ = false;
  if (!loaded_ && !opening_) return nothingToDo();
  if (!running()) return false;
  setPause(true);
  if (loaded_ && !stopped_) report(PlayState::Paused);
  return true;
}

bool MpvEngine::stop() {
  wantPlay_ = false;
  if (!loaded_ && !opening_) {
    // The open file has ended: mpv may have gone on into a queued one,
    // which stops with the queue.
    if (!queued_.empty() && runningNow()) {
      const char* args[] = {"stop", nullptr};
      command(args);
      forgetQueued();
    }
    return nothingToDo();
  }
  if (!running()) return false;
  stopped_ = true;
  pendingSeek_ = -1;
  setPause(true);
  if (loaded_) {
    const char* args[] = {"seek", "0", "absolute+exact", nullptr};
    command(args);
    timePos_ = 0;
    report(PlayState::Stopped);
  }
  return true;
}

double MpvEngine::position() {
  // mpv's observed position: read without waiting for its core.
  return loaded_ && timePos_ > 0 ? timePos_ : 0;
}

bool MpvEngine::seek(double seconds) {
  if (!running()) return false;
  if (!(seconds >= 0)) seconds = 0;  // also NaN
  if (opening_) {
    pendingSeek_ = seconds;
    return true;
  }
  if (!loaded_) return true;
  const std::string target = std::to_string(seconds);
  const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
  if (!command(args)) return false;
  // Until mpv tells the position after the seek, the target stands for it.
  timePos_ = seconds;
  return true;
}

// ---- settings ----

std::optional<int32_t> MpvEngine::volume() {
  // While mpv still starts, the volume is the one it will be given.
  if (start_ && !start_->done()) return volume_;
  // mpv's volume changes only through setVolume: the one asked for is
  // its own, and reading it back would wait for mpv's core.
  if (!running()) return std::nullopt;
  return volume_;
}

bool MpvEngine::setVolume(int32_t volume) {
  volume_ = std::clamp(volume, 0, 100);
  if (start_ && !start_->done()) {
    volumeWanted_ = true;  // given to mpv when it is taken over
    return true;
  }
  if (!running()) return false;
  // Without waiting for mpv, whose core may be busy ending a file.
  double v = volume_;
  return api_.set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &v) >= 0;
}

bool MpvEngine::setMute(bool on) {
  if (!running()) return false;
  int flag = on ? 1 : 0;
  if (api_.set_property_async(mpv_, 0, "mute", MPV_FORMAT_FLAG, &flag) < 0) return false;
  mute_ = on;
  return true;
}

// ---- this system's own additions ----

bool MpvEngine::applyReplayGain() {
  static constexpr const char* kModes[] = {"no", "track", "album"};
  // mpv lowers a gain that would clip unless told otherwise; said here so.
  return setString("replaygain", kModes[replayGain_]) && setString("replaygain-clip", "yes");
}

bool MpvEngine::applyGapless() {
  // The next file's demuxer opens before the open one ends, and the audio
  // output stays open across the join.
  return setString("gapless-audio", gapless_ ? "yes" : "weak") &&
         setString("prefetch-playlist", gapless_ ? "yes" : "no");
}

bool MpvEngine::setGapless(bool on) {
  gapless_ = on;
  if (start_ && !start_->done()) return true;  // given to mpv when it is taken over
  if (!running()) return false;
  if (!gapless_ && clearQueue() != EngineResult::Ok && !url_.empty()) return false;
  return applyGapless();
}

void MpvEngine::forgetQueued() { queued_.clear(); }

MpvEngine::Queued* MpvEngine::queuedEntry(int64_t entry) {
  for (Queued& q : queued_) {
    if (q.entry == entry && entry >= 0) return &q;
  }
  return nullptr;
}

EngineResult MpvEngine::queueNext(std::u16string_view path) {
  if (path.empty() || path[0] != u'\\') return EngineResult::InvalidPath;
  if (!gapless_ || url_.empty() || !running()) return EngineResult::Failed;
  queued_.push_back(Queued{std::u16string(path), nextSerial_++});
  // While the open file's load waits for its reply, the append waits too:
  // the load would replace it.
  if (!replacePending_) appendQueued(queued_.back());
  return EngineResult::Ok;
}

EngineResult MpvEngine::clearQueue() {
  if (url_.empty() || !running()) return EngineResult::Failed;
  // Once begun, a queued file is the one playing: only open() takes it.
  if (!queued_.empty() && queued_.front().started) return EngineResult::Failed;
  if (!queued_.empty()) {
    // Every entry but the one playing goes (an append still on its way
    // runs before it).
    const char* clear[] = {"playlist-clear", nullptr};
    command(clear);
    forgetQueued();
  }
  return EngineResult::Ok;
}

void MpvEngine::appendQueued(Queued& q) {
  const std::string native = toNativePath(q.url);
  // "append-play" starts it when mpv has gone idle at the end of the open
  // file meanwhile; else it waits its turn. Appends run only once the open
  // file's entry is mpv's current one, so it never starts in its place.
  const char* args[] = {"loadfile", native.c_str(), "append-play", nullptr};
  q.appending = api_.command_async(mpv_, kAppendReply | (q.serial & kValueMask), args) >= 0;
}

void MpvEngine::onAppendReply(uint64_t serial, int error, const mpv_node& result) {
  const int64_t entry = error < 0 ? -1 : playlistEntryOf(result);
  for (Queued& q : queued_) {
    if (q.serial == serial) {
      q.appending = false;
      q.entry = entry;  // −1: not in mpv's playlist; opened afresh if it is asked for
      goOnIfHeld();
      return;
    }
  }
  if (serial != adoptedSerial_ || adoptedSerial_ == 0) return;  // dropped meanwhile
  adoptedSerial_ = 0;
  expectedEntry_ = entry;
  if (entry < 0 && opening_) {
    opening_ = false;
    playState_ = PlayState::Stopped;
    fireMediaError();
    return;
  }
  goOnIfHeld();
}

// open() of the first queued file once the open one has ended: mpv goes
// on into it (or has), so it is taken over as it stands, without waiting
// for mpv. While the open file still plays, or when the file is not in
// mpv's playlist, it is opened as any other.
bool MpvEngine::adoptQueued(std::u16string_view path) {
  if (queued_.empty() || queued_.front().url != path || loaded_ || opening_) return false;
  if (queued_.front().entry < 0 && !queued_.front().appending) return false;
  Queued next = std::move(queued_.front());
  queued_.erase(queued_.begin());
  url_ = next.url;
  ++openCount_;
  expectedEntry_ = next.entry;
  adoptedSerial_ = next.entry < 0 ? next.serial : 0;
  mpvMessages().newFile();
  audioFault_.clear();
  audioWords_.clear();
  pendingSeek_ = -1;
  stopped_ = false;
  wantPlay_ = true;  // it plays on from the join
  // startedEntry_ stays mpv's own: it may have gone on past this file.
  opening_ = true;
  loaded_ = false;
  timePos_ = duration_ = 0;
  tags_.clear();
  if (next.failed) {
    // mpv could not play it, and went on: reported as any file it cannot play.
    expectedEntry_ = -1;
    opening_ = false;
    playState_ = PlayState::Stopped;
    fireMediaError();
  } else if (next.ended) {
    // Played through already: opened, played and ended, as it went.
    expectedEntry_ = -1;
    opening_ = false;
    report(PlayState::Buffering);
    report(PlayState::Playing);
    report(PlayState::MediaEnded);
  } else if (next.loaded) {
    takeInfo(next.entry);
    onFileLoaded();
  }
  return true;
}

bool MpvEngine::setReplayGain(int32_t mode) {
  if (mode < 0 || mode > 2) return false;
  replayGain_ = mode;
  if (start_ && !start_->done()) return true;  // given to mpv when it is taken over
  if (!running()) return false;
  return applyReplayGain();
}

// ---- what the open file knows ----

double MpvEngine::duration() { return loaded_ && duration_ > 0 ? duration_ : 0; }

std::u16string MpvEngine::tag(std::u16string_view attribute) {
  if (!loaded_) return u"";
  for (const auto& [key, value] : tags_) {
    if (equalsIgnoreCase(key, attribute)) return value;
  }
  return u"";
}

void MpvEngine::requestInfo(int64_t entry) {
  infos_.push_back(FileInfo{entry, 0, 0, {}});
  const uint64_t value = static_cast<uint64_t>(entry) & kValueMask;
  if (api_.get_property_async(mpv_, kDurationReply | value, "duration", MPV_FORMAT_DOUBLE) >= 0) {
    ++infos_.back().pending;
  }
  if (api_.get_property_async(mpv_, kMetadataReply | value, "metadata", MPV_FORMAT_NODE) >= 0) {
    ++infos_.back().pending;
  }
  if (infos_.back().pending == 0) fileReady(entry);
}

void MpvEngine::onInfoReply(uint64_t tag, int error, const mpv_event_property& value) {
  const int64_t entry = static_cast<int64_t>(tag & kValueMask);
  auto info = std::find_if(infos_.begin(), infos_.end(), [&](const FileInfo& i) { return i.entry == entry; });
  if (info == infos_.end() || info->pending == 0) return;  // a file replaced, or ended, meanwhile
  if (error >= 0 && (tag & ~kValueMask) == kDurationReply && value.format == MPV_FORMAT_DOUBLE) {
    info->duration = *static_cast<double*>(value.data);
  } else if (error >= 0 && value.format == MPV_FORMAT_NODE) {
    const auto& node = *static_cast<mpv_node*>(value.data);
    if (node.format == MPV_FORMAT_NODE_MAP) {
      for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node& v = node.u.list->values[i];
        if (v.format == MPV_FORMAT_STRING) {
          info->tags.emplace_back(utf8ToUtf16(node.u.list->keys[i]), utf8ToUtf16(v.u.string));
        }
      }
    }
  }
  if (--info->pending == 0) fileReady(entry);
}

void MpvEngine::fileReady(int64_t entry) {
  if (opening_ && entry == expectedEntry_) {
    takeInfo(entry);
    onFileLoaded();
  } else if (Queued* q = queuedEntry(entry)) {
    q->loaded = true;
  }
}

void MpvEngine::finishInfo(int64_t entry) {
  for (FileInfo& info : infos_) {
    if (info.entry == entry && info.pending > 0) {
      info.pending = 0;
      fileReady(entry);
      return;
    }
  }
}

void MpvEngine::takeInfo(int64_t entry) {
  auto info = std::find_if(infos_.begin(), infos_.end(), [&](const FileInfo& i) { return i.entry == entry; });
  if (info == infos_.end()) return;
  duration_ = info->duration;
  tags_ = std::move(info->tags);
  infos_.erase(info);
}

// ---- events ----

void MpvEngine::drainEvents() {
  drainPosted_ = false;
  if (!running()) return;
  while (mpv_) {
    mpv_event* ev = api_.wait_event(mpv_, 0);
    if (ev->event_id == MPV_EVENT_NONE) break;
    switch (ev->event_id) {
      case MPV_EVENT_COMMAND_REPLY: {
        const uint64_t kind = ev->reply_userdata & ~kValueMask;
        const mpv_node& result = static_cast<mpv_event_command*>(ev->data)->result;
        if (kind == kLoadReply) onLoadReply(ev->reply_userdata, ev->error, result);
        if (kind == kAppendReply) onAppendReply(ev->reply_userdata & kValueMask, ev->error, result);
        break;
      }
      case MPV_EVENT_GET_PROPERTY_REPLY:
        onInfoReply(ev->reply_userdata, ev->error, *static_cast<mpv_event_property*>(ev->data));
        break;
      case MPV_EVENT_PROPERTY_CHANGE: {
        // The position of the file mpv plays, when that is the open one.
        const auto& change = *static_cast<mpv_event_property*>(ev->data);
        if (ev->reply_userdata == kTimePosTag && change.format == MPV_FORMAT_DOUBLE && expectedEntry_ >= 0 &&
            startedEntry_ == expectedEntry_) {
          timePos_ = *static_cast<double*>(change.data);
        }
        // The end of a file mpv goes on from is told too, for a moment: it
        // holds the file only where it pauses there itself, which it may do
        // a little later (once the output has played what it was given).
        if (change.format == MPV_FORMAT_FLAG && (ev->reply_userdata == kPauseTag ||
                                                  (ev->reply_userdata == eofTag_ && eofTag_ != 0))) {
          const bool on = *static_cast<int*>(change.data) != 0;
          (ev->reply_userdata == kPauseTag ? mpvPaused_ : atEnd_) = on;
          if (atEnd_ && mpvPaused_) onEndReached();
        }
        break;
      }
      case MPV_EVENT_START_FILE:
        heldAtEnd_ = -1;
        goingOn_ = false;
        startedEntry_ = static_cast<mpv_event_start_file*>(ev->data)->playlist_entry_id;
        watchEnd(startedEntry_);
        if (Queued* q = queuedEntry(startedEntry_)) q->started = true;
        break;
      case MPV_EVENT_FILE_LOADED:
        // A loadfile's reply comes before the file it opens starts: while
        // it is awaited, the file loaded is one replaced.
        if (startedEntry_ >= 0 && (startedEntry_ == expectedEntry_ || queuedEntry(startedEntry_))) {
          requestInfo(startedEntry_);
        }
        break;
      case MPV_EVENT_END_FILE: {
        auto* end = static_cast<mpv_event_end_file*>(ev->data);
        finishInfo(end->playlist_entry_id);
        onEndFile(end->reason, end->error, end->playlist_entry_id);
        // What is known of a file that ended is kept only for a queued one,
        // until it is taken over.
        if (!queuedEntry(end->playlist_entry_id)) {
          std::erase_if(infos_, [&](const FileInfo& i) { return i.entry == end->playlist_entry_id; });
        }
        break;
      }
      case MPV_EVENT_LOG_MESSAGE:
        onLogMessage(*static_cast<mpv_event_log_message*>(ev->data));
        break;
      default:
        break;
    }
  }
  deliverReports();
}

// mpv keeps the last file of its playlist open at its end, paused, rather
// than going idle (keep-open): idle, it would close the audio output, and
// the next file would open it anew. An output that writes a file (pcm)
// would start that file again, and one that plays faster than real time
// (the untimed null output, pcm) reaches the end of a short track before
// the program has queued the one after it. The end counts as the file's
// end, as mpv's own end-file report would.
void MpvEngine::onEndReached() {
  const int64_t entry = startedEntry_;
  if (entry < 0 || entry == heldAtEnd_) return;
  heldAtEnd_ = entry;
  finishInfo(entry);
  onEndFile(MPV_END_FILE_REASON_EOF, 0, entry);
  if (!queuedEntry(entry)) {
    std::erase_if(infos_, [&](const FileInfo& i) { return i.entry == entry; });
  }
  goOnIfHeld();
}

// mpv tells an observed property's changes against the value it told
// last: a short file that reaches its end right after the one before did
// could leave "eof-reached" true as last told, and say nothing. Each file
// is watched by an observation of its own, which starts with the value as
// it stands.
void MpvEngine::watchEnd(int64_t entry) {
  if (eofTag_ != 0) api_.unobserve_property(mpv_, eofTag_);
  atEnd_ = false;  // until the new observation tells
  eofTag_ = kEofTag | (static_cast<uint64_t>(entry) & kValueMask);
  api_.observe_property(mpv_, eofTag_, "eof-reached", MPV_FORMAT_FLAG);
}

// A file queued once mpv held the one before at its end: mpv goes on into
// it by itself as soon as it is in the playlist (the held file is the last
// one no longer), but it paused at the end it held, and would start the
// next file paused. It plays on, as it would have without the hold.
void MpvEngine::goOnIfHeld() {
  if (heldAtEnd_ < 0 || heldAtEnd_ != startedEntry_ || goingOn_) return;
  // The file taken over from the queue, or one still queued, that mpv has
  // in its playlist and has not begun.
  bool next = expectedEntry_ >= 0 && expectedEntry_ != heldAtEnd_;
  for (const Queued& q : queued_) next = next || (q.entry >= 0 && !q.started && !q.failed);
  if (!next) return;
  setPause(false);
  goingOn_ = true;
}

void MpvEngine::onFileLoaded() {
  opening_ = false;
  loaded_ = true;
  if (pendingSeek_ >= 0) {
    const std::string target = std::to_string(pendingSeek_);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    command(args);
    timePos_ = pendingSeek_;
    pendingSeek_ = -1;
  }
  report(PlayState::Buffering);
  report(stopped_ ? PlayState::Stopped : wantPlay_ ? PlayState::Playing : PlayState::Paused);
}

void MpvEngine::onLoadReply(uint64_t tag, int error, const mpv_node& result) {
  if (tag != (kLoadReply | (openCount_ & kValueMask)) || !opening_) return;  // a file replaced meanwhile
  replacePending_ = false;
  if (error < 0) {
    opening_ = false;
    playState_ = PlayState::Stopped;
    fireMediaError();
    return;
  }
  expectedEntry_ = playlistEntryOf(result);
  // The files queued meanwhile follow it now.
  for (Queued& q : queued_) {
    if (q.entry < 0 && !q.appending) appendQueued(q);
  }
}

void MpvEngine::onLogMessage(const mpv_event_log_message& message) {
  const std::string_view prefix = message.prefix ? message.prefix : "";
  const std::string_view text = message.text ? message.text : "";
  mpvMessages().add("mpv " + std::string(prefix), text);
  // The audio output's own words on why it failed, for the fault text.
  if (prefix.substr(0, 3) == "ao/" && message.log_level <= MPV_LOG_LEVEL_ERROR) {
    audioWords_ = std::string(text.substr(0, text.find_last_not_of("\r\n") + 1));
  }
}

void MpvEngine::onEndFile(int reason, int error, int64_t entry) {
  // A queued file played through before it was taken over: its taking over
  // reports its end at once. One that failed gives the queue up, and what
  // it held is opened afresh if it is asked for.
  if (Queued* q = queuedEntry(entry)) {
    if (reason == MPV_END_FILE_REASON_EOF && q->loaded) {
      q->ended = true;
    } else if (reason == MPV_END_FILE_REASON_STOP) {
      // Passed over: mpv stopped it without its being replaced (a step on
      // that mpv took while it had already gone on into this one). It no
      // longer comes by itself: it is opened afresh if it is asked for,
      // rather than awaited.
      q->entry = -1;
      q->started = q->loaded = false;
    } else if (reason == MPV_END_FILE_REASON_EOF || reason == MPV_END_FILE_REASON_ERROR ||
               reason == MPV_END_FILE_REASON_REDIRECT) {
      // mpv could not play it and goes on to the next; its taking over
      // reports it as a file that cannot be played.
      q->failed = true;
      if (reason == MPV_END_FILE_REASON_ERROR && error == MPV_ERROR_AO_INIT_FAILED) {
        // Nothing can play until the audio output opens: mpv would go on
        // into the queued files and fail on each.
        const char* args[] = {"stop", nullptr};
        command(args);
        forgetQueued();
      }
    }
    return;
  }
  if (entry != expectedEntry_ || expectedEntry_ < 0) return;  // a file replaced earlier
  const bool wasLoaded = loaded_;
  opening_ = loaded_ = false;
  expectedEntry_ = -1;
  if (reason == MPV_END_FILE_REASON_ERROR && error == MPV_ERROR_AO_INIT_FAILED) {
    // Nothing can play until the audio output opens: not a fault of this
    // file. The next play tries the output again.
    audioFault_ = options_.audioOutput.empty() ? std::string("no audio output can be opened")
                                               : "the audio output " + options_.audioOutput + " cannot be opened";
    // mpv would go on into the queued files and fail on each: it stops.
    if (!queued_.empty()) {
      const char* args[] = {"stop", nullptr};
      command(args);
      forgetQueued();
    }
    playState_ = PlayState::Stopped;
    fireError();
    return;
  }
  if (reason == MPV_END_FILE_REASON_EOF && wasLoaded) {
    report(PlayState::MediaEnded);
  } else if (reason == MPV_END_FILE_REASON_ERROR || reason == MPV_END_FILE_REASON_REDIRECT ||
             reason == MPV_END_FILE_REASON_EOF) {
    // A playlist file would make mpv go on with whatever it lists: stop it.
    if (reason == MPV_END_FILE_REASON_REDIRECT) {
      const char* args[] = {"stop", nullptr};
      command(args);
      forgetQueued();
    }
    playState_ = PlayState::Stopped;
    fireMediaError();
  }
}

void MpvEngine::report(PlayState state) {
  if (state == playState_) return;
  playState_ = state;
  queueReport(Report::State, state);
}

void MpvEngine::fireError() { queueReport(Report::Error, PlayState::Undefined); }
void MpvEngine::fireMediaError() { queueReport(Report::MediaError, PlayState::Undefined); }

void MpvEngine::queueReport(Report::Kind kind, PlayState state) {
  reports_.push_back(Report{kind, state, openCount_, stamp_});
  postDrain();
}

void MpvEngine::deliverReports() {
  // The listener may end the engine while it is told.
  const std::shared_ptr<bool> alive = alive_;
  while (*alive && !reports_.empty()) {
    const Report r = reports_.front();
    reports_.erase(reports_.begin());
    if (r.open != openCount_ || !listener_) continue;  // about a file replaced since
    if (r.kind == Report::State) {
      listener_->onPlayState(r.stamp, r.state);
    } else if (r.kind == Report::Error) {
      listener_->onOutputError(r.stamp);
    } else {
      listener_->onMediaError(r.stamp);
    }
  }
}

}  // namespace lumo::platform
