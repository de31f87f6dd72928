// The Bluetooth remote-control routes of the phone platform: the player's
// UI plug-in driving a substitute core (loadRemotePlugin), or the window
// that a vendor stack's plug-in sends its button messages to
// (openPluginReceiver). Either way a button ends as WM_COMMAND 101–106 on
// the main window. (On Linux, headset buttons arrive through MPRIS; these
// routes stay for systems whose registry offers them.)
//
// UI thread, except the substitute core, which the plug-in may call from
// any thread (it only posts messages).
#pragma once

#include "core/window_ids.h"
#include "platform/player_control.h"
#include "playback/dummy_core.h"

namespace lumo {

inline constexpr char16_t kReceiverClass[] = u"BROADCOM_BT_WMP_PLUGIN";
inline constexpr char16_t kReceiverTitle[] = u"Media Player";
inline constexpr char16_t kRemotePluginClassId[] = u"{7AAC2B28-5DD1-4052-81DD-E17114EE96B6}";
inline constexpr char16_t kAvrcpPluginWindowClass[] = u"MPPlugin_AVRCP_CW_ClassName";

struct RemoteBridge {
  CDummyWMPCore* dummyCore = nullptr;            // plug-in route only
  platform::IWMPPluginUI* remotePlugin = nullptr;  // the created plug-in
};

extern RemoteBridge remoteBridge;

// The start-up step: the plug-in route when the platform's Bluetooth stack
// key opens, else the receiver window.
void openRemoteRoute(platform::HWND mainWindow);

// Creates the remote-control UI plug-in with a substitute core. Stops at
// once when HKEY_LOCAL_MACHINE\Software\Microsoft\MediaPlayer\UIPlugins is
// absent.
void loadRemotePlugin(platform::HWND mainWindow);

// Creates the disabled 0×0 window of class "BROADCOM_BT_WMP_PLUGIN" titled
// "Media Player" (closing one that exists first).
void openPluginReceiver();

// Button message 1524: 1 or 2 → 101, 6 → 102, 7 → 103. Destroying the
// window ends the program; closing it destroys it.
platform::LRESULT receiverWindowProc(platform::HWND hwnd, platform::UINT msg,
                                     platform::WPARAM wParam, platform::LPARAM lParam);

// The shutdown step: closes the AVRCP plug-in's window, releases the
// plug-in and deletes the substitute core.
void closeRemoteRoute();

}  // namespace lumo
