#include "app/relayout.h"

#include <algorithm>
#include <cstdint>

#include "app/screen_links.h"
#include "app/touch_targets.h"
#include "core/gestures.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "core/window_ids.h"
#include "device/phone_status.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"
#include "screens/album_flow.h"
#include "screens/album_pictures.h"
#include "screens/labels.h"
#include "screens/layout.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/progress.h"
#include "screens/screen_redraw.h"
#include "screens/skin.h"
#include "screens/status_strip.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// A list's first row in view, so that it stays first at the new row height.
struct ListPlace {
  int32_t offsetPx = 0;  // the offset in physical pixels at the old scale
  int32_t rowHeight = 1;
};

ListPlace placeOf(const ListScroller& list, int32_t rowHeight) {
  return ListPlace{list.offset * std::max<int32_t>(1, screenMetrics().scale), std::max<int32_t>(1, rowHeight)};
}

// The offset that shows the same row first at the new metrics, kept within
// the list's new bounds (the list's bounds must be up to date).
void restore(ListScroller& list, const ListPlace& place, int32_t rowHeight) {
  const int32_t s = std::max<int32_t>(1, screenMetrics().scale);
  const int64_t px = static_cast<int64_t>(place.offsetPx) * std::max<int32_t>(1, rowHeight) / place.rowHeight;
  list.offset = std::clamp(static_cast<int32_t>(px / s), list.limit, 0);
  list.bouncing = false;
}

// The flow closed at once, without its turn: the covers go, the frame is
// upright again and the now-playing screen is under it.
void dropAlbumFlow() {
  if (HWND w = playerState.mainWindow) KillTimer(w, kTimerFlowPreload);
  resetAlbumFlow();
  playerState.drawOrientation = 0;
  playerState.screenMode = ModeNowPlaying;
  statusStrip.statusShown = true;
  nowPlaying.overlayShown = true;
}

bool quarterTurned(uint8_t orientation) { return orientation == 1 || orientation == 4; }

// The view (the panel as the user holds it) is wider than tall: the frame
// laid out for drawOrientation 0 is the panel's memory, which a quarter
// turned panel shows turned.
bool viewIsLandscape() {
  const PlayerState& s = playerState;
  return (s.screenWidth > s.screenHeight) != quarterTurned(s.deviceOrientation);
}

bool trackLoaded() { return albumCatalogue.currentTrack != albumCatalogue.playQueue.end(); }

// Everything rendered at the old size, rendered again.
void renderAgain() {
  AlbumCatalogue& cat = albumCatalogue;
  readOperator();
  phoneStatus.clockString.clear();
  refreshClock();
  showMusicListTitle(lists.musicListTitleText, cat.trackCount);
  resetRowCache();
  if (playerState.screenMode == ModeFolderBrowser) refreshFolderBrowser();
  if (trackLoaded()) {
    const std::u16string track = *cat.currentTrack;
    showTrackTexts(track);
    if (albumPictures.shown) showTrackAlbumPicture(track);
    buildCurrentAlbumList(false);
  }
  lists.albumListBuiltFor = -1;
  if (nowPlaying.albumListOpen) {
    renderCurrentAlbumRows();
    nowPlaying.albumRowsRendered = true;
  }
  showTime(playerState.positionSec);
}

}  // namespace

int flowOrientationAfterRelayout(bool flowShown, int flowOrientation, bool wasLandscape, bool isLandscape,
                                 int upright) {
  if (isLandscape != wasLandscape) return isLandscape ? upright : -1;
  return flowShown ? flowOrientation : -1;
}

bool openFlowForLandscapeWindow() {
  PlayerState& s = playerState;
  if (!panelResizable(display) || !viewIsLandscape() || s.screenMode == ModeAlbumFlow || !trackLoaded()) {
    return false;
  }
  enterAlbumFlow(static_cast<uint8_t>(quarterTurned(s.deviceOrientation) ? s.deviceOrientation : 0));
  logLine(u"A landscape window: the album-art flow opens");
  return true;
}

bool relayoutForPanelSize() {
  PlayerState& s = playerState;
  const int32_t oldMemWidth = display.memWidth, oldMemHeight = display.memHeight;
  if (resizeDisplay(display) != 1) {
    logLine(u"The display cannot take its new size: %s", utf8ToUtf16(displayErrorText()).c_str());
    return false;
  }
  if (display.memWidth == oldMemWidth && display.memHeight == oldMemHeight) return false;

  // What stays: the screen, the flow's orientation, the lists' first rows.
  const bool flowShown = s.screenMode == ModeAlbumFlow;
  const int flowOrientation = s.drawOrientation;
  if (flowShown) dropAlbumFlow();
  arrangeForOrientation();
  const bool wasLandscape = viewIsLandscape();
  // A press under way belongs to the old layout.
  pointerTrack.dragging = false;
  const ListPlace music = placeOf(musicScroller, screenMetrics().listRowHeight);
  const ListPlace album = placeOf(albumListScroller, screenMetrics().listRowHeight);

  // The start-up order: the display's size, the metrics, the skin, the
  // labels, the layout.
  platform::PanelMode mode;
  platform::DisplayError ignored;
  if (display.backend && display.backend->queryMode(&mode, &ignored)) {
    computeScreenMetricsPart1(DisplayMode{mode.width, mode.height, mode.orientation});
  }
  computeScreenMetricsPart2(settings.fullScreenAlbum, readDpiOverride());
  freeSkin();
  loadSkin();
  renderLanguageLabels();
  computeLayout();
  connectScreens();
  renderAgain();
  syncScrollBounds();
  restore(musicScroller, music, screenMetrics().listRowHeight);
  restore(albumListScroller, album, screenMetrics().listRowHeight);

  const int upright = quarterTurned(s.deviceOrientation) ? s.deviceOrientation : 0;
  const int flow = flowOrientationAfterRelayout(flowShown, flowOrientation, wasLandscape, viewIsLandscape(), upright);
  // The flow turns past the albums of the tracks in play; with none loaded
  // there is nothing to show, and the landscape frame keeps its screen.
  if (flow >= 0 && trackLoaded()) enterAlbumFlow(static_cast<uint8_t>(flow));
  logLine(u"Laid out for %dx%d at scale %d, screen %d", display.memWidth, display.memHeight, screenMetrics().scale,
          s.screenMode);

  s.tickRedraw = true;
  redrawScreen();
  return true;
}

}  // namespace lumo
