/*
 * Checks how headset buttons become commands for the main window, by either of two routes. On the
 * first, a hidden receiver window turns button messages into posted commands. On the second, a
 * plug-in is given a substitute player core, and the calls it makes on that core's controls are
 * posted as the same commands. openRemoteRoute() picks the route from registry keys, and
 * closeRemoteRoute() undoes whatever was opened, including the COM initialization. The substitute
 * core answers nearly everything else with neutral values, so a plug-in can query it without a
 * real player behind it.
 */
#include "playback/remote_bridge.h"

#include <sstream>

#include "core/log.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

using Ids = std::vector<WPARAM>;

// ---- the substitute core ----

class DummyCoreTest : public PlaybackTest {
 protected:
  // A plain member can stand in for a COM object here because the core does not count references
  // and so does not delete itself on Release().
  CDummyWMPCore core;
};

TEST_F(DummyCoreTest, CoreMethodResults) {
  IWMPCore& c = core;
  // Not null, so a getter that forgets to write its out-parameter is caught.
  void* const kJunk = reinterpret_cast<void*>(0x1);
  // Every getter whose result is neutral: S_OK or S_FALSE, and 0/null out.
  struct Case {
    const char* name;
    // Each lambda casts the shared void** to the pointer type its getter wants, which lets one
    // table hold getters of different types.
    std::function<HRESULT(void**)> call;
    HRESULT result;
    void* expected;  // what the out-parameter must hold
  } cases[] = {
      {"get_URL", [&](void** o) { return c.get_URL(reinterpret_cast<BSTR*>(o)); }, S_OK, nullptr},
      {"get_settings", [&](void** o) { return c.get_settings(reinterpret_cast<IWMPSettings**>(o)); }, S_FALSE, nullptr},
      {"get_mediaCollection", [&](void** o) { return c.get_mediaCollection(reinterpret_cast<IWMPMediaCollection**>(o)); }, S_FALSE, nullptr},
      {"get_playlistCollection", [&](void** o) { return c.get_playlistCollection(reinterpret_cast<IWMPPlaylistCollection**>(o)); }, S_FALSE, nullptr},
      {"get_versionInfo", [&](void** o) { return c.get_versionInfo(reinterpret_cast<BSTR*>(o)); }, S_OK, nullptr},
      {"get_network", [&](void** o) { return c.get_network(reinterpret_cast<IWMPNetwork**>(o)); }, S_FALSE, nullptr},
      {"get_cdromCollection", [&](void** o) { return c.get_cdromCollection(reinterpret_cast<IWMPCdromCollection**>(o)); }, S_FALSE, nullptr},
      {"get_closedCaption", [&](void** o) { return c.get_closedCaption(reinterpret_cast<IWMPClosedCaption**>(o)); }, S_FALSE, nullptr},
      {"get_Error", [&](void** o) { return c.get_Error(reinterpret_cast<IWMPError**>(o)); }, S_FALSE, nullptr},
      {"get_status", [&](void** o) { return c.get_status(reinterpret_cast<BSTR*>(o)); }, S_OK, nullptr},
      {"get_controls", [&](void** o) { return c.get_controls(reinterpret_cast<IWMPControls**>(o)); }, S_OK, static_cast<IWMPControls*>(&core.controls)},
      {"get_currentMedia", [&](void** o) { return c.get_currentMedia(reinterpret_cast<IWMPMedia**>(o)); }, S_OK, static_cast<IWMPMedia*>(&sharedDummyMedia())},
      {"get_currentPlaylist", [&](void** o) { return c.get_currentPlaylist(reinterpret_cast<IWMPPlaylist**>(o)); }, S_OK, static_cast<IWMPPlaylist*>(&core.playlist)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    void* out = kJunk;
    EXPECT_EQ(k.call(&out), k.result);
    EXPECT_EQ(out, k.expected);
  }
  // Tested apart from the table because these getters write a 32-bit value, which would fill just
  // half of a 64-bit pointer slot and leave junk in the rest.
  int32_t state = 7;
  EXPECT_EQ(c.get_openState(&state), S_OK);
  EXPECT_EQ(state, 0);
  state = 7;
  EXPECT_EQ(c.get_playState(&state), S_OK);
  EXPECT_EQ(state, 0);
  VARIANT_BOOL online = VARIANT_TRUE;
  EXPECT_EQ(c.get_isOnline(&online), S_FALSE);
  EXPECT_EQ(online, VARIANT_FALSE);
  // The setters and actions.
  EXPECT_EQ(c.close(), S_OK);
  // Null is accepted throughout. Closing and opening claim success, while setting a current media
  // or playlist answers S_FALSE.
  EXPECT_EQ(c.put_URL(nullptr), S_OK);
  EXPECT_EQ(c.launchURL(nullptr), S_OK);
  EXPECT_EQ(c.put_currentMedia(nullptr), S_FALSE);
  EXPECT_EQ(c.put_currentPlaylist(nullptr), S_FALSE);
  // The program owns it: references are not counted.
  EXPECT_EQ(c.AddRef(), 0u);
  // A Release() without a matching reference changes nothing, and neither does a caller that
  // forgets one.
  EXPECT_EQ(c.Release(), 0u);
  ws.runUntilIdle();
  // Calls on the core itself post nothing; commands come from its controls object.
  EXPECT_TRUE(commands.empty());
}

TEST_F(DummyCoreTest, InterfaceTable) {
  // The IWMPCore face also answers for IUnknown and IDispatch, so these three lookups must give
  // one and the same pointer. The full player interface is refused.
  struct Case {
    const IID* iid;
    void* face;
  } cases[] = {
      {&IID_IUnknown, static_cast<IWMPCore*>(&core)},
      {&IID_IDispatch, static_cast<IWMPCore*>(&core)},
      {&IID_IWMPCore, static_cast<IWMPCore*>(&core)},
      {&IID_IConnectionPointContainer, static_cast<IConnectionPointContainer*>(&core)},
      {&IID_IWMPPlayer, nullptr},
      {&IID_IWMPEvents, nullptr},
  };
  for (const auto& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(static_cast<IWMPCore&>(core).QueryInterface(*c.iid, &out), c.face ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(out, c.face);
  }
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(1);
  // The core offers the connection point container but has no point for the player events, so a
  // plug-in that tries to subscribe gets a clean refusal and a null pointer.
  EXPECT_EQ(core.FindConnectionPoint(IID_IWMPEvents, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
}

TEST_F(DummyCoreTest, DispatchTableAndNames) {
  IWMPCore& c = core;
  // The upper-case spelling finds id 3, so names are matched without regard to case. "play"
  // belongs to the controls and is unknown to the core.
  struct Case {
    const char16_t* name;
    HRESULT result;
    DISPID id;
  } cases[] = {
      {u"close", S_OK, 1},
      {u"get_controls", S_OK, 2},
      {u"GET_CURRENTPLAYLIST", S_OK, 3},
      {u"play", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const auto& k : cases) {
    std::u16string name(k.name);
    // GetIDsOfNames takes writable strings, so the constant name is first copied into a string of
    // its own.
    char16_t* names[] = {name.data()};
    DISPID id = 99;
    EXPECT_EQ(c.GetIDsOfNames(IID_IUnknown, names, 1, 0, &id), k.result);
    EXPECT_EQ(id, k.id);
  }
  VARIANT result;
  // The ids are those that GetIDsOfNames gives out: 2 returns the controls and 3 the playlist.
  // Null parameters are fine because neither takes an argument.
  EXPECT_EQ(c.Invoke(2, IID_IUnknown, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  // The cast goes through IWMPControls to get the IDispatch pointer of that face, the one the
  // variant has to hold.
  EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(static_cast<IWMPControls*>(&core.controls)));
  EXPECT_EQ(c.Invoke(3, IID_IUnknown, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(static_cast<IWMPPlaylist*>(&core.playlist)));
  EXPECT_EQ(c.Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), S_OK);
  // The first id past the table.
  EXPECT_EQ(c.Invoke(4, IID_IUnknown, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  UINT count = 0;
  EXPECT_EQ(c.GetTypeInfoCount(&count), S_OK);
  // The core claims to have type information, yet asking for it fails with TYPE_E_LIBNOTREGISTERED
  // and a null pointer.
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(c.GetTypeInfo(0, 0, &info), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(info, nullptr);
}

TEST_F(DummyCoreTest, ControlsPostRemoteCommands) {
  IWMPControls& k = core.controls;
  // Play, pause and stop all post the toggle 101, so the result depends on what the program is
  // doing and not on which of the three was called. Seeking and playItem report success without
  // posting, so a plug-in sees no error.
  struct Case {
    const char* name;
    std::function<HRESULT()> call;
    Ids posted;
  } cases[] = {
      {"play toggles", [&] { return k.play(); }, {101}},
      {"pause toggles", [&] { return k.pause(); }, {101}},
      {"stop toggles", [&] { return k.stop(); }, {101}},
      {"next", [&] { return k.next(); }, {102}},
      {"previous", [&] { return k.previous(); }, {103}},
      {"fast forward", [&] { return k.fastForward(); }, {105}},
      {"rewind", [&] { return k.fastReverse(); }, {106}},
      {"seek does nothing", [&] { return k.put_currentPosition(12); }, {}},
      {"playItem does nothing", [&] { return k.playItem(nullptr); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    EXPECT_EQ(c.call(), S_OK);
    // The commands are posted, so they show up in the list once the queue has been drained.
    ws.runUntilIdle();
    EXPECT_EQ(commandIds(), c.posted);
    for (const auto& cmd : commands) EXPECT_EQ(cmd.second, 0);
  }
  IWMPMedia* item = nullptr;
  EXPECT_EQ(k.get_currentItem(&item), S_OK);
  // The same shared object that the core returns from get_currentMedia.
  EXPECT_EQ(item, &sharedDummyMedia());
  int32_t marker = 5;
  EXPECT_EQ(k.get_currentMarker(&marker), S_OK);
  EXPECT_EQ(marker, 0);
  double pos = 5;
  EXPECT_EQ(k.get_currentPosition(&pos), S_OK);
  EXPECT_EQ(pos, 0);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(k.QueryInterface(IID_IWMPControls, &out), S_OK);
  EXPECT_EQ(out, &k);
  // The controls do not lead back to the core, and the pointer left by the successful lookup above
  // must be cleared.
  EXPECT_EQ(k.QueryInterface(IID_IWMPCore, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(DummyCoreTest, PlaylistAndMedia) {
  IWMPPlaylist& p = core.playlist;
  IWMPMedia* media = nullptr;
  // The playlist hands out an item although its count is 0, so a caller that skips the count still
  // gets a usable object.
  EXPECT_EQ(p.get_Item(0, &media), S_OK);
  EXPECT_EQ(media, &core.playlist.media);
  // The playlist has a media object of its own, apart from the one shared by the core and its
  // controls.
  EXPECT_NE(media, &sharedDummyMedia());
  int32_t count = 9;
  EXPECT_EQ(p.get_count(&count), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT_BOOL same = VARIANT_TRUE;
  // Even compared with itself, the media answers that it is not identical.
  EXPECT_EQ(media->get_isIdentical(media, &same), S_OK);
  EXPECT_EQ(same, VARIANT_FALSE);
  double duration = 3;
  EXPECT_EQ(media->get_duration(&duration), S_OK);
  EXPECT_EQ(duration, 0);
  BSTR text = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(media->getItemInfo(nullptr, &text), S_OK);
  EXPECT_EQ(text, nullptr);
}

// ---- the receiver window and the plug-in route ----

class ReceiverTest : public PlaybackTest {
 protected:
  void TearDown() override {
    // Removes the receiver window or the plug-in before the base fixture is torn down; a test that
    // already closed the receiver passes through here as well.
    closeRemoteRoute();
    PlaybackTest::TearDown();
  }
};

TEST_F(ReceiverTest, ButtonMessagesBecomeRemoteCommands) {
  openPluginReceiver();
  HWND receiver = FindWindow(kReceiverClass, kReceiverTitle);
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(ws.style(receiver), WS_DISABLED);
  EXPECT_FALSE(ws.isVisible(receiver));
  // Buttons 1 and 2 both toggle, 6 is next and 7 is previous. 0x10001 has 1 in its low word and
  // still posts nothing, so the whole value is compared and not just its low 16 bits.
  const std::pair<WPARAM, Ids> cases[] = {
      {0, {}},    {1, {101}}, {2, {101}}, {3, {}}, {4, {}},
      {5, {}},    {6, {102}}, {7, {103}}, {8, {}}, {0x10001, {}},
  };
  for (const auto& [button, posted] : cases) {
    SCOPED_TRACE(button);
    commands.clear();
    // The answer is 1 for unknown buttons too, so it does not tell the sender whether a command
    // followed.
    EXPECT_EQ(SendMessage(receiver, kMsgRemoteButton, button, 0), 1);
    ws.runUntilIdle();
    EXPECT_EQ(commandIds(), posted);
  }
}

TEST_F(ReceiverTest, ClosingTheReceiverEndsTheProgram) {
  openPluginReceiver();
  HWND receiver = FindWindow(kReceiverClass, kReceiverTitle);
  ASSERT_NE(receiver, nullptr);
  // The window is gone by the time SendMessage returns, while the request to quit waits in the
  // queue until runUntilIdle() reports it.
  EXPECT_EQ(SendMessage(receiver, WM_CLOSE, 0, 0), 1);
  EXPECT_FALSE(ws.isWindow(receiver));
  bool quit = false;
  ws.runUntilIdle(&quit);
  EXPECT_TRUE(quit);
}

// A plug-in that records what it was given.
class FakePlugin final : public IWMPPluginUI {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IWMPPluginUI) {
      *out = this;
      // COM requires a reference for each pointer handed out; the last test relies on this to
      // check that the route gives them all back.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting, because the object is a member of the fixture.
  ULONG Release() override { return --refs; }
  HRESULT SetCore(IWMPCore* c) override {
    // Takes no reference on the core, which would not count it anyway. The pointer is good until
    // closeRemoteRoute().
    core = c;
    return S_OK;
  }
  HRESULT Create(HWND p, HWND* window) override {
    parent = p;
    *window = nullptr;
    return S_OK;
  }
  HRESULT Destroy() override { return S_OK; }
  HRESULT DisplayPropertyPage(HWND) override { return S_OK; }
  HRESULT GetProperty(const char16_t*, VARIANT*) override { return S_OK; }
  HRESULT SetProperty(const char16_t*, const VARIANT*) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

  ULONG refs = 0;
  IWMPCore* core = nullptr;
  HWND parent = nullptr;
};

class PluginRouteTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    resetFolders();
    diagnosticLog.openLog(u"lumo.log");
    // The class identifier is needed in binary form, so that a test can register its own factory
    // under it and TearDown can revoke it.
    guidFromString(kRemotePluginClassId, &pluginClsid);
  }
  void TearDown() override {
    // The route lets go of the plug-in first, while its class is still registered and the plug-in
    // member is alive.
    closeRemoteRoute();
    coRevokeClass(pluginClsid);
    diagnosticLog.closeLog();
    resetFolders();
    PlaybackTest::TearDown();
  }
  void provideKeys(bool bluetooth, bool uiPlugins) {
    // The value x has no meaning of its own; writing it makes the key exist, and the route looks
    // for the key.
    if (bluetooth) reg.provideDword(Hive::LocalMachine, u"SOFTWARE\\Microsoft\\Bluetooth", u"x", 1);
    if (uiPlugins) {
      reg.provideDword(Hive::LocalMachine, u"Software\\Microsoft\\MediaPlayer\\UIPlugins", u"x", 1);
    }
  }
  std::string log() { return readUtf16File(sandbox.logFile()); }

  XdgSandbox sandbox;
  CLSID pluginClsid;
  FakePlugin plugin;
};

TEST_F(PluginRouteTest, RouteFollowsTheBluetoothStackKey) {
  openRemoteRoute(mainWindow);  // no platform stack: the vendor receiver
  // Without the Bluetooth key the receiver window opens and no substitute core is made, so the two
  // routes exclude each other.
  EXPECT_NE(FindWindow(kReceiverClass, kReceiverTitle), nullptr);
  EXPECT_EQ(remoteBridge.dummyCore, nullptr);
}

TEST_F(PluginRouteTest, WithoutUiPluginsKeyNothingStarts) {
  debugLog = true;
  provideKeys(true, false);
  openRemoteRoute(mainWindow);
  // The Bluetooth key rules out the receiver and the missing UIPlugins key rules out the plug-in,
  // so neither route opens. COM is not even initialized, and nothing about a plug-in is logged.
  EXPECT_EQ(FindWindow(kReceiverClass, kReceiverTitle), nullptr);
  EXPECT_EQ(remoteBridge.dummyCore, nullptr);
  EXPECT_EQ(coInitializeCount(), 0);
  EXPECT_EQ(log().find("Plugin"), std::string::npos);
}

TEST_F(PluginRouteTest, MissingPluginClassIsLoggedAndUndone) {
  debugLog = true;
  provideKeys(true, true);
  openRemoteRoute(mainWindow);
  EXPECT_EQ(remoteBridge.dummyCore, nullptr);
  EXPECT_EQ(remoteBridge.remotePlugin, nullptr);
  // COM was initialized for the attempt, and the failure has to balance it; otherwise the count
  // would stay at 1.
  EXPECT_EQ(coInitializeCount(), 0);
  const std::string text = log();
  EXPECT_NE(text.find("Error Create Plugin Instance"), std::string::npos);
  // 0x80040154 is REGDB_E_CLASSNOTREG: no factory was registered for the plug-in in this test.
  EXPECT_NE(text.find("{7AAC2B28-5DD1-4052-81DD-E17114EE96B6} Error 0x80040154"), std::string::npos);
}

TEST_F(PluginRouteTest, PluginGetsTheMainWindowAndTheSubstituteCore) {
  debugLog = true;
  provideKeys(true, true);
  // The factory hands out the fixture's own plug-in through QueryInterface, so the route's
  // reference shows up in refs.
  coRegisterClass(pluginClsid, [this](REFIID iid, void** out) { return plugin.QueryInterface(iid, out); });
  openRemoteRoute(mainWindow);
  ASSERT_NE(remoteBridge.dummyCore, nullptr);
  EXPECT_EQ(plugin.parent, mainWindow);
  // The plug-in received the IWMPCore face, so the core is cast to that face before the pointers
  // are compared.
  EXPECT_EQ(plugin.core, static_cast<IWMPCore*>(remoteBridge.dummyCore));
  EXPECT_EQ(coInitializeCount(), 1);
  EXPECT_NE(log().find("Plugin loaded"), std::string::npos);

  // A headset button through the core reaches the main window.
  IWMPControls* controls = nullptr;
  ASSERT_EQ(plugin.core->get_controls(&controls), S_OK);
  // The call goes from the plug-in's core to its controls, which post 102 to the main window just
  // as button 6 does on the receiver route.
  controls->next();
  ws.runUntilIdle();
  EXPECT_EQ(commandIds(), (Ids{102}));

  closeRemoteRoute();
  // Zero shows that the route released each reference it took, both from creating the plug-in and
  // from any later lookup.
  EXPECT_EQ(plugin.refs, 0u);
  EXPECT_EQ(remoteBridge.dummyCore, nullptr);
  EXPECT_EQ(coInitializeCount(), 0);
}

}  // namespace
}  // namespace lumo::test
