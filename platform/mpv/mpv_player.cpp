/*
 * Presents an MpvEngine as a COM media player control. Calls on the player's interfaces go
 * straight to the engine, and EngineResult or bool answers become HRESULTs; members without an
 * engine counterpart return fixed values or E_NOTIMPL. In the other direction the engine reports
 * to MpvPlayer as its listener, and fireEvent() passes each report to the sinks held by two
 * connection points. Media and playlist objects are made on request, and each holds a reference on
 * the player, so the engine outlives them. The connection points have no count of their own and
 * share the player's.
 */
#include "platform/mpv/mpv_player.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

// Getters that are not offered call this before returning E_NOTIMPL and ignore its result: the
// caller's pointer is cleared if there is one, and a null `out` is tolerated.
template <typename T>
HRESULT setNull(T** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

// T is deduced from both arguments, so callers passing a literal name the type:
// setValue<double>(out, 0) compiles, while without <double> the int 0 would conflict with the
// double pointer.
template <typename T>
HRESULT setValue(T* out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// The string is newly allocated and belongs to the caller, as usual for a BSTR. The text argument
// is worked out before the null check, so the engine is asked even when `out` is null.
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
    // All three identifiers give the same pointer, which keeps the COM rule that an object has one
    // IUnknown identity.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kInterfaceId) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // The count is copied to n because refs_ is gone once the object is deleted. The delete goes
  // through Derived so that its destructor runs and gives back the player reference; those
  // destructors are private, which is why the derived classes name this base a friend.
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
  // Starts at zero, not one: whoever creates an object must AddRef it before handing it out, or
  // the first AddRef and Release pair made by a user would delete it.
  std::atomic<ULONG> refs_{0};
};

// The media object of the open file: answers from the player while that
// file stays open, neutral values once another one was opened.
class MpvMedia final : public SmallObject<MpvMedia, IWMPMedia, IID_IWMPMedia> {
 public:
  // Remembers which opening it belongs to. If the engine's count is 4 here and a later open makes
  // it 5, current() turns false and the object stops answering for the new file.
  explicit MpvMedia(MpvPlayer* player) : player_(player), openCount_(player->engine().openCount()) {
    player_->AddRef();
  }

  // Compares object addresses, not files. Each get_currentMedia() call creates a new object, so
  // two media objects fetched for the same open file are not identical.
  HRESULT get_isIdentical(IWMPMedia* other, VARIANT_BOOL* out) override {
    return setValue<VARIANT_BOOL>(out, other == this ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT get_sourceURL(BSTR* out) override { return setText(out, current() ? player_->engine().url() : u""); }
  HRESULT get_name(BSTR* out) override { return setText(out, u""); }
  HRESULT put_name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_imageSourceWidth(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT get_imageSourceHeight(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT get_markerCount(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT getMarkerTime(int32_t, double* out) override { return setValue<double>(out, 0); }
  HRESULT getMarkerName(int32_t, BSTR* out) override { return setText(out, u""); }
  HRESULT get_duration(double* out) override {
    return setValue<double>(out, current() ? player_->engine().duration() : 0);
  }
  HRESULT get_durationString(BSTR* out) override { return setText(out, u""); }
  HRESULT get_attributeCount(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT getAttributeName(int32_t, BSTR* out) override { return setText(out, u""); }
  // An outdated object gives an empty string with S_OK, not an error, so a caller cannot tell a
  // missing tag from a file that has been replaced.
  HRESULT getItemInfo(BSTR name, BSTR* out) override {
    return setText(out, current() ? player_->engine().tag(bstrView(name)) : u"");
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
  // The count alone would still match after the file was closed with no other opened; the test for
  // an empty URL covers that case.
  bool current() const { return player_->engine().openCount() == openCount_ && !player_->engine().url().empty(); }
  MpvPlayer* player_;
  uint64_t openCount_;
};

// The current playlist: the one file set by put_URL, or nothing.
class MpvPlaylist final : public SmallObject<MpvPlaylist, IWMPPlaylist, IID_IWMPPlaylist> {
 public:
  // Keeps no opening count, unlike MpvMedia: the playlist reads the engine at each call, so one
  // fetched before a put_URL shows the new file afterwards.
  explicit MpvPlaylist(MpvPlayer* player) : player_(player) { player_->AddRef(); }

  HRESULT get_count(int32_t* out) override {
    return setValue<int32_t>(out, player_->engine().url().empty() ? 0 : 1);
  }
  HRESULT get_name(BSTR* out) override { return setText(out, u""); }
  HRESULT put_name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_attributeCount(int32_t* out) override { return setValue<int32_t>(out, 0); }
  HRESULT get_attributeName(int32_t, BSTR* out) override { return setText(out, u""); }
  HRESULT get_Item(int32_t index, IWMPMedia** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Index 0 is the single valid one, and only while a file is set, which matches get_count()
    // giving 1 or 0. *out is null already when this fails.
    if (index != 0 || player_->engine().url().empty()) return E_INVALIDARG;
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

// The point is a part of the player, so its references are the player's: a client that holds only
// a connection point still keeps the whole control alive, and releasing it may destroy the player.
ULONG MpvConnectionPoint::AddRef() { return owner_->AddRef(); }
ULONG MpvConnectionPoint::Release() { return owner_->Release(); }

HRESULT MpvConnectionPoint::GetConnectionInterface(IID* out) {
  if (!out) return E_POINTER;
  *out = iid_;
  return S_OK;
}

// On success the reference that QueryInterface added to the sink passes to the connection and is
// given back by Unadvise() or disconnectAll(). On failure the cookie is 0 and nothing is kept.
HRESULT MpvConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void* face = nullptr;
  // The dispatch events may also be taken by a plain IDispatch.
  if (FAILED(sink->QueryInterface(iid_, &face)) &&
      (iid_ != IID_WMPOCXEvents || FAILED(sink->QueryInterface(IID_IDispatch, &face)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // `face` is the interface that was asked for, kept under its IUnknown base; fireEvent() casts it
  // back to IWMPEvents or IDispatch, depending on the point. A sink advised twice gets two entries
  // and two cookies, and is told twice.
  connections_.push_back(Connection{nextCookie_, static_cast<IUnknown*>(face)});
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT MpvConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie == cookie) {
      IUnknown* sink = it->sink;
      // Erased before the release, because Release() can run the sink's destructor, which may call
      // back into this point; the list is consistent by then and the iterator is no longer used.
      connections_.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

// Returns a snapshot with one added reference per sink, which the caller must release. Sinks may
// therefore advise or unadvise while an event is being delivered without disturbing the loop; one
// removed meanwhile is still told about that event.
std::vector<IUnknown*> MpvConnectionPoint::sinks() const {
  std::vector<IUnknown*> out;
  for (const auto& c : connections_) {
    c.sink->AddRef();
    out.push_back(c.sink);
  }
  return out;
}

void MpvConnectionPoint::disconnectAll() {
  // The list is emptied before any sink is released, so an Unadvise() made from within a Release()
  // finds no entry and returns CONNECT_E_NOCONNECTION instead of releasing the same sink twice.
  auto connections = std::move(connections_);
  connections_.clear();
  for (auto& c : connections) c.sink->Release();
}

// ---- the player ----

namespace {

// A path the engine rejects is told apart from other failures. Failed leaves the switch and shares
// the final E_FAIL with any value not listed.
HRESULT resultOf(EngineResult r) {
  switch (r) {
    case EngineResult::Ok:
      return S_OK;
    case EngineResult::InvalidPath:
      return E_INVALIDARG;
    case EngineResult::Failed:
      break;
  }
  return E_FAIL;
}

HRESULT resultOf(bool ok) { return ok ? S_OK : E_FAIL; }

}  // namespace

// The identifier given to each point decides which interface its sinks must offer. The engine gets
// its listener in the body, when both points exist, so a report cannot reach them unconstructed.
MpvPlayer::MpvPlayer(const PlayerControlOptions& options, std::unique_ptr<MpvEngine> engine)
    : options_(options),
      engine_(std::move(engine)),
      customEvents_(this, IID_IWMPEvents),
      dispatchEvents_(this, IID_WMPOCXEvents) {
  engine_->setListener(this);
}

// Does the same work as close(), for a control released without it. After a close() the sink lists
// are empty unless someone advised again.
MpvPlayer::~MpvPlayer() {
  engine_->close();
  customEvents_.disconnectAll();
  dispatchEvents_.disconnectAll();
}

// Null when no engine could be made, which the class factory turns into E_FAIL. The factory holds
// a reference of its own around QueryInterface, so a refused interface destroys the new player
// instead of leaking it.
MpvPlayer* MpvPlayer::create(const PlayerControlOptions& options) {
  std::unique_ptr<MpvEngine> engine = MpvEngine::create(options);
  if (!engine) return nullptr;
  return new MpvPlayer(options, std::move(engine));
}

HRESULT MpvPlayer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Several bases each bring an IUnknown and some an IDispatch, so both are always answered
  // through IWMPPlayer: clients compare IUnknown pointers to tell whether two interfaces belong to
  // one object.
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

// ---- IWMPCore, IWMPPlayer ----

// The control's callers do not stamp their tracks.
HRESULT MpvPlayer::put_URL(BSTR url) { return resultOf(engine_->open(0, bstrView(url))); }

// The engine closes first, so a report it makes while closing still finds its sinks. Dropping them
// here also breaks the cycle of a sink that holds the player while the player holds the sink. The
// object itself lives on until its last Release().
HRESULT MpvPlayer::close() {
  engine_->close();
  customEvents_.disconnectAll();
  dispatchEvents_.disconnectAll();
  return S_OK;
}

HRESULT MpvPlayer::get_URL(BSTR* out) { return setText(out, engine_->url()); }
HRESULT MpvPlayer::get_openState(int32_t* out) {
  // wmposMediaOpen (13) once loaded, wmposMediaOpening (12) while opening.
  return setValue<int32_t>(out, engine_->loaded() ? 13 : engine_->opening() ? 12 : 0);
}
// The engine's PlayState numbers are handed out unchanged, the same ones onPlayState() sends, so a
// client can compare an event with a later query.
HRESULT MpvPlayer::get_playState(int32_t* out) {
  return setValue<int32_t>(out, static_cast<int32_t>(engine_->state()));
}
// Controls and settings are the player itself under another interface, so the reference added here
// counts on the player and the caller has to release it.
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
  // S_FALSE passes a SUCCEEDED() test, so callers must check the pointer as well before using it.
  if (engine_->url().empty()) return S_FALSE;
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
  const std::optional<std::u16string> version = engine_->version();
  if (!version) return E_FAIL;
  *out = sysAllocString(*version);
  return S_OK;
}
HRESULT MpvPlayer::launchURL(BSTR) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_network(IWMPNetwork** out) { setNull(out); return E_NOTIMPL; }
// Succeeds without an open file too; the playlist then has a count of 0 and its get_Item(0)
// returns E_INVALIDARG.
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
HRESULT MpvPlayer::get_status(BSTR* out) { return setText(out, engine_->status()); }
HRESULT MpvPlayer::get_enabled(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_TRUE); }
// Accepted without effect, so that clients setting it carry on; get_enabled() keeps answering
// true.
HRESULT MpvPlayer::put_enabled(VARIANT_BOOL) { return S_OK; }
HRESULT MpvPlayer::get_fullScreen(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_FALSE); }
HRESULT MpvPlayer::put_fullScreen(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_enableContextMenu(VARIANT_BOOL* out) { return setValue<VARIANT_BOOL>(out, VARIANT_FALSE); }
HRESULT MpvPlayer::put_enableContextMenu(VARIANT_BOOL) { return S_OK; }
HRESULT MpvPlayer::put_uiMode(BSTR) { return S_OK; }
HRESULT MpvPlayer::get_uiMode(BSTR* out) { return setText(out, u"invisible"); }

// ---- IWMPControls ----

HRESULT MpvPlayer::get_isAvailable(BSTR, VARIANT_BOOL* out) {
  // The name of the action is ignored: with a file set, every action is reported as available,
  // even those that return E_NOTIMPL, such as next().
  return setValue<VARIANT_BOOL>(out, engine_->url().empty() ? VARIANT_FALSE : VARIANT_TRUE);
}
HRESULT MpvPlayer::play() { return resultOf(engine_->play()); }
HRESULT MpvPlayer::pause() { return resultOf(engine_->pause()); }
HRESULT MpvPlayer::stop() { return resultOf(engine_->stop()); }
HRESULT MpvPlayer::fastForward() { return E_NOTIMPL; }
HRESULT MpvPlayer::fastReverse() { return E_NOTIMPL; }
HRESULT MpvPlayer::get_currentPosition(double* out) { return setValue<double>(out, engine_->position()); }
HRESULT MpvPlayer::put_currentPosition(double seconds) { return resultOf(engine_->seek(seconds)); }
HRESULT MpvPlayer::get_currentPositionString(BSTR* out) { return setText(out, u""); }
HRESULT MpvPlayer::next() { return E_NOTIMPL; }
HRESULT MpvPlayer::previous() { return E_NOTIMPL; }
HRESULT MpvPlayer::get_currentItem(IWMPMedia** out) { return get_currentMedia(out); }
HRESULT MpvPlayer::put_currentItem(IWMPMedia*) { return E_NOTIMPL; }
HRESULT MpvPlayer::get_currentMarker(int32_t* out) { return setValue<int32_t>(out, 0); }
HRESULT MpvPlayer::put_currentMarker(int32_t) { return E_NOTIMPL; }
HRESULT MpvPlayer::playItem(IWMPMedia*) { return E_NOTIMPL; }

// ---- IWMPSettings ----

HRESULT MpvPlayer::get_autoStart(VARIANT_BOOL* out) { return setValue(out, autoStart_); }
HRESULT MpvPlayer::put_autoStart(VARIANT_BOOL on) {
  // Files always open paused; the program starts them itself.
  autoStart_ = on;
  return S_OK;
}
HRESULT MpvPlayer::get_volume(int32_t* out) {
  if (!out) return E_POINTER;
  const std::optional<int32_t> volume = engine_->volume();
  *out = volume.value_or(0);
  return volume ? S_OK : E_FAIL;
}
HRESULT MpvPlayer::put_volume(int32_t volume) { return resultOf(engine_->setVolume(volume)); }
HRESULT MpvPlayer::get_mute(VARIANT_BOOL* out) {
  return setValue<VARIANT_BOOL>(out, engine_->mute() ? VARIANT_TRUE : VARIANT_FALSE);
}
// VARIANT_TRUE is -1, but comparing with VARIANT_FALSE also takes a caller's plain 1 as true.
HRESULT MpvPlayer::put_mute(VARIANT_BOOL on) { return resultOf(engine_->setMute(on != VARIANT_FALSE)); }
HRESULT MpvPlayer::get_enableErrorDialogs(VARIANT_BOOL* out) { return setValue(out, errorDialogs_); }
HRESULT MpvPlayer::put_enableErrorDialogs(VARIANT_BOOL on) {
  errorDialogs_ = on;  // the control never shows a dialog
  return S_OK;
}

// With dispatchEventsOnly set, a request for IWMPEvents fails just as for an unknown interface, so
// a client has to fall back to the dispatch events. The point handed out carries a reference on
// the player.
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

// ---- ILumoPlayerExtras ----

HRESULT MpvPlayer::put_replayGain(int32_t mode) {
  // Modes 0, 1 and 2 pass; -1 or 3 is refused before the engine is touched.
  if (mode < 0 || mode > 2) return E_INVALIDARG;
  return resultOf(engine_->setReplayGain(mode));
}
HRESULT MpvPlayer::put_gapless(VARIANT_BOOL on) { return resultOf(engine_->setGapless(on != VARIANT_FALSE)); }
// An empty path takes back what was queued, so there is no separate call for clearing.
HRESULT MpvPlayer::queueNext(BSTR path) {
  const std::u16string_view p = bstrView(path);
  return resultOf(p.empty() ? engine_->clearQueue() : engine_->queueNext(p));
}

// ---- events ----

namespace {

// Tells every sink of both connection points about one event: the custom
// interface by a direct call, the dispatch interface by Invoke with the one
// argument. Each sink reference that sinks() handed out is released.
template <typename CustomCall>
void fireEvent(const MpvConnectionPoint& custom, const MpvConnectionPoint& dispatch,
               CustomCall call, DISPID dispId, VARIANT arg, UINT argCount = 1) {
  for (IUnknown* sink : custom.sinks()) {
    // Valid because Advise() on the custom point stores only pointers obtained for IID_IWMPEvents.
    call(static_cast<IWMPEvents*>(sink));
    sink->Release();
  }
  for (IUnknown* sink : dispatch.sinks()) {
    // Each sink gets its own copy of the argument, so one that alters it cannot change what the
    // next one sees. The copy is shallow: an object in it stays owned by the caller of
    // fireEvent().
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

// A sink may release the last reference to the control while it is told:
// each report holds one of its own.
void MpvPlayer::onPlayState(TrackStamp, PlayState state) {
  // The stamp is not passed on: put_URL opens its files with stamp 0, and the events have no
  // argument for it.
  AddRef();
  VARIANT arg;
  arg.vt = VT_I4;
  arg.lVal = static_cast<int32_t>(state);
  const int32_t number = arg.lVal;
  fireEvent(customEvents_, dispatchEvents_, [number](IWMPEvents* e) { e->PlayStateChange(number); },
            DISPID_WMPCOREEVENT_PLAYSTATECHANGE, arg);
  Release();
}

// The event carries nothing: with argCount 0, fireEvent() sends a null argument array to dispatch
// sinks, and the empty VARIANT merely fills the parameter.
void MpvPlayer::onOutputError(TrackStamp) {
  AddRef();
  VARIANT none;
  none.vt = VT_EMPTY;
  fireEvent(customEvents_, dispatchEvents_, [](IWMPEvents* e) { e->Error(); }, DISPID_WMPCOREEVENT_ERROR,
            none, 0);
  Release();
}

void MpvPlayer::onMediaError(TrackStamp) {
  AddRef();
  // The media object takes a player reference too. From a player count of 1, AddRef makes 2 and
  // this makes 3; if no sink keeps the media, its release brings the count to 2 and the last line
  // back to 1.
  auto* media = new MpvMedia(this);
  media->AddRef();
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  // Borrowed without a further reference: the one taken above keeps the media alive until all
  // sinks were told. A sink that wants it longer must AddRef it, which then keeps the player alive
  // as well.
  arg.pdispVal = media;
  fireEvent(customEvents_, dispatchEvents_, [media](IWMPEvents* e) { e->MediaError(media); },
            DISPID_WMPCOREEVENT_MEDIAERROR, arg);
  media->Release();
  Release();
}

}  // namespace lumo::platform
