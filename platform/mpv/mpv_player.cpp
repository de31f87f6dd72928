#include "platform/mpv/mpv_player.h"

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
    if (auto* player = reinterpret_cast<MpvPlayer*>(windows().userData(hwnd))) player->drainEvents();
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

template <typename T>
HRESULT setNull(T** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

template <typename T>
HRESULT setValue(T* out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT setText(BSTR* out, std::u16string_view text) {
  if (!out) return E_POINTER;
  *out = sysAllocString(text);
  return S_OK;
}

// A small object offering one custom interface (besides IUnknown and
// IDispatch) that counts its references and deletes itself at zero. Its
// automation members are not offered: the program reaches it through the
// custom interface.
template <typename Derived, typename Interface, const IID& kInterfaceId>
class SmallObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kInterfaceId) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete static_cast<Derived*>(this);
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* count) override { return setValue<UINT>(count, 0); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    setNull(out);
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

// The media object of the open file: answers from the player while that
// file stays open, neutral values once another one was opened.
class MpvMedia final : public SmallObject<MpvMedia, IWMPMedia, IID_IWMPMedia> {
 public:
  explicit MpvMedia(MpvPlayer* player) : player_(player), openCount_(player->openCount()) {
    player_->AddRef();
  }

  HRESULT get_isIdentical(IWMPMedia* other, VARIANT_BOOL* out) override {
    return setValue<VARIANT_BOOL>(out, other == this ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT get_sourceURL(BSTR* out) override { return setText(out, current() ? player_->url() : u""); }
  HRESULT get_name(BSTR* out) override { return setText(out, u""); }
  HRESULT put_name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_imageSourceWidth(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT get_imageSourceHeight(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT get_markerCount(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT getMarkerTime(int32_t, double* out) override { return setValue<double>(out, 0); }
  HRESULT getMarkerName(int32_t, BSTR* out) override { return setText(out, u""); }
  HRESULT get_duration(double* out) override {
    return setValue<double>(out, current() ? player_->duration() : 0);
  }
  HRESULT get_durationString(BSTR* out) override { return setText(out, u""); }
  HRESULT get_attributeCount(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT getAttributeName(int32_t, BSTR* out) override { return setText(out, u""); }
  HRESULT getItemInfo(BSTR name, BSTR* out) override {
    return setText(out, current() ? player_->tagText(bstrView(name)) : u"");
  }
  HRESULT setItemInfo(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT getItemInfoByAtom(int32_t, BSTR* out) override { return setText(out, u""); }
  HRESULT isMemberOf(IWMPPlaylist*, VARIANT_BOOL* out) override {
    return setValue<VARIANT_BOOL>(out, VARIANT_FALSE);
  }
  HRESULT isReadOnlyItem(BSTR, VARIANT_BOOL* out) override {
    return setValue<VARIANT_BOOL>(out, VARIANT_TRUE);
  }

 private:
  friend class SmallObject<MpvMedia, IWMPMedia, IID_IWMPMedia>;
  ~MpvMedia() { player_->Release(); }
  bool current() const { return player_->openCount() == openCount_ && !player_->url().empty(); }
  MpvPlayer* player_;
  uint64_t openCount_;
};

// The current playlist: the one file set by put_URL, or nothing.
class MpvPlaylist final : public SmallObject<MpvPlaylist, IWMPPlaylist, IID_IWMPPlaylist> {
 public:
  explicit MpvPlaylist(MpvPlayer* player) : player_(player) { player_->AddRef(); }

  HRESULT get_count(int32_t* out) override {
    return setValue<int32_t>(out, player_->url().empty() ? 0 : 1);
  }
  HRESULT get_name(BSTR* out) override { return setText(out, u""); }
  HRESULT put_name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_attributeCount(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT get_attributeName(int32_t, BSTR* out) override { return setText(out, u""); }
  HRESULT get_Item(int32_t index, IWMPMedia** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0 || player_->url().empty()) return E_INVALIDARG;
    *out = new MpvMedia(player_);
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT getItemInfo(BSTR, BSTR* out) override { return setText(out, u""); }
  HRESULT setItemInfo(BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT get_isIdentical(IWMPPlaylist* other, VARIANT_BOOL* out) override {
    return setValue<VARIANT_BOOL>(out, other == this ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT clear() override { return E_NOTIMPL; }
  HRESULT insertItem(int32_t, IWMPMedia*) override { return E_NOTIMPL; }
  HRESULT appendItem(IWMPMedia*) override { return E_NOTIMPL; }
  HRESULT removeItem(IWMPMedia*) override { return E_NOTIMPL; }
  HRESULT moveItem(int32_t, int32_t) override { return E_NOTIMPL; }

 private:
  friend class SmallObject<MpvPlaylist, IWMPPlaylist, IID_IWMPPlaylist>;
  ~MpvPlaylist() { player_->Release(); }
  MpvPlayer* player_;
};

}  // namespace

// ---- connection points ----

HRESULT MpvConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG MpvConnectionPoint::AddRef() { return owner_->AddRef(); }
ULONG MpvConnectionPoint::Release() { return owner_->Release(); }

HRESULT MpvConnectionPoint::GetConnectionInterface(IID* out) {
  if (!out) return E_POINTER;
  *out = iid_;
  return S_OK;
}

HRESULT MpvConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void* face = nullptr;
  // The dispatch events may also be taken by a plain IDispatch.
  if (FAILED(sink->QueryInterface(iid_, &face)) &&
      (iid_ != IID_WMPOCXEvents || FAILED(sink->QueryInterface(IID_IDispatch, &face)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  connections_.push_back(Connection{nextCookie_, static_cast<IUnknown*>(face)});
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT MpvConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie == cookie) {
      IUnknown* sink = it->sink;
      connections_.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

std::vector<IUnknown*> MpvConnectionPoint::sinks() const {
  std::vector<IUnknown*> out;
  for (const auto& c : connections_) {
    c.sink->AddRef();
    out.push_back(c.sink);
  }
  return out;
}

void MpvConnectionPoint::disconnectAll() {
  auto connections = std::move(connections_);
  connections_.clear();
  for (auto& c : connections) c.sink->Release();
}

// ---- the player ----

MpvPlayer::MpvPlayer(const PlayerControlOptions& options)
    : options_(options),
      customEvents_(this, IID_IWMPEvents),
      dispatchEvents_(this, IID_WMPOCXEvents) {}

MpvPlayer::~MpvPlayer() { shutDown(); }

MpvPlayer* MpvPlayer::create(const PlayerControlOptions& options) {
  auto* player = new MpvPlayer(options);
  if (!player->start()) {
    delete player;
    return nullptr;
  }
  return player;
}

bool MpvPlayer::start() {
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

bool MpvPlayer::running() {
  if (start_) {
    MpvStart::Outcome outcome = start_->finish();
    start_.reset();
    api_ = outcome.api;
    mpv_ = outcome.mpv;
    startError_ = std::move(outcome.error);
    version_ = std::move(outcome.version);
    if (mpv_) {
      api_.set_wakeup_callback(mpv_, &MpvPlayer::wakeup, this);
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

bool MpvPlayer::runningNow() { return (!start_ || start_->done()) && running(); }

HRESULT MpvPlayer::nothingToDo() {
  // Nothing is open, so mpv's start need not be waited for: the call fails
  // only when mpv is known not to have started.
  return runningNow() || start_ ? S_OK : E_FAIL;
}

void MpvPlayer::wakeup(void* self) { static_cast<MpvPlayer*>(self)->postDrain(); }

void MpvPlayer::postDrain() {
  if (eventWindow_ && !drainPosted_.exchange(true)) PostMessage(eventWindow_, kDrainMessage, 0, 0);
}

bool MpvPlayer::command(const char* const* args) {
  return api_.command_async(mpv_, 0, const_cast<const char**>(args)) >= 0;
}

bool MpvPlayer::setString(const char* name, const char* value) {
  return api_.set_property_async(mpv_, 0, name, MPV_FORMAT_STRING, &value) >= 0;
}

void MpvPlayer::shutDown() {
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
  customEvents_.disconnectAll();
  dispatchEvents_.disconnectAll();
}

HRESULT MpvPlayer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWMPPlayer || iid == IID_IWMPCore) {
    *out = static_cast<IWMPPlayer*>(this);
  } else if (iid == IID_IWMPControls) {
    *out = static_cast<IWMPControls*>(this);
  } else if (iid == IID_IWMPSettings) {
    *out = static_cast<IWMPSettings*>(this);
  } else if (iid == IID_IConnectionPointContainer) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else if (iid == IID_ILumoPlayerExtras) {
    *out = static_cast<ILumoPlayerExtras*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG MpvPlayer::AddRef() { return ++refs_; }

ULONG MpvPlayer::Release() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT MpvPlayer::GetTypeInfoCount(UINT* count) { return setValue<UINT>(count, 0); }
HRESULT MpvPlayer::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  setNull(out);
  return E_NOTIMPL;
}
HRESULT MpvPlayer::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT MpvPlayer::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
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


void MpvPlayer::setPause(bool pause) {
  const char* value = pause ? "yes" : "no";
  api_.set_property_async(mpv_, 0, "pause", MPV_FORMAT_STRING, &value);
}

bool MpvPlayer::load(bool startPlaying) {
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

HRESULT MpvPlayer::put_URL(BSTR url) {
  if (!running()) return E_FAIL;
  const std::u16string_view path = bstrView(url);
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
    if (wasOpen) report(wmppsStopped);
    return S_OK;
  }
  // Only absolute file paths: a relative one could be taken for a protocol
  // ("ytdl://…") by mpv.
  if (path[0] != u'\\') return E_INVALIDARG;
  if (adoptQueued(path)) return S_OK;
  // The first queued file opened afresh (the open one still plays, say):
  // the rest stay queued behind it. Any other file drops them all.
  if (!queued_.empty() && queued_.front().url == path) {
    queued_.erase(queued_.begin());
  } else {
    forgetQueued();
  }
  url_ = std::u16string(path);
  ++openCount_;
  return load(false) ? S_OK : E_FAIL;
}

HRESULT MpvPlayer::close() {
  forgetQueued();
  url_.clear();
  ++openCount_;
  opening_ = loaded_ = replacePending_ = false;
  shutDown();
  return S_OK;
}

HRESULT MpvPlayer::get_URL(BSTR* out) { return setText(out, url_); }
HRESULT MpvPlayer::get_openState(int32_t* out) {
  // wmposMediaOpen (13) once loaded, wmposMediaOpening (12) while opening.
  return setValue<int32_t>(out, loaded_ ? 13 : opening_ ? 12 : 0);
}
HRESULT MpvPlayer::get_playState(int32_t* out) { return setValue<int32_t>(out, playState_); }
HRESULT MpvPlayer::get_controls(IWMPControls** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IWMPControls*>(this);
  AddRef();
  return S_OK;
}
HRESULT MpvPlayer::get_settings(IWMPSettings** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IWMPSettings*>(this);
  AddRef();
  return S_OK;
}
HRESULT MpvPlayer::get_currentMedia(IWMPMedia** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (url_.empty()) return S_FALSE;
  *out = new MpvMedia(this);
  (*out)->AddRef();
  return S_OK;
}
HRESULT MpvPlayer::put_currentMedia(IWMPMedia*) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_mediaCollection(IWMPMediaCollection** out) { setNull(out); return E_NOTIMPL; }
HRESULT MpvPlayer::get_playlistCollection(IWMPPlaylistCollection** out) { setNull(out); return E_NOTIMPL; }
HRESULT MpvPlayer::get_versionInfo(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Waits for mpv's start; the version of an mpv that did not start is a
  // failure (get_status says why).
  if (!running()) return E_FAIL;
  *out = sysAllocString(utf8ToUtf16(version_));
  return S_OK;
}
HRESULT MpvPlayer::launchURL(BSTR) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_network(IWMPNetwork** out) { setNull(out); return E_NOTIMPL; }
HRESULT MpvPlayer::get_currentPlaylist(IWMPPlaylist** out) {
  if (!out) return E_POINTER;
  *out = new MpvPlaylist(this);
  (*out)->AddRef();
  return S_OK;
}
HRESULT MpvPlayer::put_currentPlaylist(IWMPPlaylist*) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_cdromCollection(IWMPCdromCollection** out) { setNull(out); return E_NOTIMPL; }
HRESULT MpvPlayer::get_closedCaption(IWMPClosedCaption** out) { setNull(out); return E_NOTIMPL; }
HRESULT MpvPlayer::get_isOnline(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_FALSE); }
HRESULT MpvPlayer::get_Error(IWMPError** out) { setNull(out); return E_NOTIMPL; }
HRESULT MpvPlayer::get_status(BSTR* out) {
  if (!out) return E_POINTER;
  running();
  if (audioFault_.empty()) return setText(out, utf8ToUtf16(startError_));
  // The output's own words may come in after the end of the file.
  return setText(out, utf8ToUtf16(audioWords_.empty() ? audioFault_ : audioFault_ + " (" + audioWords_ + ")"));
}
HRESULT MpvPlayer::get_enabled(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_TRUE); }
HRESULT MpvPlayer::put_enabled(VARIANT_BOOL) { return S_OK; }
HRESULT MpvPlayer::get_fullScreen(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_FALSE); }
HRESULT MpvPlayer::put_fullScreen(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_enableContextMenu(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_FALSE); }
HRESULT MpvPlayer::put_enableContextMenu(VARIANT_BOOL) { return S_OK; }
HRESULT MpvPlayer::put_uiMode(BSTR) { return S_OK; }
HRESULT MpvPlayer::get_uiMode(BSTR* out) { return setText(out, u"invisible"); }

// ---- controls ----

HRESULT MpvPlayer::get_isAvailable(BSTR, VARIANT_BOOL* out) {
  return setValue<VARIANT_BOOL>(out, url_.empty() ? VARIANT_FALSE : VARIANT_TRUE);
}

HRESULT MpvPlayer::play() {
  const bool up = running();
  if (!up || url_.empty()) return up ? S_OK : E_FAIL;
  stopped_ = false;
  wantPlay_ = true;
  if (loaded_ || opening_) {
    setPause(false);
    if (loaded_) report(wmppsPlaying);
    return S_OK;
  }
  // A file taken over after it had played through: its end is still on
  // its way to the sinks, and it is not played again before that.
  for (const Report& r : reports_) {
    if (r.open == openCount_ && (r.kind == Report::MediaError || r.state == wmppsMediaEnded)) return S_OK;
  }
  // The file ended or could not be opened: open it again from its start.
  return load(true) ? S_OK : E_FAIL;
}

HRESULT MpvPlayer::pause() {
  wantPlay_ = false;
  if (!loaded_ && !opening_) return nothingToDo();
  if (!running()) return E_FAIL;
  setPause(true);
  if (loaded_ && !stopped_) report(wmppsPaused);
  return S_OK;
}

HRESULT MpvPlayer::stop() {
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
  if (!running()) return E_FAIL;
  stopped_ = true;
  pendingSeek_ = -1;
  setPause(true);
  if (loaded_) {
    const char* args[] = {"seek", "0", "absolute+exact", nullptr};
    command(args);
    timePos_ = 0;
    report(wmppsStopped);
  }
  return S_OK;
}

HRESULT MpvPlayer::fastForward() { return E_NOTIMPL; }
HRESULT MpvPlayer::fastReverse() { return E_NOTIMPL; }

HRESULT MpvPlayer::get_currentPosition(double* out) {
  if (!out) return E_POINTER;
  // mpv's observed position: read without waiting for its core.
  *out = loaded_ && timePos_ > 0 ? timePos_ : 0;
  return S_OK;
}

HRESULT MpvPlayer::put_currentPosition(double seconds) {
  if (!running()) return E_FAIL;
  if (!(seconds >= 0)) seconds = 0;  // also NaN
  if (opening_) {
    pendingSeek_ = seconds;
    return S_OK;
  }
  if (!loaded_) return S_OK;
  const std::string target = std::to_string(seconds);
  const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
  if (!command(args)) return E_FAIL;
  // Until mpv tells the position after the seek, the target stands for it.
  timePos_ = seconds;
  return S_OK;
}

HRESULT MpvPlayer::get_currentPositionString(BSTR* out) { return setText(out, u""); }
HRESULT MpvPlayer::next() { return E_NOTIMPL; }
HRESULT MpvPlayer::previous() { return E_NOTIMPL; }
HRESULT MpvPlayer::get_currentItem(IWMPMedia** out) { return get_currentMedia(out); }
HRESULT MpvPlayer::put_currentItem(IWMPMedia*) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_currentMarker(int32_t* out) { return setValue<int32_t>(out, 0); }
HRESULT MpvPlayer::put_currentMarker(int32_t) { return E_NOTIMPL; }
HRESULT MpvPlayer::playItem(IWMPMedia*) { return E_NOTIMPL; }

// ---- settings ----

HRESULT MpvPlayer::get_autoStart(VARIANT_BOOL* out) { return setValue(out, autoStart_); }
HRESULT MpvPlayer::put_autoStart(VARIANT_BOOL on) {
  // Files always open paused; the program starts them itself.
  autoStart_ = on;
  return S_OK;
}

HRESULT MpvPlayer::get_volume(int32_t* out) {
  if (!out) return E_POINTER;
  *out = 0;
  // While mpv still starts, the volume is the one it will be given.
  if (start_ && !start_->done()) {
    *out = volume_;
    return S_OK;
  }
  // mpv's volume changes only through put_volume: the one asked for is
  // its own, and reading it back would wait for mpv's core.
  if (!running()) return E_FAIL;
  *out = volume_;
  return S_OK;
}

HRESULT MpvPlayer::put_volume(int32_t volume) {
  volume_ = std::clamp(volume, 0, 100);
  if (start_ && !start_->done()) {
    volumeWanted_ = true;  // given to mpv when it is taken over
    return S_OK;
  }
  if (!running()) return E_FAIL;
  // Without waiting for mpv, whose core may be busy ending a file.
  double v = volume_;
  return api_.set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &v) >= 0 ? S_OK : E_FAIL;
}

HRESULT MpvPlayer::get_mute(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  // mpv's mute changes only through put_mute: the one asked for is its own.
  *out = mute_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MpvPlayer::put_mute(VARIANT_BOOL on) {
  if (!running()) return E_FAIL;
  int flag = on ? 1 : 0;
  if (api_.set_property_async(mpv_, 0, "mute", MPV_FORMAT_FLAG, &flag) < 0) return E_FAIL;
  mute_ = on != VARIANT_FALSE;
  return S_OK;
}

HRESULT MpvPlayer::get_enableErrorDialogs(VARIANT_BOOL* out) { return setValue(out, errorDialogs_); }
HRESULT MpvPlayer::put_enableErrorDialogs(VARIANT_BOOL on) {
  errorDialogs_ = on;  // the control never shows a dialog
  return S_OK;
}

HRESULT MpvPlayer::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IWMPEvents && !options_.dispatchEventsOnly) {
    *out = &customEvents_;
  } else if (iid == IID_WMPOCXEvents) {
    *out = &dispatchEvents_;
  } else {
    return CONNECT_E_NOCONNECTION;
  }
  (*out)->AddRef();
  return S_OK;
}

// ---- this system's own additions ----

bool MpvPlayer::applyReplayGain() {
  static constexpr const char* kModes[] = {"no", "track", "album"};
  // mpv lowers a gain that would clip unless told otherwise; said here so.
  return setString("replaygain", kModes[replayGain_]) && setString("replaygain-clip", "yes");
}

bool MpvPlayer::applyGapless() {
  // The next file's demuxer opens before the open one ends, and the audio
  // output stays open across the join.
  return setString("gapless-audio", gapless_ ? "yes" : "weak") &&
         setString("prefetch-playlist", gapless_ ? "yes" : "no");
}

HRESULT MpvPlayer::put_gapless(VARIANT_BOOL on) {
  gapless_ = on != VARIANT_FALSE;
  if (start_ && !start_->done()) return S_OK;  // given to mpv when it is taken over
  if (!running()) return E_FAIL;
  if (!gapless_) {
    const HRESULT hr = queueNext(nullptr);
    if (FAILED(hr) && !url_.empty()) return hr;
  }
  return applyGapless() ? S_OK : E_FAIL;
}

void MpvPlayer::forgetQueued() { queued_.clear(); }

MpvPlayer::Queued* MpvPlayer::queuedEntry(int64_t entry) {
  for (Queued& q : queued_) {
    if (q.entry == entry && entry >= 0) return &q;
  }
  return nullptr;
}

HRESULT MpvPlayer::queueNext(BSTR url) {
  const std::u16string_view path = bstrView(url);
  if (!path.empty() && path[0] != u'\\') return E_INVALIDARG;
  if ((!gapless_ && !path.empty()) || url_.empty() || !running()) return E_FAIL;
  if (path.empty()) {
    // Once begun, a queued file is the one playing: only put_URL takes it.
    if (!queued_.empty() && queued_.front().started) return E_FAIL;
    if (!queued_.empty()) {
      // Every entry but the one playing goes (an append still on its way
      // runs before it).
      const char* clear[] = {"playlist-clear", nullptr};
      command(clear);
      forgetQueued();
    }
    return S_OK;
  }
  queued_.push_back(Queued{std::u16string(path), nextSerial_++});
  // While the open file's load waits for its reply, the append waits too:
  // the load would replace it.
  if (!replacePending_) appendQueued(queued_.back());
  return S_OK;
}

void MpvPlayer::appendQueued(Queued& q) {
  const std::string native = toNativePath(q.url);
  // "append-play" starts it when mpv has gone idle at the end of the open
  // file meanwhile; else it waits its turn. Appends run only once the open
  // file's entry is mpv's current one, so it never starts in its place.
  const char* args[] = {"loadfile", native.c_str(), "append-play", nullptr};
  q.appending = api_.command_async(mpv_, kAppendReply | (q.serial & kValueMask), args) >= 0;
}

void MpvPlayer::onAppendReply(uint64_t serial, int error, const mpv_node& result) {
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
    playState_ = wmppsStopped;
    fireMediaError();
    return;
  }
  goOnIfHeld();
}

// put_URL of the first queued file once the open one has ended: mpv goes
// on into it (or has), so it is taken over as it stands, without waiting
// for mpv. While the open file still plays, or when the file is not in
// mpv's playlist, it is opened as any other.
bool MpvPlayer::adoptQueued(std::u16string_view path) {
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
    playState_ = wmppsStopped;
    fireMediaError();
  } else if (next.ended) {
    // Played through already: opened, played and ended, as it went.
    expectedEntry_ = -1;
    opening_ = false;
    report(wmppsBuffering);
    report(wmppsPlaying);
    report(wmppsMediaEnded);
  } else if (next.loaded) {
    takeInfo(next.entry);
    onFileLoaded();
  }
  return true;
}

HRESULT MpvPlayer::put_replayGain(int32_t mode) {
  if (mode < 0 || mode > 2) return E_INVALIDARG;
  replayGain_ = mode;
  if (start_ && !start_->done()) return S_OK;  // given to mpv when it is taken over
  if (!running()) return E_FAIL;
  return applyReplayGain() ? S_OK : E_FAIL;
}

// ---- what the open file knows ----

double MpvPlayer::duration() { return loaded_ && duration_ > 0 ? duration_ : 0; }

std::u16string MpvPlayer::tagText(std::u16string_view attribute) {
  if (!loaded_) return u"";
  for (const auto& [key, value] : tags_) {
    if (equalsIgnoreCase(key, attribute)) return value;
  }
  return u"";
}

void MpvPlayer::requestInfo(int64_t entry) {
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

void MpvPlayer::onInfoReply(uint64_t tag, int error, const mpv_event_property& value) {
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

void MpvPlayer::fileReady(int64_t entry) {
  if (opening_ && entry == expectedEntry_) {
    takeInfo(entry);
    onFileLoaded();
  } else if (Queued* q = queuedEntry(entry)) {
    q->loaded = true;
  }
}

void MpvPlayer::finishInfo(int64_t entry) {
  for (FileInfo& info : infos_) {
    if (info.entry == entry && info.pending > 0) {
      info.pending = 0;
      fileReady(entry);
      return;
    }
  }
}

void MpvPlayer::takeInfo(int64_t entry) {
  auto info = std::find_if(infos_.begin(), infos_.end(), [&](const FileInfo& i) { return i.entry == entry; });
  if (info == infos_.end()) return;
  duration_ = info->duration;
  tags_ = std::move(info->tags);
  infos_.erase(info);
}

// ---- events ----

void MpvPlayer::drainEvents() {
  drainPosted_ = false;
  if (!running()) return;
  AddRef();  // a sink may release the last reference while it is told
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
  Release();
}

// mpv keeps the last file of its playlist open at its end, paused, rather
// than going idle (keep-open): idle, it would close the audio output, and
// the next file would open it anew. An output that writes a file (pcm)
// would start that file again, and one that plays faster than real time
// (the untimed null output, pcm) reaches the end of a short track before
// the program has queued the one after it. The end counts as the file's
// end, as mpv's own end-file report would.
void MpvPlayer::onEndReached() {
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
void MpvPlayer::watchEnd(int64_t entry) {
  if (eofTag_ != 0) api_.unobserve_property(mpv_, eofTag_);
  atEnd_ = false;  // until the new observation tells
  eofTag_ = kEofTag | (static_cast<uint64_t>(entry) & kValueMask);
  api_.observe_property(mpv_, eofTag_, "eof-reached", MPV_FORMAT_FLAG);
}

// A file queued once mpv held the one before at its end: mpv goes on into
// it by itself as soon as it is in the playlist (the held file is the last
// one no longer), but it paused at the end it held, and would start the
// next file paused. It plays on, as it would have without the hold.
void MpvPlayer::goOnIfHeld() {
  if (heldAtEnd_ < 0 || heldAtEnd_ != startedEntry_ || goingOn_) return;
  // The file taken over from the queue, or one still queued, that mpv has
  // in its playlist and has not begun.
  bool next = expectedEntry_ >= 0 && expectedEntry_ != heldAtEnd_;
  for (const Queued& q : queued_) next = next || (q.entry >= 0 && !q.started && !q.failed);
  if (!next) return;
  setPause(false);
  goingOn_ = true;
}

void MpvPlayer::onFileLoaded() {
  opening_ = false;
  loaded_ = true;
  if (pendingSeek_ >= 0) {
    const std::string target = std::to_string(pendingSeek_);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    command(args);
    timePos_ = pendingSeek_;
    pendingSeek_ = -1;
  }
  report(wmppsBuffering);
  report(stopped_ ? wmppsStopped : wantPlay_ ? wmppsPlaying : wmppsPaused);
}

void MpvPlayer::onLoadReply(uint64_t tag, int error, const mpv_node& result) {
  if (tag != (kLoadReply | (openCount_ & kValueMask)) || !opening_) return;  // a file replaced meanwhile
  replacePending_ = false;
  if (error < 0) {
    opening_ = false;
    playState_ = wmppsStopped;
    fireMediaError();
    return;
  }
  expectedEntry_ = playlistEntryOf(result);
  // The files queued meanwhile follow it now.
  for (Queued& q : queued_) {
    if (q.entry < 0 && !q.appending) appendQueued(q);
  }
}

void MpvPlayer::onLogMessage(const mpv_event_log_message& message) {
  const std::string_view prefix = message.prefix ? message.prefix : "";
  const std::string_view text = message.text ? message.text : "";
  mpvMessages().add("mpv " + std::string(prefix), text);
  // The audio output's own words on why it failed, for the fault text.
  if (prefix.substr(0, 3) == "ao/" && message.log_level <= MPV_LOG_LEVEL_ERROR) {
    audioWords_ = std::string(text.substr(0, text.find_last_not_of("\r\n") + 1));
  }
}

void MpvPlayer::onEndFile(int reason, int error, int64_t entry) {
  // A queued file played through before it was taken over: its taking over
  // reports its end at once. One that failed gives the queue up, and what
  // it held is opened afresh if it is asked for.
  if (Queued* q = queuedEntry(entry)) {
    if (reason == MPV_END_FILE_REASON_EOF && q->loaded) {
      q->ended = true;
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
    playState_ = wmppsStopped;
    fireError();
    return;
  }
  if (reason == MPV_END_FILE_REASON_EOF && wasLoaded) {
    report(wmppsMediaEnded);
  } else if (reason == MPV_END_FILE_REASON_ERROR || reason == MPV_END_FILE_REASON_REDIRECT ||
             reason == MPV_END_FILE_REASON_EOF) {
    // A playlist file would make mpv go on with whatever it lists: stop it.
    if (reason == MPV_END_FILE_REASON_REDIRECT) {
      const char* args[] = {"stop", nullptr};
      command(args);
      forgetQueued();
    }
    playState_ = wmppsStopped;
    fireMediaError();
  }
}

namespace {

// Tells every sink of both connection points about one event: the custom
// interface by a direct call, the dispatch interface by Invoke with the one
// argument. Each sink reference that sinks() handed out is released.
template <typename CustomCall>
void fireEvent(const MpvConnectionPoint& custom, const MpvConnectionPoint& dispatch,
               CustomCall call, DISPID dispId, VARIANT arg, UINT argCount = 1) {
  for (IUnknown* sink : custom.sinks()) {
    call(static_cast<IWMPEvents*>(sink));
    sink->Release();
  }
  for (IUnknown* sink : dispatch.sinks()) {
    VARIANT copy = arg;
    DISPPARAMS params;
    params.rgvarg = argCount ? &copy : nullptr;
    params.cArgs = argCount;
    static_cast<IDispatch*>(sink)->Invoke(dispId, IID_IUnknown, 0, DISPATCH_METHOD, &params,
                                          nullptr, nullptr, nullptr);
    sink->Release();
  }
}

}  // namespace

void MpvPlayer::report(int32_t state) {
  if (state == playState_) return;
  playState_ = state;
  queueReport(Report::State, state);
}

void MpvPlayer::fireError() { queueReport(Report::Error, 0); }
void MpvPlayer::fireMediaError() { queueReport(Report::MediaError, 0); }

void MpvPlayer::queueReport(Report::Kind kind, int32_t state) {
  reports_.push_back(Report{kind, state, openCount_});
  postDrain();
}

void MpvPlayer::deliverReports() {
  AddRef();  // a sink may release the last reference while it is told
  while (!reports_.empty()) {
    const Report r = reports_.front();
    reports_.erase(reports_.begin());
    if (r.open != openCount_) continue;  // about a file replaced since
    if (r.kind == Report::State) {
      VARIANT arg;
      arg.vt = VT_I4;
      arg.lVal = r.state;
      const int32_t state = r.state;
      fireEvent(customEvents_, dispatchEvents_, [state](IWMPEvents* e) { e->PlayStateChange(state); },
                DISPID_WMPCOREEVENT_PLAYSTATECHANGE, arg);
    } else if (r.kind == Report::Error) {
      VARIANT none;
      none.vt = VT_EMPTY;
      fireEvent(customEvents_, dispatchEvents_, [](IWMPEvents* e) { e->Error(); }, DISPID_WMPCOREEVENT_ERROR,
                none, 0);
    } else {
      auto* media = new MpvMedia(this);
      media->AddRef();
      VARIANT arg;
      arg.vt = VT_DISPATCH;
      arg.pdispVal = media;
      fireEvent(customEvents_, dispatchEvents_, [media](IWMPEvents* e) { e->MediaError(media); },
                DISPID_WMPCOREEVENT_MEDIAERROR, arg);
      media->Release();
    }
  }
  Release();
}

}  // namespace lumo::platform
