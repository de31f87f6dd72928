#include "playback/player_events.h"

#include "tests/playback/playback_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

class ReportsTest : public PlaybackTest {
 protected:
  // One report: a play state, or -1 a media error, -2 an output error.
  void deliver(int32_t report, TrackStamp stamp) {
    if (report == -1) {
      playerReports.onMediaError(stamp);
    } else if (report == -2) {
      playerReports.onOutputError(stamp);
    } else {
      playerReports.onPlayState(stamp, static_cast<PlayState>(report));
    }
  }
};

struct ReportCase {
  const char* name;
  std::vector<int32_t> reports;  // -1 = media error, -2 = output error
  std::vector<WPARAM> posted;
};

const ReportCase kReportCases[] = {
    {"stopped posts 1 then 204", {1}, {1, 204}},
    {"paused", {2}, {2}},
    {"buffering", {6}, {6}},
    {"media ended", {8}, {8}},
    {"media error posts media ended", {-1}, {8}},
    {"no audio output posts 205", {-2}, {205}},
    {"three playing reports post 201 once, after the second", {3, 3, 3}, {3, 3, 201, 3}},
    {"every second playing report of the run", {3, 2, 3, 1, 3, 3}, {3, 2, 3, 201, 1, 204, 3, 3, 201}},
    {"other states pass through", {9, 10, 0}, {9, 10, 0}},
};

// Every command a report leads to carries that report's stamp.
TEST_F(ReportsTest, PostsTheCommandsOfEachReportWithItsStamp) {
  for (const auto& c : kReportCases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    playingReportCounter = 1;
    TrackStamp stamp = 10;
    for (int32_t r : c.reports) {
      const size_t before = commands.size();
      deliver(r, ++stamp);
      ws.runUntilIdle();
      for (size_t i = before; i < commands.size(); ++i) EXPECT_EQ(commands[i].second, static_cast<LPARAM>(stamp));
    }
    EXPECT_EQ(commandIds(), c.posted);
  }
}

TEST_F(ReportsTest, FindsTheMainWindowByClassOnEveryPost) {
  playerReports.onPlayState(1, PlayState::Paused);
  ws.destroyWindow(mainWindow);
  playerReports.onPlayState(1, PlayState::Playing);  // no window: nothing to post to
  HWND again = ws.createWindow(u"Lumo", u"Other title", WS_DISABLED, 0, 0, 1, 1, nullptr);
  ASSERT_NE(again, nullptr);
  playerReports.onPlayState(1, PlayState::MediaEnded);
  ws.runUntilIdle();
  EXPECT_EQ(commandIds(), (std::vector<WPARAM>{8}));  // the first went to the dead window
}

}  // namespace
}  // namespace lumo::test
