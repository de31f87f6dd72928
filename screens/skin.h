// The skin: every picture the screens draw, loaded once at start-up from
// the "gfx" folder of the program's read folders, the stretched bar
// backgrounds made from them, the fill brushes and the version line.
//
// Pictures of the first column below exist in two sizes; on a scale-2
// screen (hiResSkin) the double-size file is loaded instead. All others are
// one file at both scales and are drawn doubled there (drawSurfaceDouble).
// At scales 3 and 4 every picture comes from the set rendered at that scale
// ("gfx\x3", "gfx\x4", under its scale-1 name) and none is drawn enlarged:
// the single-size pictures keep their sizes in logical units (unitWidth)
// and drawUnitPicture places them at any scale.
//
//   scale 1 / scale 2                      surface
//   sttopbar / stvtopbar                   barSource (only to derive the bars)
//   pplay, ppause, pforward, pbackward     playButton, pauseButton, nextButton,
//     / pvplay, pvpause, ...                 previousButton
//   ppressed / pvpressed                   pressedGlow
//   prepeat / pvrepeat                     repeatToggle, 3 frames
//   pshuffle / pvshuffle                   shuffleToggle, 2 frames
//   pbarbutton / pvbarbutton               volumeKnob
//   psbarbutton / pvsbarbutton             seekKnob
//   pubuttons                              smallButtons
//   pmusic (fitted, twice)                 defaultAlbumArt, defaultAlbumArtSmall
//   pplays, ppauses                        smallPlay, smallPause
//   pbaron, pbaroff                        volumeBarOn, volumeBarOff
//   pbarson, pbarsoff                      seekBarOn, seekBarOff
//   pabg, pbg                              albumRowBack, folderBack
//   stbutton                               softKey, 3 frames
//   subbutton                              folderArrow
//   system                                 statusSprite
//
// A picture that is missing or cannot be decoded leaves its surface empty
// (0 × 0), which draws nothing; the fault is logged once, naming the file,
// and loading goes on with the rest.
//
// UI thread only. The surfaces live for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/draw.h"
#include "graphics/surface.h"

namespace lumo {

struct Skin {
  Surface barSource;
  Surface playButton;
  Surface pauseButton;
  Surface nextButton;
  Surface previousButton;
  Surface pressedGlow;
  Surface repeatToggle;   // frames: off, album, track
  Surface shuffleToggle;  // frames: off, on
  Surface volumeKnob;
  Surface seekKnob;
  Surface smallButtons;
  Surface defaultAlbumArt;       // fitted into albumArtSize × albumArtSize
  Surface defaultAlbumArtSmall;  // fitted into thumbSize × thumbSize
  Surface smallPlay;
  Surface smallPause;
  Surface volumeBarOn;
  Surface volumeBarOff;
  Surface seekBarOn;
  Surface seekBarOff;
  Surface albumRowBack;
  Surface folderBack;
  Surface softKey;  // frames: normal, pressed, browse
  Surface folderArrow;
  Surface statusSprite;  // columns 0-21 the battery, then the status icons

  // barSource stretched (nearest pixel) to L × 43·S, L × 50·S and L × 75·S,
  // L being the longer side of the screen.
  Surface topBand;
  Surface bottomBand;
  Surface softKeyBar;

  // The version banner, shown by the list screens.
  Surface versionText;

  // Frame sizes kept for drawing.
  int32_t softKeyWidth = 0;   // softKey width / 3, logical units
  int32_t softKeyHeight = 0;  // softKey height, logical units
  int32_t repeatFrameWidth = 0;   // repeatToggle width / 3
  int32_t shuffleFrameWidth = 0;  // shuffleToggle width / 2

  Brush blackBrush;  // rgb565(0, 0, 0)
  Brush greyBrush;   // rgb565(230, 230, 230)
  Brush blueBrush;   // rgb565(31, 153, 255)

  // Pictures that failed to load in the last loadSkin.
  int missingPictures = 0;
};

extern Skin skin;

// The message that tells the companion program "Quenda2" the player's
// window (wParam = the main window, lParam = 0).
inline constexpr uint32_t kCompanionHello = 0x8032;

// The load sequence: the pictures (scale variants on a scale-2 screen), the
// version line, the derived bars, the brushes, the signal strength at start
// ("Signal Strength Raw" under HKEY_LOCAL_MACHINE\System\State\Phone) and
// the hello to the companion window. Needs the open display and the screen
// metrics; runs once, before the language strings and the layout.
void loadSkin();

// The size of a single-size picture (the second group above) in logical
// units: its pixel size divided by the zoom it was loaded at (pictureZoom;
// 1 below scale 3).
int32_t unitWidth(const Surface& picture);
int32_t unitHeight(const Surface& picture);

// Draws a single-size picture onto the display: o's (x, y) in logical
// units, its source rectangle (srcX, srcY, w, h) in the picture's units
// (w = h = 0: all of it), `offsetPx` physical pixels further right. Scale
// 1 draws it as it is, scale 2 doubled (the offset halved), scales 3 and 4
// pixel for pixel from the picture rendered at that scale. Returns what the
// drawing call returns.
int drawUnitPicture(const Surface& picture, int32_t offsetPx, DrawOptions o);

// Frees every skin surface and clears the frame sizes (shutdown, tests).
void freeSkin();

// The program path of a skin picture: the first read folder that holds
// "gfx\<name>", or the first read folder when none does.
std::u16string skinPicturePath(const char16_t* name);

}  // namespace lumo
