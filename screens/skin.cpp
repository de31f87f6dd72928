#include "screens/skin.h"

#include <algorithm>

#include "core/log.h"
#include "core/player_state.h"
#include "core/version.h"
#include "device/phone_status.h"
#include "graphics/display.h"
#include "graphics/image_loader.h"
#include "graphics/text.h"
#include "graphics/transforms.h"
#include "platform/folders.h"
#include "platform/window_system.h"

namespace lumo {

using namespace lumo::platform;

Skin skin;

namespace {

// A picture of the load sequence: its file at scale 1 and, for the pictures
// that exist in two sizes, at scale 2.
struct Picture {
  Surface Skin::*surface;
  const char16_t* file;
  const char16_t* doubledFile;  // null: the same file at both scales
};

// In load order; defaultAlbumArt and defaultAlbumArtSmall are fitted and
// loaded apart, between smallButtons and smallPlay.
constexpr Picture kScaledPictures[] = {
    {&Skin::playButton, u"pplay.png", u"pvplay.png"},
    {&Skin::pauseButton, u"ppause.png", u"pvpause.png"},
    {&Skin::nextButton, u"pforward.png", u"pvforward.png"},
    {&Skin::previousButton, u"pbackward.png", u"pvbackward.png"},
    {&Skin::pressedGlow, u"ppressed.png", u"pvpressed.png"},
    {&Skin::repeatToggle, u"prepeat.png", u"pvrepeat.png"},
    {&Skin::shuffleToggle, u"pshuffle.png", u"pvshuffle.png"},
    {&Skin::volumeKnob, u"pbarbutton.png", u"pvbarbutton.png"},
    {&Skin::seekKnob, u"psbarbutton.png", u"pvsbarbutton.png"},
    {&Skin::smallButtons, u"pubuttons.png", nullptr},
};

constexpr Picture kSingleSizePictures[] = {
    {&Skin::smallPlay, u"pplays.png", nullptr},
    {&Skin::smallPause, u"ppauses.png", nullptr},
    {&Skin::volumeBarOn, u"pbaron.png", nullptr},
    {&Skin::volumeBarOff, u"pbaroff.png", nullptr},
    {&Skin::seekBarOn, u"pbarson.png", nullptr},
    {&Skin::seekBarOff, u"pbarsoff.png", nullptr},
    {&Skin::albumRowBack, u"pabg.png", nullptr},
    {&Skin::folderBack, u"pbg.png", nullptr},
    {&Skin::softKey, u"stbutton.png", nullptr},
    {&Skin::folderArrow, u"subbutton.png", nullptr},
    {&Skin::statusSprite, u"system.png", nullptr},
};

constexpr uint32_t kVersionColour = 0xC8C8C8;

// At scales 3 and 4 every picture comes from the set rendered at that
// scale, "x3" or "x4", under its scale-1 name.
std::u16string scaledName(const char16_t* file) {
  const uint8_t zoom = screenMetrics().pictureZoom;
  if (zoom <= 1) return file;
  return u"x" + std::u16string(1, static_cast<char16_t>(u'0' + zoom)) + u"\\" + file;
}

void loadPicture(Surface& dst, const char16_t* file, uint32_t fitMode = kFitNatural,
                 int32_t box = 0) {
  const std::u16string path = skinPicturePath(scaledName(file).c_str());
  if (loadImage(dst, display, path.c_str(), fitMode, box, box) != 1) {
    logLine(u"Skin picture %s is missing or unreadable", path.c_str());
    ++skin.missingPictures;
  }
}

void loadPicture(const Picture& p) {
  const bool doubled = screenMetrics().hiResSkin && screenMetrics().pictureZoom == 1 && p.doubledFile != nullptr;
  loadPicture(skin.*p.surface, doubled ? p.doubledFile : p.file);
}

// barSource stretched to the longer screen side × rows·S.
void deriveBar(Surface& dst, int32_t rows) {
  const int32_t longer = std::max(playerState.screenWidth, playerState.screenHeight);
  if (skin.barSource.width == 0) {
    resetSurface(dst, false);
    return;
  }
  if (scaleSurface(dst, skin.barSource, longer, rows * screenMetrics().scale, false) != 1) {
    logLine(u"Skin bar %dx%d could not be made", longer, rows * screenMetrics().scale);
  }
}

// Tells the companion program, when it runs, which window is the player's.
void greetCompanion() {
  const HWND companion = FindWindow(u"Quenda2", u"Quenda2");
  if (companion == nullptr) return;
  PostMessage(companion, kCompanionHello, reinterpret_cast<WPARAM>(playerState.mainWindow.load()), 0);
}

}  // namespace

int32_t unitWidth(const Surface& picture) {
  return picture.width / std::max<int32_t>(1, screenMetrics().pictureZoom);
}

int32_t unitHeight(const Surface& picture) {
  return picture.height / std::max<int32_t>(1, screenMetrics().pictureZoom);
}

int drawUnitPicture(const Surface& picture, int32_t offsetPx, DrawOptions o) {
  const int32_t s = std::max<int32_t>(1, screenMetrics().scale);
  const int32_t z = std::max<int32_t>(1, screenMetrics().pictureZoom);
  if (s == 2 && z == 1) {
    o.x += offsetPx / 2;
    return drawSurfaceDouble(picture, &display, o);
  }
  o.x = s * o.x + offsetPx;
  o.y *= s;
  o.w *= z;
  o.h *= z;
  o.srcX *= z;
  o.srcY *= z;
  return drawSurface(picture, &display, o);
}

std::u16string skinPicturePath(const char16_t* name) {
  return findReadFile(std::u16string(u"gfx\\") + name);
}

void loadSkin() {
  const ScreenMetrics& m = screenMetrics();
  // 1.
  if (debugLog) logLine(u"Start loading gfx");
  skin.missingPictures = 0;
  // 2. The program folder is looked up per picture (skinPicturePath); the
  // picture files of the media reader come from the write folder.
  // 3. The bar background, the version line, the top and bottom bands.
  loadPicture(skin.barSource, m.hiResSkin && m.pictureZoom == 1 ? u"stvtopbar.png" : u"sttopbar.png");
  if (renderText(skin.versionText, display, versionBanner,
                 {.fontHeight = m.textHeight, .textColour = kVersionColour, .format = kTextSingleLine}) != 1) {
    logLine(u"The version line could not be rendered");
  }
  deriveBar(skin.topBand, 43);
  deriveBar(skin.bottomBand, 50);
  // 4. The pictures, scale variants first.
  for (const Picture& p : kScaledPictures) loadPicture(p);
  loadPicture(skin.defaultAlbumArt, u"pmusic.png", kFitInside, m.albumArtSize);
  loadPicture(skin.defaultAlbumArtSmall, u"pmusic.png", kFitInside, m.thumbSize);
  for (const Picture& p : kSingleSizePictures) loadPicture(p);
  skin.softKeyWidth = unitWidth(skin.softKey) / 3;
  skin.softKeyHeight = unitHeight(skin.softKey);
  // 5. The brushes.
  skin.blackBrush = Brush{kBrushKind, rgb565(0, 0, 0)};
  skin.greyBrush = Brush{kBrushKind, rgb565(230, 230, 230)};
  skin.blueBrush = Brush{kBrushKind, rgb565(31, 153, 255)};
  // 6. The signal strength at start.
  readSignalStrength();
  // 7. The companion program.
  greetCompanion();
  // 8. The soft-key bar and the toggles' frames.
  deriveBar(skin.softKeyBar, 75);
  skin.repeatFrameWidth = skin.repeatToggle.width / 3;
  skin.shuffleFrameWidth = skin.shuffleToggle.width / 2;
}

void freeSkin() {
  for (Surface* s :
       {&skin.barSource, &skin.playButton, &skin.pauseButton, &skin.nextButton,
        &skin.previousButton, &skin.pressedGlow, &skin.repeatToggle, &skin.shuffleToggle,
        &skin.volumeKnob, &skin.seekKnob, &skin.smallButtons, &skin.defaultAlbumArt,
        &skin.defaultAlbumArtSmall, &skin.smallPlay, &skin.smallPause, &skin.volumeBarOn,
        &skin.volumeBarOff, &skin.seekBarOn, &skin.seekBarOff, &skin.albumRowBack,
        &skin.folderBack, &skin.softKey, &skin.folderArrow, &skin.statusSprite, &skin.topBand,
        &skin.bottomBand, &skin.softKeyBar, &skin.versionText}) {
    destroySurface(*s);
  }
  skin.softKeyWidth = skin.softKeyHeight = 0;
  skin.repeatFrameWidth = skin.shuffleFrameWidth = 0;
  skin.missingPictures = 0;
}

}  // namespace lumo
