#include "app/screen_links.h"

#include <cstdio>
#include <string_view>

#include "app/touch_targets.h"
#include "core/gestures.h"
#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/display_output.h"
#include "graphics/image_loader.h"
#include "library/album_art.h"
#include "library/album_catalogue.h"
#include "library/lists.h"
#include "platform/display_backend.h"
#include "platform/instance.h"
#include "platform/launch_options.h"
#include "platform/text_codec.h"
#include "playback/playback.h"
#include "screens/album_flow.h"
#include "screens/album_pictures.h"
#include "screens/layout.h"
#include "screens/list_frame.h"
#include "screens/list_rows.h"
#include "screens/now_playing.h"
#include "screens/progress.h"
#include "screens/screen_redraw.h"
#include "screens/skin.h"

namespace lumo {

namespace {

bool gWaitCursor = false;

// The flag is set even without a display back end, so waitCursorShown still answers correctly.
void setWaitCursor(bool waiting) {
  gWaitCursor = waiting;
  if (display.backend) display.backend->showWaitCursor(waiting);
}

class ScreenCatalogueHooks final : public CatalogueHooks {
 public:
  void showWaitCursor(bool waiting) override { setWaitCursor(waiting); }
  void showMusicListTitle(std::u16string_view title, int32_t trackCount) override {
    lumo::showMusicListTitle(title, trackCount);
  }
  void playTrack(std::u16string_view path, int32_t positionSec, bool paused) override {
    playCatalogueTrack(path, positionSec, paused);
  }
  void lookUpAlbumPicture(std::u16string_view folder) override { showFolderPicture(folder); }
  void rebuildCurrentAlbumTracks() override { buildCurrentAlbumList(false); }
  // A termination signal waits to be taken: by start-up right after the
  // scan, or by the message loop.
  bool scanShouldStop() override { return platform::pendingTerminationSignal() != 0; }
};
// Handed over by address in connectScreens, so it has static lifetime.
ScreenCatalogueHooks gCatalogueHooks;

void placeArt(const Surface& art) { placeAlbumArt(art); }

// The current album list changed: its label "%d of %d" is rendered and
// goes with the progress bar, and its rows are rendered again while they
// show.
void currentAlbumChanged() {
  renderAlbumPositionLabel(albumCatalogue.albumTrackIndex + 1, albumCatalogue.currentAlbumTracks.count());
  progress.albumPositionLabel = &listRows.currentAlbumLabel;
  progress.albumPositionLabelY = listRows.currentAlbumLabelY;
  albumListScroller.offset = 0;
  nowPlaying.albumRowsRendered = false;
  if (nowPlaying.albumListOpen) {
    renderCurrentAlbumRows();
    nowPlaying.albumRowsRendered = true;
  }
}

// A new library root: its rows are rendered anew, and the music list
// slides in over the browser.
void libraryShown() {
  resetRowCache();
  static Surface from, to;
  captureBackBuffer(from, display);
  beginFrame(display);
  drawCurrentScreen();
  endFrame(display);
  captureBackBuffer(to, display);
  slideScreens(from, to);
}

// Both views scroll through musicScroller, but only the music list scales the offset: 30 at scale
// 2 is drawn at 60, while the folder browser gets 30.
void drawList() {
  if (playerState.screenMode == ModeFolderBrowser) drawFolderBrowser(musicScroller.offset);
  else drawMusicList(musicScroller.offset * screenMetrics().scale);
}

// The end position of the play queue stands for no current track.
bool trackLoaded() { return albumCatalogue.currentTrack != albumCatalogue.playQueue.end(); }

// What playback shows on the now-playing screen.
void connectPlayback() {
  PlaybackHooks& h = playbackHooks();
  h.showTrackTexts = [](std::u16string_view title, std::u16string_view album, std::u16string_view artist) {
    setTrackTexts(title, artist, album);
  };
  h.showTime = [](int32_t sec) { showTime(sec); };
  h.showAlbumPosition = renderAlbumPositionLabel;
  h.trackStarted = placeTimeTexts;
  // One line for a person who started the player from a terminal.
  h.playerFailed = [](std::u16string_view why) {
    std::fprintf(stderr, "lumo: no sound: %s; playback stops until the next play\n",
                 platform::utf16ToUtf8(why).c_str());
  };
  // The running time shows only on the lit panel with its controls up.
  h.showRunningTime = [](int32_t sec) {
    if (!display.suspended && nowPlaying.controlsShown) showTime(sec);
  };
}

}  // namespace

bool waitCursorShown() { return gWaitCursor; }

void connectScreens() {
  albumSurfaces.defaultArt = &skin.defaultAlbumArt;
  albumSurfaces.defaultArtSmall = &skin.defaultAlbumArtSmall;
  albumSurfaces.place = placeArt;
  listRows.pictures = ListPictures{&skin.topBand, &skin.folderBack, &skin.albumRowBack, &skin.folderArrow};
  albumPictures.decode = decodeAlbumPicture;
  lists.currentAlbumChanged = currentAlbumChanged;
  lists.folderListed = renderFolderBrowser;
  lists.libraryShown = libraryShown;
  lists.waitCursor = setWaitCursor;
  setListScreenHooks(ListScreenHooks{drawList, trackLoaded});
  setCatalogueHooks(&gCatalogueHooks);
  connectPlayback();
  setRedrawHooks(RedrawHooks{drawAlbumFlow, drawAlbumFlowSides});
  lists.stepAlbumFlow = flowStepBy;
  syncScrollBounds();
}

// Any name not matched below opens the now-playing screen. firstShow runs afterwards and switches
// to that screen itself when a last track is to be resumed.
void openStartScreen() {
  const std::string& name = platform::launchOptions().startScreen;
  if (name.empty() || name == "music-list") return;
  if (name == "folder-browser") {
    refreshFolderBrowser();
    playerState.screenMode = ModeFolderBrowser;
    return;
  }
  if (name == "quit") {
    // The screen mode stays as it was; only the dialog flag is set.
    listFrame.quitDialogOpen = true;
    return;
  }
  // The now-playing screens play the library's first track.
  if (albumCatalogue.trackCount > 0) loadQueue(0);
  // With an empty library no queue is loaded, yet the screen still opens.
  playerState.screenMode = ModeNowPlaying;
  if (name == "now-playing-panel") nowPlaying.controlsShown = true;
  if (name == "album-list") {
    // currentAlbumChanged renders rows only while the list is open, so opening it here renders
    // them directly and marks them as done.
    nowPlaying.albumListOpen = true;
    renderCurrentAlbumRows();
    nowPlaying.albumRowsRendered = true;
  }
}

bool animationTick(bool onlyWhenChanged) {
  if (!playerState.tickRedraw) return false;
  if (onlyWhenChanged) return redrawScreenIfChanged();
  redrawScreen();
  return true;
}

}  // namespace lumo
