/*
 * Gives callers a player core that plays nothing: getters answer neutral values or fixed objects,
 * and setters and list edits are accepted or declined without storing anything. The transport
 * calls on the controls object are the exception, since they send remote-control commands to the
 * main window. A caller either uses the core's interfaces directly or turns a name into an id with
 * GetIDsOfNames and passes it to Invoke, which finds the id in a small table and calls the same
 * core method. Because nothing is stored, no order of calls is required and earlier calls don't
 * change later answers.
 */
#include "playback/dummy_core.h"

#include "core/main_window_link.h"
#include "platform/text_codec.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// Neutral outputs: 0, a null string, false or a null interface.
template <typename T>
HRESULT neutral(T* out) {
  // A null out pointer is skipped and still counts as success. T follows from the argument, so a
  // BSTR* receives a null string and a double* receives 0.0.
  if (out) *out = T{};
  return S_OK;
}

// The command travels as wParam of WM_COMMAND. S_OK says only that the send was made, not that the
// window acted on it.
HRESULT post(WPARAM command) {
  sendToMainWindow(WM_COMMAND, command);
  return S_OK;
}

// QueryInterface for the objects with a single interface. Callers cast `this` to that interface
// first, because *out is untyped and must hold exactly the address the client will use as that
// interface.
template <typename Face>
HRESULT answerSelf(Face* self, REFIID iid, const IID& own, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == own) {
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  // *out is nulled before failing, so a caller that ignores the result code doesn't go on with a
  // stale pointer.
  return E_NOINTERFACE;
}

// The result for calls that return no value; a caller that wants none may pass null.
HRESULT neutralResult(VARIANT* result) {
  if (result) *result = VARIANT();
  return S_OK;
}

// The core's dispatch table: each member calls the IWMPCore method of the
// same name and hands its interface back as the result.
struct DispatchMember {
  const char16_t* name;
  DISPID id;
  // A plain function pointer suffices because the lambdas in the table capture nothing; the core
  // arrives as an argument.
  HRESULT (*call)(CDummyWMPCore& core, VARIANT* result);
};

// Wraps an interface as a VT_DISPATCH variant and passes hr through unchanged. The getter still
// runs when result is null; its object is then simply not reported.
template <typename Iface>
HRESULT dispatchResult(HRESULT hr, Iface* object, VARIANT* result) {
  if (result) {
    *result = VARIANT();
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
  }
  return hr;
}

// Both name lookup and Invoke read this table, so a member added here becomes reachable through
// both. Ids must be unique: Invoke stops at the first match.
constexpr DispatchMember kDispatchTable[] = {
    {u"close", kDispIdClose, [](CDummyWMPCore& c, VARIANT* r) {
       neutralResult(r);
       return c.close();
     }},
    {u"get_controls", kDispIdGetControls, [](CDummyWMPCore& c, VARIANT* r) {
       IWMPControls* controls = nullptr;
       const HRESULT hr = c.get_controls(&controls);
       return dispatchResult(hr, controls, r);
     }},
    {u"get_currentPlaylist", kDispIdGetCurrentPlaylist, [](CDummyWMPCore& c, VARIANT* r) {
       IWMPPlaylist* playlist = nullptr;
       const HRESULT hr = c.get_currentPlaylist(&playlist);
       return dispatchResult(hr, playlist, r);
     }},
};

}  // namespace

// Created on first use and the same object on every call, so the controls' current item and the
// core's current media are the same pointer.
DummyMedia& sharedDummyMedia() {
  static DummyMedia media;
  return media;
}

// ---- DummyMedia ----

HRESULT DummyMedia::QueryInterface(REFIID iid, void** out) {
  return answerSelf(static_cast<IWMPMedia*>(this), iid, IID_IWMPMedia, out);
}
HRESULT DummyMedia::GetTypeInfoCount(UINT* count) { return neutral(count); }
HRESULT DummyMedia::GetTypeInfo(UINT, LCID, ITypeInfo** out) { return neutral(out); }
HRESULT DummyMedia::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) { return S_OK; }
// Any id succeeds with an empty result, unlike the core's Invoke, which rejects ids it doesn't
// know.
HRESULT DummyMedia::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                           UINT*) {
  return neutralResult(result);
}
HRESULT DummyMedia::get_isIdentical(IWMPMedia*, VARIANT_BOOL* out) { return neutral(out); }
HRESULT DummyMedia::get_sourceURL(BSTR* out) { return neutral(out); }
HRESULT DummyMedia::get_name(BSTR* out) { return neutral(out); }
HRESULT DummyMedia::put_name(BSTR) { return S_OK; }
HRESULT DummyMedia::get_imageSourceWidth(int32_t* out) { return neutral(out); }
HRESULT DummyMedia::get_imageSourceHeight(int32_t* out) { return neutral(out); }
HRESULT DummyMedia::get_markerCount(int32_t* out) { return neutral(out); }
HRESULT DummyMedia::getMarkerTime(int32_t, double* out) { return neutral(out); }
HRESULT DummyMedia::getMarkerName(int32_t, BSTR* out) { return neutral(out); }
HRESULT DummyMedia::get_duration(double* out) { return neutral(out); }
HRESULT DummyMedia::get_durationString(BSTR* out) { return neutral(out); }
HRESULT DummyMedia::get_attributeCount(int32_t* out) { return neutral(out); }
HRESULT DummyMedia::getAttributeName(int32_t, BSTR* out) { return neutral(out); }
HRESULT DummyMedia::getItemInfo(BSTR, BSTR* out) { return neutral(out); }
HRESULT DummyMedia::setItemInfo(BSTR, BSTR) { return S_OK; }
HRESULT DummyMedia::getItemInfoByAtom(int32_t, BSTR* out) { return neutral(out); }
HRESULT DummyMedia::isMemberOf(IWMPPlaylist*, VARIANT_BOOL* out) { return neutral(out); }
HRESULT DummyMedia::isReadOnlyItem(BSTR, VARIANT_BOOL* out) { return neutral(out); }

