// The media player control: the automation interfaces of the media player
// ("WMPlayer.OCX"), and the control that stands behind them on this system.
// The program itself plays through the player engine
// (platform/player_engine.h); the control is the engine's face for
// automation clients, and the substitute core object of the remote bridge
// answers the same core interface.
//
// The interfaces keep the published names, identifiers and slot order of
// the media player control for the members used; members nobody calls are
// left out, except where the substitute core object must answer a whole
// interface (IWMPCore, IWMPControls, IWMPPlaylist, IWMPMedia). The control
// registers its class in-process (coRegisterClass) and its class
// identifier under HKEY_CLASSES_ROOT\WMPlayer.OCX\CLSID.
//
// The control on this system is a thin adapter over the libmpv engine
// (platform/mpv/). Its contract:
//
// Threads. Every call, and every event, is on the UI thread (the thread of
// the window system). The engine hands its reports to the control on that
// thread, and the control tells its event sinks.
//
// Waiting. No call waits for mpv's core, which may be busy for seconds
// ending the file before: opening a file (put_URL), queueing one
// (queueNext), play, pause, stop, seeks, the volume, mute, ReplayGain and
// gapless are handed to mpv asynchronously, and what they lead to comes as
// reports. The reads answer from what the control knows: the volume and
// mute last asked for, the position mpv last told (or the target of a seek
// until it tells the next), the open file's length and tags, read once
// when mpv has loaded it, before its buffering report, and the version mpv
// gave at its start.
//
// Reports are never made inside a call: they are kept in order and handed
// to the sinks from the drain message, after the call that led to them has
// returned. A report about a file that another put_URL has replaced since
// is dropped there, so each report reaches the sinks while the file it is
// about is still the open one.
//
// Start. The control is made at once; libmpv is opened and mpv started on a
// thread of its own meanwhile, and the first call that needs mpv waits for
// that (the interfaces, the connection points and Advise do not).
//
// Configuration. mpv runs without video, terminal, on-screen display,
// scripts, key bindings or the user's mpv configuration files. A file that
// has played to its end stays open, paused, until the next one replaces it
// (keep-open), so that the audio output stays open from track to track
// even when the next track comes late; its end is reported all the same.
// Its errors, and the ALSA library's, go to the log, a few lines per file
// at most (platform/mpv/mpv_messages.h), never to the terminal. The audio
// output is --audio-output=NAME (mpv's own choice when not given); the name
// "null-untimed" selects mpv's null output with ao-null-untimed, which
// plays as fast as it can decode (tests).
//
// Operations:
//   put_URL(path)   a program path (UTF-16, '\' separated); opens the file
//                   paused (autoStart is always off). A null or empty
//                   string closes the media. Fails (E_FAIL) only when the
//                   control is closed; a file that cannot be played is
//                   reported through MediaError.
//   play/pause/stop on the open file. stop pauses and rewinds to 0 (after
//                   the end of the open file, it drops the queued files,
//                   which mpv may have gone on into); play
//                   after the end of the file opens it again from 0.
//   get_/put_currentPosition  seconds; a seek while the file is still
//                   opening is applied once it is open.
//   get_currentPlaylist → one item (the file set by put_URL) or none;
//                   get_duration in seconds, getItemInfo("Title" | "Album" |
//                   "Artist") from the file's tags (empty when absent).
//   get_/put_volume 0..100.  get_versionInfo: "mpv x.y.z"; it fails
//                   (E_FAIL) when mpv could not be started, and get_status
//                   then gives the reason (the library and the loader's
//                   words); "" otherwise.
//   close           ends playback and shuts mpv down; later calls fail or
//                   answer neutral values.
//
// Reports (PlayStateChange numbers as the player publishes them). A state
// equal to the last one reported is not reported again.
//   open (put_URL):        6 once the file is open and its length known,
//                          then 2 (paused) — or 3 when play was called
//                          while it opened, 1 when stop was
//   play:                  3; after the end of the file (or an error),
//                          once that has been reported, it opens the file
//                          again: 6, then 3
//   pause:                 2
//   stop:                  1
//   seek:                  nothing (the state does not change)
//   end of file:           8
//   file it cannot play:   MediaError(the media object), no play state
//   no audio output:       Error(), no play state; get_status names the
//                          output and says why (until the next file opens).
//                          Nothing plays until the output opens; play
//                          opens the file again and so tries it again.
//   put_URL(null):         1 when a file was open
// Opening a file while another plays gives no report for the one
// replaced. This is the order of the player on platform 5.2 and later
// (buffering report before the file plays, media-ended report at its end),
// so installMpvPlayerControl() sets the platform version to 5.2.
#pragma once

