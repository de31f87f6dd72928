/*
 * Creates the player host against an mpv-backed control and checks the window, the event
 * connection, the log and the cleanup. The tests work on the global playerHost: initPlayerHost()
 * fills it, confirmPlayerStarted() later tells whether the player really came up, and
 * closePlayerHost() takes the connection and the window down. Progress is read back from the
 * diagnostic log, whose numbered steps show how far the setup got. Reports from a playing control
 * travel through the sink to the main window, where the fixture records them as commands.
 */
#include "playback/player_host.h"

#include <optional>
#include <sstream>

#include "core/log.h"
#include "platform/activex_host.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/mpv/mpv_install.h"
#include "platform/text_codec.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// Holds both DefaultPortraitSkin, which the retry reads, and OCXSkin, which it writes.
constexpr char16_t kSkinsKey[] = u"SOFTWARE\\Microsoft\\MediaPlayer\\Skins";

class HostTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    resetFolders();
    // Opened after the folder reset, so that the log lands in the sandbox, where logMessages()
    // reads it.
    diagnosticLog.openLog(u"lumo.log");
    locksBefore = moduleLockCount();
  }
  void TearDown() override {
    // Closing comes first and leaves the settings and controls pointers alone, so their references
    // are released here by hand. The fresh PlayerHost then keeps stale pointers from the next
    // test.
    closePlayerHost();
    if (playerHost.playerSettings) playerHost.playerSettings->Release();
    if (playerHost.playerControls) playerHost.playerControls->Release();
    playerHost = PlayerHost{};
    discardUnusedMpvStart();
    diagnosticLog.closeLog();
    resetFolders();
    PlaybackTest::TearDown();
  }

  // The messages of the log, without time and memory.
  std::vector<std::string> logMessages() {
    std::vector<std::string> out;
    std::istringstream in(readUtf16File(sandbox.logFile()));
    std::string line;
    while (std::getline(in, line)) {
      // getline splits at the line feed and leaves the carriage return on the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The message is what follows the last tab; a line without a tab is kept whole.
      const size_t tab = line.rfind('\t');
      out.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return out;
  }
  std::vector<std::string> initLines() {
    std::vector<std::string> out;
    for (const auto& m : logMessages()) {
      // rfind with position 0 can match at the start alone, which makes it a prefix test. The
      // version line is cut down to "WMP mpv" so that the comparisons hold for whichever mpv is
      // installed.
      if (m.rfind("Init WMP", 0) == 0 || m.rfind("WMP ", 0) == 0 || m.rfind("Closing", 0) == 0) {
        out.push_back(m.rfind("WMP mpv", 0) == 0 ? "WMP mpv" : m);
      }
    }
    return out;
  }

  XdgSandbox sandbox;
  int locksBefore = 0;
};