// ---- DummyPlaylist ----

HRESULT DummyPlaylist::QueryInterface(REFIID iid, void** out) {
  return answerSelf(static_cast<IWMPPlaylist*>(this), iid, IID_IWMPPlaylist, out);
}
HRESULT DummyPlaylist::GetTypeInfoCount(UINT* count) { return neutral(count); }
HRESULT DummyPlaylist::GetTypeInfo(UINT, LCID, ITypeInfo** out) { return neutral(out); }
HRESULT DummyPlaylist::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) { return S_OK; }
HRESULT DummyPlaylist::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT* result,
                              EXCEPINFO*, UINT*) {
  return neutralResult(result);
}
HRESULT DummyPlaylist::get_count(int32_t* out) { return neutral(out); }
HRESULT DummyPlaylist::get_name(BSTR* out) { return neutral(out); }
HRESULT DummyPlaylist::put_name(BSTR) { return S_OK; }
HRESULT DummyPlaylist::get_attributeCount(int32_t* out) { return neutral(out); }
HRESULT DummyPlaylist::get_attributeName(int32_t, BSTR* out) { return neutral(out); }
// The index is ignored: even with get_count answering 0, asking for item 0 or item 7 gives the
// same media object.
HRESULT DummyPlaylist::get_Item(int32_t, IWMPMedia** out) {
  if (out) *out = &media;
  return S_OK;
}
HRESULT DummyPlaylist::getItemInfo(BSTR, BSTR* out) { return neutral(out); }
HRESULT DummyPlaylist::setItemInfo(BSTR, BSTR) { return S_OK; }
HRESULT DummyPlaylist::get_isIdentical(IWMPPlaylist*, VARIANT_BOOL* out) { return neutral(out); }
// The edits below report success but change nothing, so the count is still 0 after appendItem.
HRESULT DummyPlaylist::clear() { return S_OK; }
HRESULT DummyPlaylist::insertItem(int32_t, IWMPMedia*) { return S_OK; }
HRESULT DummyPlaylist::appendItem(IWMPMedia*) { return S_OK; }
HRESULT DummyPlaylist::removeItem(IWMPMedia*) { return S_OK; }
HRESULT DummyPlaylist::moveItem(int32_t, int32_t) { return S_OK; }

// ---- DummyControls ----

HRESULT DummyControls::QueryInterface(REFIID iid, void** out) {
  return answerSelf(static_cast<IWMPControls*>(this), iid, IID_IWMPControls, out);
}
HRESULT DummyControls::GetTypeInfoCount(UINT* count) { return neutral(count); }
HRESULT DummyControls::GetTypeInfo(UINT, LCID, ITypeInfo** out) { return neutral(out); }
HRESULT DummyControls::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) { return S_OK; }
HRESULT DummyControls::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT* result,
                              EXCEPINFO*, UINT*) {
  return neutralResult(result);
}
// Answers false for every name, yet the transport calls below send their commands regardless.
HRESULT DummyControls::get_isAvailable(BSTR, VARIANT_BOOL* out) { return neutral(out); }
// A headset's play, pause and stop buttons all toggle.
HRESULT DummyControls::play() { return post(kCmdRemotePlayPause); }
HRESULT DummyControls::stop() { return post(kCmdRemotePlayPause); }
HRESULT DummyControls::pause() { return post(kCmdRemotePlayPause); }
// Seeking and skipping have a command each, and every call sends exactly one.
HRESULT DummyControls::fastForward() { return post(kCmdRemoteFastForward); }
HRESULT DummyControls::fastReverse() { return post(kCmdRemoteRewind); }
HRESULT DummyControls::get_currentPosition(double* out) { return neutral(out); }
// The new position is dropped; reading it back gives 0.
HRESULT DummyControls::put_currentPosition(double) { return S_OK; }
HRESULT DummyControls::get_currentPositionString(BSTR* out) { return neutral(out); }
HRESULT DummyControls::next() { return post(kCmdRemoteNext); }
HRESULT DummyControls::previous() { return post(kCmdRemotePrevious); }
HRESULT DummyControls::get_currentItem(IWMPMedia** out) {
  if (out) *out = &sharedDummyMedia();
  return S_OK;
}
HRESULT DummyControls::put_currentItem(IWMPMedia*) { return S_OK; }
HRESULT DummyControls::get_currentMarker(int32_t* out) { return neutral(out); }
HRESULT DummyControls::put_currentMarker(int32_t) { return S_OK; }
// Succeeds without sending a command, unlike play().
HRESULT DummyControls::playItem(IWMPMedia*) { return S_OK; }

