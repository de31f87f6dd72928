/*
 * Brings remote-control buttons to the main window by one of two routes, chosen by whether the
 * Bluetooth registry key opens. With the key, a vendor plug-in is created as a COM object and
 * given a dummy player core; without it, a hidden receiver window translates button messages into
 * commands. closeRemoteRoute takes the plug-in route down again.
 */
#include "playback/remote_bridge.h"

#include "core/main_window_link.h"
#include "core/log.h"
#include "core/player_state.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

RemoteBridge remoteBridge;

namespace {

constexpr UINT kClassStyle = 0x0001 | 0x0002;  // CS_VREDRAW | CS_HREDRAW

struct ButtonCommand {
  WPARAM button;
  WPARAM command;
};

// The vendor plug-in's button codes; any other code does nothing.
constexpr ButtonCommand kButtons[] = {
    {1, kCmdRemotePlayPause},
    {2, kCmdRemotePlayPause},
    {6, kCmdRemoteNext},
    {7, kCmdRemotePrevious},
};

}  // namespace

void openRemoteRoute(HWND mainWindow) {
  HKEY key;
  if (registry().openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Bluetooth", &key) ==
      ERROR_SUCCESS) {
    registry().closeKey(key);
    loadRemotePlugin(mainWindow);
  } else {
    openPluginReceiver();
  }
}

// The UIPlugins key is only tested for existence; when it is missing, nothing has been set up and
// there is nothing to undo.
void loadRemotePlugin(HWND mainWindow) {
  HKEY key;
  if (registry().openKey(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\MediaPlayer\\UIPlugins", &key) !=
      ERROR_SUCCESS) {
    return;
  }
  // Balanced by coUninitialize in the failure branch below or, once the plug-in is loaded, in
  // closeRemoteRoute.
  coInitializeEx(nullptr, 0);
  remoteBridge.dummyCore = new CDummyWMPCore();
  IWMPCore* core = static_cast<IWMPCore*>(remoteBridge.dummyCore);

  CLSID clsid;
  HRESULT hr = guidFromString(kRemotePluginClassId, &clsid) ? S_OK : REGDB_E_CLASSNOTREG;
  void* plugin = nullptr;
  if (SUCCEEDED(hr)) hr = coCreateInstance(clsid, nullptr, IID_IWMPPluginUI, &plugin);
  if (SUCCEEDED(hr) && plugin) {
    remoteBridge.remotePlugin = static_cast<IWMPPluginUI*>(plugin);
    HWND pluginWindow = nullptr;  // the plug-in keeps its own window
    remoteBridge.remotePlugin->Create(mainWindow, &pluginWindow);
    remoteBridge.remotePlugin->SetCore(core);
    if (debugLog) logLine(u"Plugin loaded");
  } else {
    // A call that succeeded but gave no object is turned into an error, so the log line shows a
    // failure code.
    if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    if (debugLog) {
      logLine(u"Error Create Plugin Instance");
      logLine(u"%s Error 0x%0X", kRemotePluginClassId, static_cast<unsigned>(hr));
    }
    delete remoteBridge.dummyCore;
    remoteBridge.dummyCore = nullptr;
    coUninitialize();
  }
  registry().closeKey(key);
}

void openPluginReceiver() {
  WindowSystem& ws = windows();
  if (HWND old = FindWindow(kReceiverClass, kReceiverTitle)) {
    PostMessage(old, WM_CLOSE, 0, 0);
    ws.destroyWindow(old);
    Sleep(100);
  }
  if (!ws.registerClass(WNDCLASS{kReceiverClass, receiverWindowProc, kClassStyle})) return;
  if (!ws.createWindow(kReceiverClass, kReceiverTitle, WS_DISABLED, 0, 0, 0, 0, nullptr)) {
    logLine(u"remote-control receiver window could not be created");
  }
}

LRESULT receiverWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 1;
    case WM_CLOSE:
      windows().destroyWindow(hwnd);
      return 1;
    // Button 6, for example, sends kCmdRemoteNext; a code without a row, such as 5, sends nothing,
    // yet the message still counts as handled.
    case kMsgRemoteButton:
      for (const auto& b : kButtons) {
        if (b.button == wParam) sendToMainWindow(WM_COMMAND, b.command);
      }
      return 1;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void closeRemoteRoute() {
  if (HWND avrcp = FindWindow(kAvrcpPluginWindowClass, nullptr)) PostMessage(avrcp, WM_CLOSE, 0, 0);
  // A non-null plug-in implies that the dummy core and the COM initialisation exist too, since a
  // failed load undoes both. The plug-in goes first because SetCore handed it a pointer to the
  // core.
  if (remoteBridge.remotePlugin) {
    remoteBridge.remotePlugin->Release();
    remoteBridge.remotePlugin = nullptr;
    delete remoteBridge.dummyCore;
    remoteBridge.dummyCore = nullptr;
    coUninitialize();
  }
}

}  // namespace lumo
