// The substitute player core handed to the player's remote-control UI
// plug-in. The plug-in drives it as it would drive the real player's core;
// its controls post the program's remote commands (101–106) to the main
// window and everything else answers neutrally. No object here touches
// player state: the commands are handled later on the UI thread.
//
// Lifetimes: the program owns CDummyWMPCore (new/delete); AddRef/Release
// of every face count nothing. DummyControls and DummyPlaylist are parts of
// the core, the playlist owns one DummyMedia, and one more DummyMedia is a
// static instance shared by the core and the controls.
//
// Any thread: the plug-in may call from its own.
#pragma once

#include "core/window_ids.h"
#include "platform/player_control.h"

namespace lumo {

inline constexpr char16_t kDummyCoreClassId[] = u"{B6A993E4-BFAA-452C-998F-BB4F6D6E0725}";

// Remote commands posted by the controls (and the receiver window).

// Every method S_OK with a neutral output; get_isIdentical answers false.
class DummyMedia final : public platform::IWMPMedia {
 public:
  platform::HRESULT QueryInterface(platform::REFIID iid, void** out) override;
  platform::ULONG AddRef() override { return 0; }
  platform::ULONG Release() override { return 0; }
  platform::HRESULT GetTypeInfoCount(platform::UINT* count) override;
  platform::HRESULT GetTypeInfo(platform::UINT, platform::LCID, platform::ITypeInfo** out) override;
  platform::HRESULT GetIDsOfNames(platform::REFIID, char16_t**, platform::UINT, platform::LCID,
                                  platform::DISPID*) override;
  platform::HRESULT Invoke(platform::DISPID, platform::REFIID, platform::LCID, uint16_t,
                           platform::DISPPARAMS*, platform::VARIANT* result, platform::EXCEPINFO*,
                           platform::UINT*) override;
  platform::HRESULT get_isIdentical(IWMPMedia*, platform::VARIANT_BOOL* out) override;
  platform::HRESULT get_sourceURL(platform::BSTR* out) override;
  platform::HRESULT get_name(platform::BSTR* out) override;
  platform::HRESULT put_name(platform::BSTR) override;
  platform::HRESULT get_imageSourceWidth(int32_t* out) override;
  platform::HRESULT get_imageSourceHeight(int32_t* out) override;
  platform::HRESULT get_markerCount(int32_t* out) override;
  platform::HRESULT getMarkerTime(int32_t, double* out) override;
  platform::HRESULT getMarkerName(int32_t, platform::BSTR* out) override;
  platform::HRESULT get_duration(double* out) override;
  platform::HRESULT get_durationString(platform::BSTR* out) override;
  platform::HRESULT get_attributeCount(int32_t* out) override;
  platform::HRESULT getAttributeName(int32_t, platform::BSTR* out) override;
  platform::HRESULT getItemInfo(platform::BSTR, platform::BSTR* out) override;
  platform::HRESULT setItemInfo(platform::BSTR, platform::BSTR) override;
  platform::HRESULT getItemInfoByAtom(int32_t, platform::BSTR* out) override;
  platform::HRESULT isMemberOf(platform::IWMPPlaylist*, platform::VARIANT_BOOL* out) override;
  platform::HRESULT isReadOnlyItem(platform::BSTR, platform::VARIANT_BOOL* out) override;
};

// get_Item answers its DummyMedia; every other method S_OK, neutral output.
class DummyPlaylist final : public platform::IWMPPlaylist {
 public:
  platform::HRESULT QueryInterface(platform::REFIID iid, void** out) override;
  platform::ULONG AddRef() override { return 0; }
  platform::ULONG Release() override { return 0; }
  platform::HRESULT GetTypeInfoCount(platform::UINT* count) override;
  platform::HRESULT GetTypeInfo(platform::UINT, platform::LCID, platform::ITypeInfo** out) override;
  platform::HRESULT GetIDsOfNames(platform::REFIID, char16_t**, platform::UINT, platform::LCID,
                                  platform::DISPID*) override;
  platform::HRESULT Invoke(platform::DISPID, platform::REFIID, platform::LCID, uint16_t,
                           platform::DISPPARAMS*, platform::VARIANT* result, platform::EXCEPINFO*,
                           platform::UINT*) override;
  platform::HRESULT get_count(int32_t* out) override;
  platform::HRESULT get_name(platform::BSTR* out) override;
  platform::HRESULT put_name(platform::BSTR) override;
  platform::HRESULT get_attributeCount(int32_t* out) override;
  platform::HRESULT get_attributeName(int32_t, platform::BSTR* out) override;
  platform::HRESULT get_Item(int32_t, platform::IWMPMedia** out) override;
  platform::HRESULT getItemInfo(platform::BSTR, platform::BSTR* out) override;
  platform::HRESULT setItemInfo(platform::BSTR, platform::BSTR) override;
  platform::HRESULT get_isIdentical(platform::IWMPPlaylist*, platform::VARIANT_BOOL* out) override;
  platform::HRESULT clear() override;
  platform::HRESULT insertItem(int32_t, platform::IWMPMedia*) override;
  platform::HRESULT appendItem(platform::IWMPMedia*) override;
  platform::HRESULT removeItem(platform::IWMPMedia*) override;
  platform::HRESULT moveItem(int32_t, int32_t) override;