#include <string>

#include "platform/com.h"

namespace lumo::platform {

class IWMPMedia;
class IWMPPlaylist;
class IWMPControls;
class IWMPSettings;
// Parts of the player the program never asks for; their getters answer null.
class IWMPMediaCollection;
class IWMPPlaylistCollection;
class IWMPNetwork;
class IWMPCdromCollection;
class IWMPClosedCaption;
class IWMPError;

// Play states.
enum WMPPlayState : int32_t {
  wmppsUndefined = 0,
  wmppsStopped = 1,
  wmppsPaused = 2,
  wmppsPlaying = 3,
  wmppsScanForward = 4,
  wmppsScanReverse = 5,
  wmppsBuffering = 6,
  wmppsWaiting = 7,
  wmppsMediaEnded = 8,
  wmppsTransitioning = 9,
  wmppsReady = 10,
  wmppsReconnecting = 11,
};

class IWMPMedia : public IDispatch {
 public:
  virtual HRESULT get_isIdentical(IWMPMedia* other, VARIANT_BOOL* out) = 0;
  virtual HRESULT get_sourceURL(BSTR* out) = 0;
  virtual HRESULT get_name(BSTR* out) = 0;
  virtual HRESULT put_name(BSTR name) = 0;
  virtual HRESULT get_imageSourceWidth(int32_t* out) = 0;
  virtual HRESULT get_imageSourceHeight(int32_t* out) = 0;
  virtual HRESULT get_markerCount(int32_t* out) = 0;
  virtual HRESULT getMarkerTime(int32_t marker, double* out) = 0;
  virtual HRESULT getMarkerName(int32_t marker, BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT get_duration(double* out) = 0;
  virtual HRESULT get_durationString(BSTR* out) = 0;
  virtual HRESULT get_attributeCount(int32_t* out) = 0;
  virtual HRESULT getAttributeName(int32_t index, BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT getItemInfo(BSTR name, BSTR* out) = 0;
  virtual HRESULT setItemInfo(BSTR name, BSTR value) = 0;
  virtual HRESULT getItemInfoByAtom(int32_t atom, BSTR* out) = 0;
  virtual HRESULT isMemberOf(IWMPPlaylist* playlist, VARIANT_BOOL* out) = 0;
  virtual HRESULT isReadOnlyItem(BSTR name, VARIANT_BOOL* out) = 0;

 protected:
  ~IWMPMedia() = default;
};

class IWMPPlaylist : public IDispatch {
 public:
  [[nodiscard]] virtual HRESULT get_count(int32_t* out) = 0;
  virtual HRESULT get_name(BSTR* out) = 0;
  virtual HRESULT put_name(BSTR name) = 0;
  virtual HRESULT get_attributeCount(int32_t* out) = 0;
  virtual HRESULT get_attributeName(int32_t index, BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT get_Item(int32_t index, IWMPMedia** out) = 0;
  [[nodiscard]] virtual HRESULT getItemInfo(BSTR name, BSTR* out) = 0;
  virtual HRESULT setItemInfo(BSTR name, BSTR value) = 0;
  virtual HRESULT get_isIdentical(IWMPPlaylist* other, VARIANT_BOOL* out) = 0;
  virtual HRESULT clear() = 0;
  virtual HRESULT insertItem(int32_t index, IWMPMedia* item) = 0;
  virtual HRESULT appendItem(IWMPMedia* item) = 0;
  virtual HRESULT removeItem(IWMPMedia* item) = 0;
  virtual HRESULT moveItem(int32_t from, int32_t to) = 0;

 protected:
  ~IWMPPlaylist() = default;
};

class IWMPControls : public IDispatch {
 public:
  virtual HRESULT get_isAvailable(BSTR item, VARIANT_BOOL* out) = 0;
  virtual HRESULT play() = 0;
  virtual HRESULT stop() = 0;
  virtual HRESULT pause() = 0;
  virtual HRESULT fastForward() = 0;
  virtual HRESULT fastReverse() = 0;
  [[nodiscard]] virtual HRESULT get_currentPosition(double* out) = 0;
  virtual HRESULT put_currentPosition(double seconds) = 0;
  virtual HRESULT get_currentPositionString(BSTR* out) = 0;
  virtual HRESULT next() = 0;
  virtual HRESULT previous() = 0;
  [[nodiscard]] virtual HRESULT get_currentItem(IWMPMedia** out) = 0;
  virtual HRESULT put_currentItem(IWMPMedia* item) = 0;
  virtual HRESULT get_currentMarker(int32_t* out) = 0;
  virtual HRESULT put_currentMarker(int32_t marker) = 0;
  virtual HRESULT playItem(IWMPMedia* item) = 0;

 protected:
  ~IWMPControls() = default;
};

class IWMPSettings : public IDispatch {
 public:
  virtual HRESULT get_autoStart(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_autoStart(VARIANT_BOOL on) = 0;
  [[nodiscard]] virtual HRESULT get_volume(int32_t* out) = 0;
  virtual HRESULT put_volume(int32_t volume) = 0;
  virtual HRESULT get_mute(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_mute(VARIANT_BOOL on) = 0;
  virtual HRESULT get_enableErrorDialogs(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_enableErrorDialogs(VARIANT_BOOL on) = 0;

 protected:
  ~IWMPSettings() = default;
};

class IWMPCore : public IDispatch {
 public:
  virtual HRESULT close() = 0;
  virtual HRESULT get_URL(BSTR* out) = 0;
  virtual HRESULT put_URL(BSTR url) = 0;
  virtual HRESULT get_openState(int32_t* out) = 0;
  [[nodiscard]] virtual HRESULT get_playState(int32_t* out) = 0;
  [[nodiscard]] virtual HRESULT get_controls(IWMPControls** out) = 0;
  [[nodiscard]] virtual HRESULT get_settings(IWMPSettings** out) = 0;
  [[nodiscard]] virtual HRESULT get_currentMedia(IWMPMedia** out) = 0;
  virtual HRESULT put_currentMedia(IWMPMedia* media) = 0;
  virtual HRESULT get_mediaCollection(IWMPMediaCollection** out) = 0;
  virtual HRESULT get_playlistCollection(IWMPPlaylistCollection** out) = 0;
  [[nodiscard]] virtual HRESULT get_versionInfo(BSTR* out) = 0;
  virtual HRESULT launchURL(BSTR url) = 0;
  virtual HRESULT get_network(IWMPNetwork** out) = 0;
  [[nodiscard]] virtual HRESULT get_currentPlaylist(IWMPPlaylist** out) = 0;
  virtual HRESULT put_currentPlaylist(IWMPPlaylist* playlist) = 0;
  virtual HRESULT get_cdromCollection(IWMPCdromCollection** out) = 0;
  virtual HRESULT get_closedCaption(IWMPClosedCaption** out) = 0;
  virtual HRESULT get_isOnline(VARIANT_BOOL* out) = 0;
  virtual HRESULT get_Error(IWMPError** out) = 0;
  virtual HRESULT get_status(BSTR* out) = 0;

 protected:
  ~IWMPCore() = default;
};

class IWMPPlayer : public IWMPCore {
 public:
  virtual HRESULT get_enabled(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_enabled(VARIANT_BOOL on) = 0;
  virtual HRESULT get_fullScreen(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_fullScreen(VARIANT_BOOL on) = 0;
  virtual HRESULT get_enableContextMenu(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_enableContextMenu(VARIANT_BOOL on) = 0;
  virtual HRESULT put_uiMode(BSTR mode) = 0;
  virtual HRESULT get_uiMode(BSTR* out) = 0;

 protected:
  ~IWMPPlayer() = default;
};

// The custom event interface, every member in its published order. The
// program's sink acts on PlayStateChange and MediaError only.
class IWMPEvents : public IUnknown {
 public:
  virtual void OpenStateChange(int32_t newState) = 0;
  virtual void PlayStateChange(int32_t newState) = 0;
  virtual void AudioLanguageChange(int32_t langId) = 0;
  virtual void StatusChange() = 0;
  virtual void ScriptCommand(BSTR type, BSTR param) = 0;
  virtual void NewStream() = 0;
  virtual void Disconnect(int32_t result) = 0;
  virtual void Buffering(VARIANT_BOOL start) = 0;
  virtual void Error() = 0;
  virtual void Warning(int32_t warningType, int32_t param, BSTR description) = 0;
  virtual void EndOfStream(int32_t result) = 0;
  virtual void PositionChange(double oldPosition, double newPosition) = 0;
  virtual void MarkerHit(int32_t marker) = 0;
  virtual void DurationUnitChange(int32_t newDurationUnit) = 0;
  virtual void CdromMediaChange(int32_t cdromNum) = 0;
  virtual void PlaylistChange(IDispatch* playlist, int32_t change) = 0;
  virtual void CurrentPlaylistChange(int32_t change) = 0;
  virtual void CurrentPlaylistItemAvailable(BSTR itemName) = 0;
  virtual void MediaChange(IDispatch* item) = 0;
  virtual void CurrentMediaItemAvailable(BSTR itemName) = 0;
  virtual void CurrentItemChange(IDispatch* media) = 0;
  virtual void MediaCollectionChange() = 0;
  virtual void MediaCollectionAttributeStringAdded(BSTR attribName, BSTR attribVal) = 0;
  virtual void MediaCollectionAttributeStringRemoved(BSTR attribName, BSTR attribVal) = 0;
  virtual void MediaCollectionAttributeStringChanged(BSTR attribName, BSTR oldVal,
                                                     BSTR newVal) = 0;
  virtual void PlaylistCollectionChange() = 0;
  virtual void PlaylistCollectionPlaylistAdded(BSTR playlistName) = 0;
  virtual void PlaylistCollectionPlaylistRemoved(BSTR playlistName) = 0;
  virtual void PlaylistCollectionPlaylistSetAsDeleted(BSTR playlistName, VARIANT_BOOL deleted) = 0;
  virtual void ModeChange(BSTR modeName, VARIANT_BOOL newValue) = 0;
  virtual void MediaError(IDispatch* mediaObject) = 0;
  virtual void OpenPlaylistSwitch(IDispatch* item) = 0;
  virtual void DomainChange(BSTR domain) = 0;
  virtual void SwitchedToPlayerApplication() = 0;
  virtual void SwitchedToControl() = 0;
  virtual void PlayerDockedStateChange() = 0;
  virtual void PlayerReconnect() = 0;
  virtual void Click(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void DoubleClick(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void KeyDown(int16_t keyCode, int16_t shift) = 0;
  virtual void KeyPress(int16_t keyAscii) = 0;
  virtual void KeyUp(int16_t keyCode, int16_t shift) = 0;
  virtual void MouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void MouseMove(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;

 protected:
  ~IWMPEvents() = default;
};

// The dispatch event interface (published as "_WMPOCXEvents"): the same
// events, delivered through IDispatch::Invoke with these member ids; the
// new play state, or the media object, is the first argument.
class WMPOCXEvents : public IDispatch {
 protected:
  ~WMPOCXEvents() = default;
};
inline constexpr DISPID DISPID_WMPCOREEVENT_PLAYSTATECHANGE = 5101;
inline constexpr DISPID DISPID_WMPCOREEVENT_MEDIAERROR = 5821;
inline constexpr DISPID DISPID_WMPCOREEVENT_ERROR = 5501;  // no argument

// This system's own additions to the player, beside the published
// interfaces: what the media player control never had. Queried from the
// player (IID_ILumoPlayerExtras); UI thread only, like the rest.
class ILumoPlayerExtras : public IUnknown {
 public:
  // ReplayGain from the files' REPLAYGAIN_* tags (ID3 TXXX frames, Vorbis
  // comments, MP4 freeform atoms): 0 off, 1 the track's gain, 2 the
  // album's; lowered where the gain would clip. Other values: E_INVALIDARG.
  // Takes effect from the next file opened.
  virtual HRESULT put_replayGain(int32_t mode) = 0;
  // Gapless joins: with it on, the file queued by queueNext follows the
  // open one without a gap (for MP3 and Opus, their encoder delay and
  // padding left out). Off by default.
  virtual HRESULT put_gapless(VARIANT_BOOL on) = 0;
  // Appends a file (a program path, as put_URL takes) to those that are to
  // follow the open one, each opened ahead of time; null or empty drops
  // them all. put_URL of a file other than the first queued drops them
  // too. When the open file ends the player reports 8 as ever and goes
  // straight on into the first queued one; put_URL of that same path then
  // takes it over as it plays, without opening it again (6, then 3, as for
  // any opened file; 6, 3 and 8 at once when it has played through
  // already; MediaError when it could not be played), and the rest stay
  // queued behind it. put_URL of the first queued file while the open one
  // still plays opens it afresh, and the rest stay queued too; so does
  // play after the end of the open file. Fails (E_FAIL) when gapless is
  // off, nothing is open, or (dropping) the first queued file has begun
  // already; E_INVALIDARG for a relative path. A file mpv refuses to
  // append is opened afresh when it is asked for.
  virtual HRESULT queueNext(BSTR path) = 0;

 protected:
  ~ILumoPlayerExtras() = default;
};

// The player's UI plug-in interface, through which a plug-in is given the
// core it drives.
class IWMPPluginUI : public IUnknown {
 public:
  virtual HRESULT SetCore(IWMPCore* core) = 0;
  virtual HRESULT Create(HWND parent, HWND* window) = 0;
  virtual HRESULT Destroy() = 0;
  virtual HRESULT DisplayPropertyPage(HWND parent) = 0;
  virtual HRESULT GetProperty(const char16_t* name, VARIANT* value) = 0;
  virtual HRESULT SetProperty(const char16_t* name, const VARIANT* value) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;

 protected:
  ~IWMPPluginUI() = default;
};

inline constexpr IID IID_IWMPPlayer = makeGuid("6BF52A4F-394A-11D3-B153-00C04F79FAA6");
inline constexpr IID IID_IWMPCore = makeGuid("D84CCA99-CCE2-11D2-9ECC-0000F8085981");
inline constexpr IID IID_IWMPSettings = makeGuid("9104D1AB-80C9-4FED-ABF0-2E6417A6DF14");
inline constexpr IID IID_IWMPControls = makeGuid("74C09E02-F828-11D2-A74B-00A0C905F36E");
inline constexpr IID IID_IWMPPlaylist = makeGuid("D5F0F4F1-130C-11D3-B14E-00C04F79FAA6");
inline constexpr IID IID_IWMPMedia = makeGuid("94D55E95-3FAC-11D3-B155-00C04F79FAA6");
inline constexpr IID IID_IWMPEvents = makeGuid("19A6627B-DA9E-47C1-BB23-00B5E668236A");
inline constexpr IID IID_WMPOCXEvents = makeGuid("6BF52A51-394A-11D3-B153-00C04F79FAA6");
inline constexpr IID IID_ILumoPlayerExtras = makeGuid("FA55AF78-4B90-489C-A07E-856B9850AA6B");
inline constexpr IID IID_IWMPPluginUI = makeGuid("4C5E8F9F-AD3E-4BF9-9753-FCD30D6D38DD");

// The registration the host reads: HKEY_CLASSES_ROOT\<this>\CLSID.
inline constexpr char16_t kPlayerProgId[] = u"WMPlayer.OCX";

}  // namespace lumo::platform
