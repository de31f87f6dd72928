// The now-playing panel: the album picture with its reflection, or in its
// place the list of the current album's tracks; over it the top bar with
// artist, title and album and two corner buttons, the bottom bar with the
// previous, play/pause and next buttons and the volume bar; and on request
// the panel with repeat, shuffle, the progress bar, the times and the
// "%d of %d" label. Each element fades by its own level, stepped once per
// drawn frame, and every drawer takes a horizontal offset a (px) so that
// the panel can slide with the other screens: a ≤ −screenWidth draws
// nothing.
//
// There is one drawer for scale 1 and one for scale 2; they differ only
// where the scale-2 skin draws half-size pictures doubled.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/surface.h"

namespace lumo {

struct NowPlaying {
  // The track texts, white on black. They are centred on the screen they
  // are drawn on (centredTextX at drawing time): a track picked in the
  // landscape album-art flow shows its texts on the upright panel too.
  Surface titleText;
  Surface artistText;
  Surface albumText;
  Surface titleLineText;  // the title on one line (the album-art flow)

  // The rendered current album list: rows albumRowsFirst onwards, all of
  // them unless the album is long (see albumRowsY).
  Surface currentAlbumRows;
  int32_t albumRowsFirst = 0;

  bool overlayShown = true;    // the bars are wanted
  uint32_t overlayFade = 0;    // 0..32
  bool controlsShown = false;  // the seek/repeat/shuffle panel is wanted
  uint32_t controlsFade = 0;   // 0..30
  bool albumListOpen = false;  // the album list replaces the picture
  bool albumRowPressed = false;
  int32_t albumRowPressedY = 0;  // px: top of the pressed row's highlight
  bool albumRowsRendered = false;
  bool playPressed = false;
  bool forwardPressed = false;
  bool backwardPressed = false;
  int32_t volumeKnobX = 0;  // as last drawn, px
};

extern NowPlaying nowPlaying;

// How many lines each track text may take in the top band, which has room
// for bandLines: one for each text there is, and the lines to spare go to
// the title (or, without one, the album, then the artist). Texts that
// need more end with "…".
struct TrackTextLines {
  int32_t title, artist, album;
};
TrackTextLines trackTextLines(int32_t bandLines, bool title, bool artist, bool album);

// Renders the three track texts (empty texts leave their Surface empty),
// each kept to its lines of the top band, and the one-line title, kept to
// the width of the album-art flow's captions.
void setTrackTexts(std::u16string_view title, std::u16string_view artist, std::u16string_view album);

// The track's texts as the panel shows them, from its tags (the file name
// when it has no title). Opens nothing for playback.
void showTrackTexts(std::u16string_view trackPath);

int drawNowPlayingContent(int32_t a);
int drawNowPlayingBars(int32_t a);

// Renders currentAlbumTracks into currentAlbumRows: the whole album, or for
// a long one the rows around those in view.
void renderCurrentAlbumRows();

// Where currentAlbumRows goes when the list's first row is at listY. For a
// long album it first renders the rows around the view again when the held
// ones no longer cover the screen and the eighth below it that a flip
// copies.
int32_t albumRowsY(int32_t listY);

// Back to the state of start-up (tests).
void resetNowPlaying();

}  // namespace lumo