TEST_F(HostTest, CreatesTheControlAndConnectsTheSink) {
  debugLog = true;
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  // Step 6 is absent because it belongs to the fallback to the dispatch events, which this control
  // does not need.
  EXPECT_EQ(initLines(), (std::vector<std::string>{"Init WMP", "Init WMP 0", "Init WMP 1",
                                                   "Init WMP 2", "Init WMP 3", "Init WMP 4",
                                                   "Init WMP 5", "Init WMP 7", "Init WMP Finish"}));
  // The version line comes once the player's start is confirmed.
  std::u16string reason;
  ASSERT_EQ(confirmPlayerStarted(&reason), 0);
  EXPECT_EQ(initLines().back(), "WMP mpv");
  // The host: disabled, no size, owned by the main window, titled with the
  // class identifier.
  HWND host = playerHost.hostWindow;
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(ws.className(host), kAxHostClass);
  EXPECT_EQ(ws.style(host), WS_DISABLED);
  EXPECT_EQ(ws.windowText(host), guidToString(mpvPlayerControlClsid()));
  EXPECT_FALSE(ws.isVisible(host));
  EXPECT_EQ(FindWindow(kAxHostClass, nullptr), nullptr);  // not a top-level window
  EXPECT_NE(playerHost.player, nullptr);
  EXPECT_NE(playerHost.playerSettings, nullptr);
  EXPECT_NE(playerHost.adviseCookie, 0u);
  EXPECT_EQ(moduleLockCount(), locksBefore + 1);  // the sink lives, held by the connection

  // Reports reach the main window.
  TempDir dir;
  writeFile(dir.file("a.wav"), waveBytes(0.3));
  BSTR url = sysAllocString(fromNativePath(dir.file("a.wav")));
  ASSERT_EQ(playerHost.player->put_URL(url), S_OK);
  // An input BSTR stays the caller's, so it can be freed as soon as put_URL returns, although the
  // file may still be opening.
  sysFreeString(url);
  // The reports arrive while messages are pumped, not during put_URL, so the test waits for the
  // paused command 2.
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  // Opening the file gives buffering (6) and then paused (2), with no playing report.
  EXPECT_EQ(commandIds(), (std::vector<WPARAM>{6, 2}));

  closePlayerHost();
  EXPECT_EQ(playerHost.player, nullptr);
  EXPECT_EQ(playerHost.eventPoint, nullptr);
  EXPECT_EQ(playerHost.hostWindow, nullptr);
  EXPECT_EQ(playerHost.adviseCookie, 0u);
  // The connection held the last reference to the sink, so ending it brings the module lock back
  // to its starting count.
  EXPECT_EQ(moduleLockCount(), locksBefore);  // the sink deleted itself
  const auto lines = initLines();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"Closing 2", "Closing 3", "Closing 4"}));
}

TEST_F(HostTest, WithoutVerboseLoggingOnlyTheVersionLine) {
  debugLog = false;
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  std::u16string reason;
  ASSERT_EQ(confirmPlayerStarted(&reason), 0);
  closePlayerHost();
  // Neither the numbered setup steps nor the closing steps are written, while the version line
  // does not depend on debugLog.
  EXPECT_EQ(initLines(), (std::vector<std::string>{"WMP mpv"}));
}

// A player whose library cannot be loaded: the host is made without
// waiting for it, and confirming its start fails with the library's name
// and the loader's words, and no version line; closing it is safe.
TEST_F(HostTest, PlayerThatCannotStartFailsItsConfirmation) {
  debugLog = false;
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, "libmpv-missing.so.2"});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  std::u16string reason;
  EXPECT_EQ(confirmPlayerStarted(&reason), -1);
  // E_FAIL is a negative HRESULT and getLastError() gives an unsigned DWORD, hence the cast.
  EXPECT_EQ(getLastError(), static_cast<DWORD>(E_FAIL));
  const std::string why = utf16ToUtf8(reason);
  EXPECT_EQ(why.rfind("libmpv-missing.so.2 cannot be loaded: ", 0), 0u) << why;
  // These words come from the dynamic loader, so the reason must carry its text through unchanged.
  EXPECT_NE(why.find("cannot open shared object file"), std::string::npos) << why;
  closePlayerHost();
  EXPECT_EQ(initLines(), std::vector<std::string>{});
}

TEST_F(HostTest, FallsBackToTheDispatchEvents) {
  debugLog = true;
  // The second option makes the control refuse the IWMPEvents connection, so the host has to
  // connect the sink's dispatch face instead.
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", true, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  const auto lines = initLines();
  // Step 6 now appears between 5 and 7, and the setup still finishes.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"Init WMP 5", "Init WMP 6", "Init WMP 7", "Init WMP Finish"}));
  TempDir dir;
  writeFile(dir.file("a.wav"), waveBytes(0.3));
  BSTR url = sysAllocString(fromNativePath(dir.file("a.wav")));
  ASSERT_EQ(playerHost.player->put_URL(url), S_OK);
  sysFreeString(url);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  // The same two commands as over the direct connection: the main window cannot tell which face
  // was used.
  EXPECT_EQ(commandIds(), (std::vector<WPARAM>{6, 2}));
}

