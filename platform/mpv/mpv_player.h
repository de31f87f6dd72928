// The media player control on libmpv (see platform/player_control.h for
// the operations and the order of its reports): the automation shapes over
// the libmpv engine (mpv_engine.h), which does the work. UI thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mpv/mpv_engine.h"
#include "platform/mpv/mpv_install.h"
#include "platform/player_control.h"

namespace lumo::platform {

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
                        public ILumoPlayerExtras,
                        private PlayerListener {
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
  MpvEngine& engine() { return *engine_; }

 private:
  explicit MpvPlayer(const PlayerControlOptions& options, std::unique_ptr<MpvEngine> engine);
  ~MpvPlayer();
  // PlayerListener: the engine's reports, told to every connected sink.
  void onPlayState(TrackStamp stamp, PlayState state) override;
  void onMediaError(TrackStamp stamp) override;
  void onOutputError(TrackStamp stamp) override;

  PlayerControlOptions options_;
  std::unique_ptr<MpvEngine> engine_;
  std::atomic<ULONG> refs_{0};
  MpvConnectionPoint customEvents_;
  MpvConnectionPoint dispatchEvents_;
  VARIANT_BOOL autoStart_ = VARIANT_FALSE;
  VARIANT_BOOL errorDialogs_ = VARIANT_FALSE;
};

}  // namespace lumo::platform
