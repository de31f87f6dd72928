// A sink for the media player control's events, for the tests of the
// control: turns play-state reports and media errors into WM_COMMAND
// messages posted to the main window (class "Lumo"), as playback's own
// listener does with the engine's reports, each stamped with
// reportTrackStamp as it is when the control reports.
//
//   PlayStateChange(s)  posts s; for 1 (stopped) also 204; for 3 (playing)
//                       posts 201 after every second playing report
//                       (playingReportCounter).
//   MediaError          posts 8.   Error   posts 205.
//
// Two faces: IWMPEvents and the dispatch events (Invoke with 5101, 5821
// and 5501). Counts references from 0 and deletes itself at the last
// release. UI thread only.
#pragma once

#include <cstdint>
#include <new>

#include "core/window_ids.h"
#include "platform/player_control.h"
#include "platform/window_system.h"
#include "playback/player_events.h"

namespace lumo::test {

class PlayerEventSink final : public platform::IWMPEvents, public platform::WMPOCXEvents {
 public:
  // A new sink with reference count 0 (the caller takes the first
  // reference), or null when it cannot be allocated.
  static PlayerEventSink* create();

  // IUnknown (shared by both faces)
  platform::HRESULT QueryInterface(platform::REFIID iid, void** out) override;
  platform::ULONG AddRef() override;
  platform::ULONG Release() override;

  // Dispatch face
  platform::HRESULT GetTypeInfoCount(platform::UINT* count) override;
  platform::HRESULT GetTypeInfo(platform::UINT, platform::LCID, platform::ITypeInfo**) override;
  platform::HRESULT GetIDsOfNames(platform::REFIID, char16_t**, platform::UINT, platform::LCID,
                                  platform::DISPID*) override;
  platform::HRESULT Invoke(platform::DISPID id, platform::REFIID iid, platform::LCID lcid,
                           uint16_t flags, platform::DISPPARAMS* params, platform::VARIANT* result,
                           platform::EXCEPINFO* excepInfo, platform::UINT* argErr) override;

  // Events face: the events that act …
  void PlayStateChange(int32_t newState) override;
  void MediaError(platform::IDispatch* mediaObject) override;
  void Error() override;
  // … and the rest, which do nothing.
  void OpenStateChange(int32_t) override {}
  void AudioLanguageChange(int32_t) override {}
  void StatusChange() override {}
  void ScriptCommand(platform::BSTR, platform::BSTR) override {}
  void NewStream() override {}
  void Disconnect(int32_t) override {}
  void Buffering(platform::VARIANT_BOOL) override {}
  void Warning(int32_t, int32_t, platform::BSTR) override {}
  void EndOfStream(int32_t) override {}
  void PositionChange(double, double) override {}
  void MarkerHit(int32_t) override {}
  void DurationUnitChange(int32_t) override {}
  void CdromMediaChange(int32_t) override {}
  void PlaylistChange(platform::IDispatch*, int32_t) override {}
  void CurrentPlaylistChange(int32_t) override {}
  void CurrentPlaylistItemAvailable(platform::BSTR) override {}
  void MediaChange(platform::IDispatch*) override {}
  void CurrentMediaItemAvailable(platform::BSTR) override {}
  void CurrentItemChange(platform::IDispatch*) override {}
  void MediaCollectionChange() override {}
  void MediaCollectionAttributeStringAdded(platform::BSTR, platform::BSTR) override {}
  void MediaCollectionAttributeStringRemoved(platform::BSTR, platform::BSTR) override {}
  void MediaCollectionAttributeStringChanged(platform::BSTR, platform::BSTR,
                                             platform::BSTR) override {}
  void PlaylistCollectionChange() override {}
  void PlaylistCollectionPlaylistAdded(platform::BSTR) override {}
  void PlaylistCollectionPlaylistRemoved(platform::BSTR) override {}
  void PlaylistCollectionPlaylistSetAsDeleted(platform::BSTR, platform::VARIANT_BOOL) override {}
  void ModeChange(platform::BSTR, platform::VARIANT_BOOL) override {}
  void OpenPlaylistSwitch(platform::IDispatch*) override {}
  void DomainChange(platform::BSTR) override {}
  void SwitchedToPlayerApplication() override {}
  void SwitchedToControl() override {}
  void PlayerDockedStateChange() override {}
  void PlayerReconnect() override {}
  void Click(int16_t, int16_t, int32_t, int32_t) override {}
  void DoubleClick(int16_t, int16_t, int32_t, int32_t) override {}
  void KeyDown(int16_t, int16_t) override {}
  void KeyPress(int16_t) override {}
  void KeyUp(int16_t, int16_t) override {}
  void MouseDown(int16_t, int16_t, int32_t, int32_t) override {}
  void MouseMove(int16_t, int16_t, int32_t, int32_t) override {}
  void MouseUp(int16_t, int16_t, int32_t, int32_t) override {}

 private:
  PlayerEventSink();
  ~PlayerEventSink();
  platform::ULONG refs_ = 0;
};

// The main window is looked up on every post, by class alone.
inline void postSinkCommand(platform::WPARAM id) {
  if (platform::HWND main = platform::FindWindow(u"Lumo", nullptr)) {
    platform::PostMessage(main, platform::WM_COMMAND, id, static_cast<platform::LPARAM>(reportTrackStamp));
  }
}

using namespace lumo::platform;

inline PlayerEventSink* PlayerEventSink::create() { return new (std::nothrow) PlayerEventSink(); }

inline PlayerEventSink::PlayerEventSink() { lockModule(); }
inline PlayerEventSink::~PlayerEventSink() { unlockModule(); }

inline HRESULT PlayerEventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_WMPOCXEvents || iid == IID_IDispatch || iid == IID_IUnknown) {
    *out = static_cast<WMPOCXEvents*>(this);
  } else if (iid == IID_IWMPEvents) {
    *out = static_cast<IWMPEvents*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

inline ULONG PlayerEventSink::AddRef() { return ++refs_; }

inline ULONG PlayerEventSink::Release() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

inline HRESULT PlayerEventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
inline HRESULT PlayerEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
inline HRESULT PlayerEventSink::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

inline HRESULT PlayerEventSink::Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, VARIANT*,
                                EXCEPINFO*, UINT*) {
  if (!params) return E_POINTER;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  // An event without its argument has nothing to act on.
  if (params->cArgs > 0 && params->rgvarg) {
    if (id == DISPID_WMPCOREEVENT_PLAYSTATECHANGE) PlayStateChange(params->rgvarg[0].lVal);
    if (id == DISPID_WMPCOREEVENT_MEDIAERROR) MediaError(params->rgvarg[0].pdispVal);
  }
  if (id == DISPID_WMPCOREEVENT_ERROR) Error();
  return DISP_E_MEMBERNOTFOUND;
}

inline void PlayerEventSink::PlayStateChange(int32_t newState) {
  postSinkCommand(static_cast<WPARAM>(static_cast<uint32_t>(newState)));
  if (newState == wmppsStopped) postSinkCommand(kCmdStoppedReport);
  if (newState == wmppsPlaying) {
    if (playingReportCounter == 0) {
      postSinkCommand(kCmdSecondPlayingReport);
      playingReportCounter = 1;
    } else {
      --playingReportCounter;
    }
  }
}

inline void PlayerEventSink::MediaError(IDispatch*) { postSinkCommand(wmppsMediaEnded); }

inline void PlayerEventSink::Error() { postSinkCommand(kCmdReportPlayerError); }

}  // namespace lumo::test
