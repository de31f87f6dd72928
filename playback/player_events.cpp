#include "playback/player_events.h"

#include <new>

#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

uint8_t playingReportCounter = 1;
uint32_t reportTrackStamp = 0;

namespace {

// The main window is looked up on every post, by class alone.
void postCommand(WPARAM id) {
  if (HWND main = FindWindow(u"Lumo", nullptr)) {
    PostMessage(main, WM_COMMAND, id, static_cast<LPARAM>(reportTrackStamp));
  }
}

}  // namespace

PlayerEventSink* PlayerEventSink::create() { return new (std::nothrow) PlayerEventSink(); }

PlayerEventSink::PlayerEventSink() { lockModule(); }
PlayerEventSink::~PlayerEventSink() { unlockModule(); }

HRESULT PlayerEventSink::QueryInterface(REFIID iid, void** out) {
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

ULONG PlayerEventSink::AddRef() { return ++refs_; }

ULONG PlayerEventSink::Release() {
  const ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT PlayerEventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT PlayerEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT PlayerEventSink::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT PlayerEventSink::Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, VARIANT*,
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

void PlayerEventSink::PlayStateChange(int32_t newState) {
  postCommand(static_cast<WPARAM>(static_cast<uint32_t>(newState)));
  if (newState == wmppsStopped) postCommand(kCmdStoppedReport);
  if (newState == wmppsPlaying) {
    if (playingReportCounter == 0) {
      postCommand(kCmdSecondPlayingReport);
      playingReportCounter = 1;
    } else {
      --playingReportCounter;
    }
  }
}

void PlayerEventSink::MediaError(IDispatch*) { postCommand(wmppsMediaEnded); }

void PlayerEventSink::Error() { postCommand(kCmdReportPlayerError); }

}  // namespace lumo
