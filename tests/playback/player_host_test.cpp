/*
 * Runs the player host through its life: a back end is installed, initPlayerHost makes the engine,
 * confirmPlayerStarted reports whether the start succeeded, and closePlayerHost lets the engine
 * go. Installing must come before initPlayerHost, because the host takes whatever maker is
 * installed at that moment. The tests judge the result by return codes, the last error, the global
 * playerHost and the lines left in the log. Host, settings and log are globals, so the fixture
 * puts them back between tests.
 */
#include "playback/player_host.h"

#include <optional>
#include <sstream>

#include "core/log.h"
#include "platform/com.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/mpv/mpv_install.h"
#include "platform/player_engine.h"
#include "platform/text_codec.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

class HostTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    resetFolders();
    diagnosticLog.openLog(u"lumo.log");
  }
  // The host is closed while the log is still open, since closing writes its own lines there.
  // Tests that have already closed the host reach this too, so closePlayerHost has to bear a
  // second call.
  void TearDown() override {
    closePlayerHost();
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
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The message is what follows the last tab, so a message that itself held a tab would lose
      // its beginning.
      const size_t tab = line.rfind('\t');
      out.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return out;
  }
  std::vector<std::string> initLines() {
    std::vector<std::string> out;
    for (const auto& m : logMessages()) {
      if (m.rfind("Init WMP", 0) == 0 || m.rfind("WMP ", 0) == 0 || m.rfind("Closing", 0) == 0) {
        // The version line is cut to its fixed start, so the expectations hold with whichever mpv
        // is installed.
        out.push_back(m.rfind("WMP mpv", 0) == 0 ? "WMP mpv" : m);
      }
    }
    return out;
  }

  XdgSandbox sandbox;
};

TEST_F(HostTest, MakesTheEngineAndGivesItTheListener) {
  debugLog = true;
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  EXPECT_EQ(initLines(), (std::vector<std::string>{"Init WMP", "Init WMP Finish"}));
  // The version line comes once the player's start is confirmed.
  std::u16string reason;
  ASSERT_EQ(confirmPlayerStarted(&reason), 0);
  EXPECT_EQ(initLines().back(), "WMP mpv");
  ASSERT_NE(playerHost.engine, nullptr);
  EXPECT_EQ(playerHost.engine, playerHost.owned.get());

  // Reports reach the main window, each with the stamp of its track.
  TempDir dir;
  writeFile(dir.file("a.wav"), waveBytes(0.3));
  ASSERT_EQ(playerHost.engine->open(41, fromNativePath(dir.file("a.wav"))), EngineResult::Ok);
  ASSERT_TRUE(pumpUntil([&] { return sawCommand(2); }));
  // 6 says the file is open and 2 that it rests paused, as nothing asked for play; 41 is the stamp
  // given to open, returned as the LPARAM.
  EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>{{6, 41}, {2, 41}}));

  closePlayerHost();
  EXPECT_EQ(playerHost.engine, nullptr);
  EXPECT_EQ(playerHost.owned, nullptr);
  const auto lines = initLines();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"Closing 3", "Closing 4"}));
}

TEST_F(HostTest, WithoutVerboseLoggingOnlyTheVersionLine) {
  debugLog = false;
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  std::u16string reason;
  ASSERT_EQ(confirmPlayerStarted(&reason), 0);
  closePlayerHost();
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
  EXPECT_EQ(getLastError(), static_cast<DWORD>(E_FAIL));
  const std::string why = utf16ToUtf8(reason);
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(why.rfind("libmpv-missing.so.2 cannot be loaded: ", 0), 0u) << why;
  EXPECT_NE(why.find("cannot open shared object file"), std::string::npos) << why;
  closePlayerHost();
  EXPECT_EQ(initLines(), std::vector<std::string>{});
}

// No back end installed, or one that cannot make its engine.
TEST_F(HostTest, FailsWithoutAnEngine) {
  debugLog = true;
  // The first round has no maker at all, the second a maker that returns an empty pointer; both
  // must end in the same error.
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    if (installed) {
      installPlayerEngineMaker([] { return std::unique_ptr<PlayerEngine>(); });
    } else {
      installPlayerEngineMaker(nullptr);
    }
    EXPECT_EQ(initPlayerHost(mainWindow), -1);
    EXPECT_EQ(getLastError(), static_cast<DWORD>(REGDB_E_CLASSNOTREG));
    EXPECT_EQ(playerHost.engine, nullptr);
    // The start is logged but "Init WMP Finish" never follows. This needs debugLog on, or the list
    // would be empty and back() invalid.
    EXPECT_EQ(initLines().back(), "Init WMP");
  }
  // The maker is global and would otherwise stay in place for the next test.
  installPlayerEngineMaker(nullptr);
}

TEST_F(HostTest, AppliesTheLowByteOfTheVolumeSetting) {
  installMpvPlayerControl(PlayerControlOptions{"null-untimed", false, {}});
  ASSERT_EQ(initPlayerHost(mainWindow), 0);
  // 0x132 is 306; its low byte 0x32 is 50, and the 0x100 above it must not reach the engine.
  playerState.volume = 0x132;  // low byte 50
  applyPlayerSettings();
  EXPECT_EQ(playerHost.engine->volume(), std::optional<int32_t>(50));
}

}  // namespace
}  // namespace lumo::test
