// The player's event sink: turns play-state reports and media errors into
// WM_COMMAND messages posted to the main window (class "Lumo"), where
// playback acts on them in message order. Each carries in lParam the
// track stamp that was current when the player reported, so that a report
// still queued when the next track opens is known to be about the track
// before.
//
//   PlayStateChange(s)  posts s; for 1 (stopped) also 204; for 3 (playing)
//                       posts 201 after every second playing report of the
//                       run (playingReportCounter).
//   MediaError          posts 8, the command of media ended.
//   Error               posts 205: the player cannot play at all (no audio
//                       output); its get_status says why.
//
// The object has two faces: the custom event interface IWMPEvents and the
// dispatch event interface (Invoke with 5101 PlayStateChange, 5821
// MediaError and 5501 Error). It counts references from 0 and deletes itself when the
// last one is released; while it lives it holds one module lock.
//
// UI thread only: the player fires its events there.
#pragma once

#include <cstdint>

#include "core/window_ids.h"
#include "platform/player_control.h"

namespace lumo {

// Counts playing reports; starts at 1 when the program starts and is never
// reset (tests set it back). UI thread only.
extern uint8_t playingReportCounter;

// The number of the track the player has open, set by playback each time
// it hands the player a track; the sink stamps every report with it. UI
// thread only.
extern uint32_t reportTrackStamp;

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

}  // namespace lumo