  DummyMedia media;
};

// play, pause and stop post 101 (the toggle); next 102, previous 103,
// fastForward 105, fastReverse 106; get_currentItem the shared DummyMedia.
class DummyControls final : public platform::IWMPControls {
 public:
  platform::HRESULT QueryInterface(platform::REFIID iid, void** out) override;
  platform::ULONG AddRef() override { return 0; }
  platform::ULONG Release() override { return 0; }
  platform::HRESULT GetTypeInfoCount(platform::UINT* count) override;
  platform::HRESULT GetTypeInfo(platform::UINT, platform::LCID, platform::ITypeInfo** out) override;
  platform::HRESULT GetIDsOfNames(platform::REFIID, char16_t**, platform::UINT, platform::LCID,
                                  platform::DISPID*) override;
  platform::HRESULT Invoke(platform::DISPID, platform::REFIID, platform::LCID, uint16_t,
                           platform::DISPPARAMS*, platform::VARIANT* result, platform::EXCEPINFO*,
                           platform::UINT*) override;
  platform::HRESULT get_isAvailable(platform::BSTR, platform::VARIANT_BOOL* out) override;
  platform::HRESULT play() override;
  platform::HRESULT stop() override;
  platform::HRESULT pause() override;
  platform::HRESULT fastForward() override;
  platform::HRESULT fastReverse() override;
  platform::HRESULT get_currentPosition(double* out) override;
  platform::HRESULT put_currentPosition(double) override;
  platform::HRESULT get_currentPositionString(platform::BSTR* out) override;
  platform::HRESULT next() override;
  platform::HRESULT previous() override;
  platform::HRESULT get_currentItem(platform::IWMPMedia** out) override;
  platform::HRESULT put_currentItem(platform::IWMPMedia*) override;
  platform::HRESULT get_currentMarker(int32_t* out) override;
  platform::HRESULT put_currentMarker(int32_t) override;
  platform::HRESULT playItem(platform::IWMPMedia*) override;
};

// The shared DummyMedia.
DummyMedia& sharedDummyMedia();

// Dispatch member ids of the core.
inline constexpr platform::DISPID kDispIdClose = 1;
inline constexpr platform::DISPID kDispIdGetControls = 2;
inline constexpr platform::DISPID kDispIdGetCurrentPlaylist = 3;

class CDummyWMPCore final : public platform::IWMPCore, public platform::IConnectionPointContainer {
 public:
  // IUnknown, IDispatch, IConnectionPointContainer and IWMPCore.
  platform::HRESULT QueryInterface(platform::REFIID iid, void** out) override;
  platform::ULONG AddRef() override { return 0; }
  platform::ULONG Release() override { return 0; }
  // There is no registered type library: one type information, which
  // cannot be loaded (TYPE_E_LIBNOTREGISTERED).
  platform::HRESULT GetTypeInfoCount(platform::UINT* count) override;
  platform::HRESULT GetTypeInfo(platform::UINT, platform::LCID, platform::ITypeInfo** out) override;
  // "close", "get_controls", "get_currentPlaylist" (any case);
  // DISP_E_UNKNOWNNAME for any other name.
  platform::HRESULT GetIDsOfNames(platform::REFIID, char16_t** names, platform::UINT count,
                                  platform::LCID, platform::DISPID* ids) override;
  platform::HRESULT Invoke(platform::DISPID id, platform::REFIID, platform::LCID, uint16_t,
                           platform::DISPPARAMS*, platform::VARIANT* result, platform::EXCEPINFO*,
                           platform::UINT*) override;
  // No connection points are offered.
  platform::HRESULT FindConnectionPoint(platform::REFIID, platform::IConnectionPoint** out) override;

  platform::HRESULT close() override;
  platform::HRESULT get_URL(platform::BSTR* out) override;
  platform::HRESULT put_URL(platform::BSTR) override;
  platform::HRESULT get_openState(int32_t* out) override;
  platform::HRESULT get_playState(int32_t* out) override;
  platform::HRESULT get_controls(platform::IWMPControls** out) override;
  platform::HRESULT get_settings(platform::IWMPSettings** out) override;
  platform::HRESULT get_currentMedia(platform::IWMPMedia** out) override;
  platform::HRESULT put_currentMedia(platform::IWMPMedia*) override;
  platform::HRESULT get_mediaCollection(platform::IWMPMediaCollection** out) override;
  platform::HRESULT get_playlistCollection(platform::IWMPPlaylistCollection** out) override;
  platform::HRESULT get_versionInfo(platform::BSTR* out) override;
  platform::HRESULT launchURL(platform::BSTR) override;
  platform::HRESULT get_network(platform::IWMPNetwork** out) override;
  platform::HRESULT get_currentPlaylist(platform::IWMPPlaylist** out) override;
  platform::HRESULT put_currentPlaylist(platform::IWMPPlaylist*) override;
  platform::HRESULT get_cdromCollection(platform::IWMPCdromCollection** out) override;
  platform::HRESULT get_closedCaption(platform::IWMPClosedCaption** out) override;
  platform::HRESULT get_isOnline(platform::VARIANT_BOOL* out) override;
  platform::HRESULT get_Error(platform::IWMPError** out) override;
  platform::HRESULT get_status(platform::BSTR* out) override;

  DummyControls controls;
  DummyPlaylist playlist;
};

}  // namespace lumo
