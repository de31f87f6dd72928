#include "playback/player_host.h"

#include <string>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "library/media_library_file.h"
#include "platform/activex_host.h"
#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/window_system.h"
#include "playback/player_events.h"

namespace lumo {

using namespace lumo::platform;

PlayerHost playerHost;

namespace {

constexpr char16_t kSkinsKey[] = u"SOFTWARE\\Microsoft\\MediaPlayer\\Skins";
constexpr DWORD kMaxTextUnits = 260;

void diagnostic(const char16_t* line) {
  if (debugLog) logLine(u"%s", line);
}

// A string value of at most 260 characters. Returns the registry's result.
LONG readText(HKEY root, const char16_t* keyPath, const char16_t* name, std::u16string* out) {
  HKEY key;
  LONG r = registry().openKey(root, keyPath, &key);
  if (r != ERROR_SUCCESS) return r;
  char16_t buf[kMaxTextUnits + 1] = {};
  DWORD size = kMaxTextUnits * sizeof(char16_t);
  DWORD type = REG_NONE;
  r = registry().queryValue(key, name, &type, buf, &size);
  registry().closeKey(key);
  if (r != ERROR_SUCCESS) return r;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_FILE_NOT_FOUND;
  std::u16string text(buf, size / sizeof(char16_t));
  if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  *out = std::move(text);
  return ERROR_SUCCESS;
}

HWND createHostWindow(const std::u16string& clsidText, HWND mainWindow) {
  return windows().createWindow(kAxHostClass, clsidText, WS_DISABLED, 0, 0, 0, 0, mainWindow);
}

// The control reads its skin from "OCXSkin"; when it could not be created,
// the platform player's portrait skin is put there before the one retry.
// The machine hive is a read-only view for ordinary calls, so the value
// goes in the way the player's own components fill it.
void copyPortraitSkin() {
  std::u16string skin;
  if (readText(HKEY_LOCAL_MACHINE, kSkinsKey, u"DefaultPortraitSkin", &skin) == ERROR_SUCCESS) {
    registry().provideString(Hive::LocalMachine, kSkinsKey, u"OCXSkin", skin);
  }
}

int fail(DWORD error) {
  setLastError(error);
  return -1;
}

}  // namespace

int initPlayerHost(HWND mainWindow) {
  // 1. The platform player's own media-library files are set aside.
  setAsideMediaLibrary();
  // 2. The host kit.
  if (!atlAxWinInit()) return fail(static_cast<DWORD>(E_FAIL));
  diagnostic(u"Init WMP");
  std::u16string clsidText;
  const LONG r = readText(HKEY_CLASSES_ROOT, u"WMPlayer.OCX\\CLSID", u"", &clsidText);
  if (r != ERROR_SUCCESS) return fail(static_cast<DWORD>(r));
  diagnostic(u"Init WMP 0");
  setLastError(0);
  playerHost.hostWindow = createHostWindow(clsidText, mainWindow);
  if (!playerHost.hostWindow) {
    copyPortraitSkin();
    playerHost.hostWindow = createHostWindow(clsidText, mainWindow);
    if (!playerHost.hostWindow) {
      return fail(getLastError() ? getLastError() : static_cast<DWORD>(REGDB_E_CLASSNOTREG));
    }
  }

  diagnostic(u"Init WMP 1");
  auto* unknown = reinterpret_cast<IUnknown*>(
      SendMessage(playerHost.hostWindow, atlGetControlMessage(), 0, 0));
  if (!unknown) return fail(static_cast<DWORD>(E_NOINTERFACE));
  HRESULT hr = unknown->QueryInterface(IID_IWMPPlayer, reinterpret_cast<void**>(&playerHost.player));
  unknown->Release();
  if (FAILED(hr) || !playerHost.player) return fail(static_cast<DWORD>(FAILED(hr) ? hr : E_NOINTERFACE));

  diagnostic(u"Init WMP 2");
  hr = playerHost.player->QueryInterface(IID_IWMPSettings,
                                          reinterpret_cast<void**>(&playerHost.playerSettings));
  if (FAILED(hr) || !playerHost.playerSettings) return fail(static_cast<DWORD>(E_NOINTERFACE));

  diagnostic(u"Init WMP 3");
  PlayerEventSink* created = PlayerEventSink::create();
  if (!created) return fail(static_cast<DWORD>(E_OUTOFMEMORY));
  ComRef<IUnknown> sink(static_cast<IUnknown*>(static_cast<WMPOCXEvents*>(created)));
  sink->AddRef();

  diagnostic(u"Init WMP 4");
  ComRef<IConnectionPointContainer> container;
  hr = playerHost.player->QueryInterface(IID_IConnectionPointContainer, container.putVoid());
  if (FAILED(hr) || !container) return fail(static_cast<DWORD>(E_NOINTERFACE));

  diagnostic(u"Init WMP 5");
  hr = container->FindConnectionPoint(IID_IWMPEvents, &playerHost.eventPoint);
  if (FAILED(hr) || !playerHost.eventPoint) {
    playerHost.eventPoint = nullptr;
    hr = container->FindConnectionPoint(IID_WMPOCXEvents, &playerHost.eventPoint);
    diagnostic(u"Init WMP 6");
    if (FAILED(hr) || !playerHost.eventPoint) {
      playerHost.eventPoint = nullptr;
      return fail(static_cast<DWORD>(FAILED(hr) ? hr : CONNECT_E_NOCONNECTION));
    }
  }

  DWORD cookie = 0;
  hr = playerHost.eventPoint->Advise(sink.get(), &cookie);
  if (FAILED(hr)) return fail(static_cast<DWORD>(hr));
  playerHost.adviseCookie = cookie;

  diagnostic(u"Init WMP 7");
  diagnostic(u"Init WMP Finish");
  return 0;  // the sink and the container go; the connection point keeps the sink
}

int confirmPlayerStarted(std::u16string* reason) {
  if (!playerHost.player) {
    *reason = systemErrorText(static_cast<DWORD>(E_POINTER));
    return fail(static_cast<DWORD>(E_POINTER));
  }
  // The player answers its version once it runs, and fails it when it
  // could not be started.
  BSTR version = nullptr;
  const HRESULT hr = playerHost.player->get_versionInfo(&version);
  if (FAILED(hr)) {
    sysFreeString(version);
    BSTR status = nullptr;
    if (SUCCEEDED(playerHost.player->get_status(&status)) && status && status[0]) {
      *reason = status;
    } else {
      *reason = systemErrorText(static_cast<DWORD>(hr));
    }
    sysFreeString(status);
    return fail(static_cast<DWORD>(hr));
  }
  logLine(u"WMP %s", version ? version : u"");
  sysFreeString(version);
  return 0;
}

void applyPlayerSettings() {
  if (!playerHost.playerSettings) return;
  playerHost.playerSettings->put_volume(static_cast<uint8_t>(playerState.volume));
  playerHost.playerSettings->put_autoStart(VARIANT_FALSE);
  playerHost.playerSettings->put_enableErrorDialogs(VARIANT_FALSE);
  // What only this system's player has: gapless joins ("Gapless") and
  // ReplayGain ("ReplayGain").
  ILumoPlayerExtras* extras = nullptr;
  if (playerHost.player && SUCCEEDED(playerHost.player->QueryInterface(IID_ILumoPlayerExtras,
                                                                      reinterpret_cast<void**>(&extras))) &&
      extras) {
    extras->put_gapless(settings.gapless ? VARIANT_TRUE : VARIANT_FALSE);
    if (FAILED(extras->put_replayGain(settings.replayGain))) {
      logLine(u"\"ReplayGain\"=%d is not 0, 1 or 2; ReplayGain stays off", static_cast<int>(settings.replayGain));
    }
    extras->Release();
  }
}

void closePlayerHost() {
  if (playerHost.eventPoint) {
    if (playerHost.adviseCookie != 0) playerHost.eventPoint->Unadvise(playerHost.adviseCookie);
    playerHost.adviseCookie = 0;
    playerHost.eventPoint->Release();
    playerHost.eventPoint = nullptr;
    diagnostic(u"Closing 2");
  }
  if (playerHost.player) {
    playerHost.player->close();
    playerHost.player->Release();
    playerHost.player = nullptr;
    diagnostic(u"Closing 3");
  }
  // The host window would go with its owner, the main window; this window
  // system keeps owned windows, so it is destroyed here, which gives back
  // its own reference to the control.
  if (playerHost.hostWindow) windows().destroyWindow(playerHost.hostWindow);
  playerHost.hostWindow = nullptr;
  diagnostic(u"Closing 4");
}

}  // namespace lumo