TEST_F(HostTest, FailsWithoutTheClassRegistration) {
  debugLog = true;
  // No control is installed in this test, so the class lookup fails right after the first log line
  // and before a host window exists.
  EXPECT_EQ(initPlayerHost(mainWindow), -1);
  EXPECT_EQ(getLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(playerHost.hostWindow, nullptr);
  EXPECT_EQ(initLines(), (std::vector<std::string>{"Init WMP"}));
  EXPECT_EQ(systemErrorText(getLastError()), u"The system cannot find the file specified.");
}

TEST_F(HostTest, RetriesTheHostOnceAfterCopyingThePortraitSkin) {
  // A class of the test's own, whose factory can fail a chosen number of times before it hands out
  // the real control.
  constexpr CLSID kFlaky = makeGuid("0F1A2B3C-0000-4000-8000-000000000001");
  struct Case {
    const char* name;
    const char16_t* portraitSkin;  // null = no such value
    int failingCreations;
    int result;
    int creations;
  } cases[] = {
      {"skin copied, second creation works", u"\\Windows\\portrait.skn", 1, 0, 2},
      {"no portrait skin, OCXSkin untouched", nullptr, 1, 0, 2},
      {"both creations fail", u"\\Windows\\portrait.skn", 2, -1, 2},
  };
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registry fresh;
    // Held in an optional so that the override can be ended by hand, after the host is closed and
    // while fresh still exists.
    std::optional<Service<Registry>::Override> installed(std::in_place, fresh);
    // Points the player's program name at the flaky class, so initPlayerHost() goes through the
    // factory below.
    fresh.provideString(Hive::ClassesRoot, u"WMPlayer.OCX\\CLSID", u"", guidToString(kFlaky));
    if (c.portraitSkin) {
      fresh.provideString(Hive::LocalMachine, kSkinsKey, u"DefaultPortraitSkin", c.portraitSkin);
    }
    int creations = 0;
    coRegisterClass(kFlaky, [&](REFIID iid, void** out) -> HRESULT {
      // With failingCreations 1 the first call fails (1 <= 1) and the second reaches the mpv
      // control. With 2 both fail, and the count of 2 shows that there is no third attempt.
      if (++creations <= c.failingCreations) return E_FAIL;
      return coCreateInstance(mpvPlayerControlClsid(), nullptr, iid, out);
    });
    EXPECT_EQ(initPlayerHost(mainWindow), c.result);
    EXPECT_EQ(creations, c.creations);

    HKEY key;
    std::u16string skin;
    if (fresh.openKey(HKEY_LOCAL_MACHINE, kSkinsKey, &key) == ERROR_SUCCESS) {
      char16_t buf[64] = {};
      // Leaves out the last char16_t of the zeroed buffer, 126 of 128 bytes, so the text stays
      // terminated even if the value fills the rest.
      DWORD size = sizeof buf - 2;
      DWORD type = 0;
      if (fresh.queryValue(key, u"OCXSkin", &type, buf, &size) == ERROR_SUCCESS) skin = buf;
      fresh.closeKey(key);
    }
    // A missing value leaves skin empty, which is what the case without a portrait skin expects.
    // The copy is made even when the second creation fails too.
    EXPECT_EQ(skin, c.portraitSkin ? c.portraitSkin : u"");

    closePlayerHost();
    if (playerHost.playerSettings) playerHost.playerSettings->Release();
    playerHost = PlayerHost{};
    installed.reset();
    coRevokeClass(kFlaky);
  }
}

TEST_F(HostTest, AppliesTheLowByteOfTheVolumeSetting) {
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  // 0x132 is 306; taking the low byte leaves 0x32, which is 50.
  playerState.volume = 0x132;  // low byte 50
  applyPlayerSettings();
  int32_t v = -1;
  ASSERT_EQ(playerHost.playerSettings->get_volume(&v), S_OK);
  EXPECT_EQ(v, 50);
  // Both start as true, so the checks pass only if the getters really write false.
  VARIANT_BOOL autoStart = VARIANT_TRUE, dialogs = VARIANT_TRUE;
  playerHost.playerSettings->get_autoStart(&autoStart);
  playerHost.playerSettings->get_enableErrorDialogs(&dialogs);
  EXPECT_EQ(autoStart, VARIANT_FALSE);
  EXPECT_EQ(dialogs, VARIANT_FALSE);
}

}  // namespace
}  // namespace lumo::test