// ---- CDummyWMPCore ----

HRESULT CDummyWMPCore::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWMPCore) {
    *out = static_cast<IWMPCore*>(this);
  } else if (iid == IID_IConnectionPointContainer) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT CDummyWMPCore::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CDummyWMPCore::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Index 0 is the one index that GetTypeInfoCount announces, so it fails for lack of a type
  // library; index 1 and above fail as out of range.
  return index == 0 ? TYPE_E_LIBNOTREGISTERED : DISP_E_BADINDEX;
}

// Matching ignores case: {"CLOSE"} gives kDispIdClose and S_OK. {"close", "x"} still fills ids[0]
// with kDispIdClose, but ids[1] is DISPID_UNKNOWN and the call returns DISP_E_UNKNOWNNAME. A count
// of 0 succeeds.
HRESULT CDummyWMPCore::GetIDsOfNames(REFIID, char16_t** names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    // Only the first name is a member; the others would name its arguments,
    // and the members take none.
    if (i == 0 && names[0]) {
      for (const auto& m : kDispatchTable) {
        if (equalsIgnoreCase(m.name, names[0])) ids[0] = m.id;
      }
    }
    // One unknown name fails the whole call, but the loop goes on so that every id is written.
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// The call flags and arguments are ignored, so get_controls works alike as a method call or a
// property read. For an unknown id the result is left untouched.
HRESULT CDummyWMPCore::Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT* result,
                              EXCEPINFO*, UINT*) {
  for (const auto& m : kDispatchTable) {
    if (m.id == id) return m.call(*this, result);
  }
  return DISP_E_MEMBERNOTFOUND;
}

// QueryInterface offers the container interface, but no event interface can be connected through
// it.
HRESULT CDummyWMPCore::FindConnectionPoint(REFIID, IConnectionPoint** out) {
  if (out) *out = nullptr;
  return CONNECT_E_NOCONNECTION;
}

HRESULT CDummyWMPCore::close() { return S_OK; }
HRESULT CDummyWMPCore::get_URL(BSTR* out) { return neutral(out); }
// The URL is dropped, so get_URL still answers a null string afterwards.
HRESULT CDummyWMPCore::put_URL(BSTR) { return S_OK; }
HRESULT CDummyWMPCore::get_openState(int32_t* out) { return neutral(out); }
HRESULT CDummyWMPCore::get_playState(int32_t* out) { return neutral(out); }
HRESULT CDummyWMPCore::get_controls(IWMPControls** out) {
  if (out) *out = &controls;
  return S_OK;
}
// S_FALSE passes a SUCCEEDED() test, so callers must check the pointer for null before using it.
// The S_OK from neutral() is deliberately replaced; the collections, network, captions and error
// getters below follow the same pattern.
HRESULT CDummyWMPCore::get_settings(IWMPSettings** out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_currentMedia(IWMPMedia** out) {
  if (out) *out = &sharedDummyMedia();
  return S_OK;
}
// Declined with S_FALSE; get_currentMedia goes on answering the shared media.
HRESULT CDummyWMPCore::put_currentMedia(IWMPMedia*) { return S_FALSE; }
HRESULT CDummyWMPCore::get_mediaCollection(IWMPMediaCollection** out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_playlistCollection(IWMPPlaylistCollection** out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_versionInfo(BSTR* out) { return neutral(out); }
HRESULT CDummyWMPCore::launchURL(BSTR) { return S_OK; }
HRESULT CDummyWMPCore::get_network(IWMPNetwork** out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_currentPlaylist(IWMPPlaylist** out) {
  if (out) *out = &playlist;
  return S_OK;
}
// Declined in the same way, so the playlist handed out above never changes.
HRESULT CDummyWMPCore::put_currentPlaylist(IWMPPlaylist*) { return S_FALSE; }
HRESULT CDummyWMPCore::get_cdromCollection(IWMPCdromCollection** out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_closedCaption(IWMPClosedCaption** out) {
  neutral(out);
  return S_FALSE;
}
// The value is false, and S_FALSE marks it as no real answer, where get_playState reports its 0
// with S_OK.
HRESULT CDummyWMPCore::get_isOnline(VARIANT_BOOL* out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_Error(IWMPError** out) {
  neutral(out);
  return S_FALSE;
}
HRESULT CDummyWMPCore::get_status(BSTR* out) { return neutral(out); }

}  // namespace lumo
