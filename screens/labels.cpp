#include "screens/labels.h"

#include <algorithm>

#include "core/language.h"
#include "core/log.h"
#include "core/player_state.h"
#include "device/phone_status.h"
#include "graphics/display.h"
#include "graphics/image_loader.h"
#include "graphics/text.h"
#include "screens/skin.h"

namespace lumo {

LanguageLabels labels;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kDark = 0x0A0A0A;
constexpr uint32_t kKeyGrey = 0xC8C8C8;

void render(Surface& dst, int32_t height, uint32_t colour, uint32_t background,
            const std::u16string& text, uint32_t format = kTextLeftTop, bool wrap = false,
            int32_t extraWidth = 0) {
  if (renderText(dst, display, text.c_str(),
                 {.fontHeight = height,
                  .weight = 700,
                  .textColour = colour,
                  .format = format,
                  .wrapToScreen = wrap,
                  .extraWidth = extraWidth,
                  .background = background}) != 1) {
    logLine(u"Label \"%s\" could not be rendered", text.c_str());
  }
}

// The centre key's label keeps clear of the key's edges: on one line at
// textHeight when that leaves 4·S at each side, else centred on at most two
// lines of a height that leaves 3·S above and below them (ending with "…"
// when even that is too long). The box is the screen as the user sees it
// widened by extraWidth; the label wants S·(softKeyWidth − 8).
void renderKeyLabel(Surface& dst, const std::u16string& text) {
  const ScreenMetrics& m = screenMetrics();
  const int32_t box = m.scale * (skin.softKeyWidth - 8);
  const int32_t extra = box - userScreenSize(display).width;
  render(dst, m.textHeight, kDark, kKeyGrey, text);
  if (dst.width <= box) {
    render(dst, m.textHeight, kDark, kKeyGrey, text, kTextCentre | kTextWordBreak, true, extra);
    return;
  }
  const int32_t lines = 2;
  const int32_t height = std::max(1, std::min<int32_t>(m.textHeight, m.scale * (skin.softKeyHeight - 6) / lines));
  if (renderTextInRoom(dst, display, text.c_str(),
                       {.fontHeight = height,
                        .weight = 700,
                        .textColour = kDark,
                        .format = kTextCentre | kTextWordBreak,
                        .wrapToScreen = true,
                        .extraWidth = extra,
                        .background = kKeyGrey},
                       TextRoom{lines, 0}) != 1) {
    logLine(u"Label \"%s\" could not be rendered", text.c_str());
  }
}

}  // namespace

void renderLanguageLabels() {
  const ScreenMetrics& m = screenMetrics();
  const LanguageTexts& t = languageTexts;
  render(labels.questionMark, m.titleTextHeight, kWhite, kBlack, u" ?");
  render(labels.okLabel, m.titleTextHeight, kDark, kKeyGrey, t.ok);
  render(labels.cancelLabel, m.titleTextHeight, kDark, kKeyGrey, t.cancel);
  render(labels.quitCaption, m.titleTextHeight, kWhite, kBlack, t.quit);
  render(labels.quitLabel, m.titleTextHeight, kDark, kKeyGrey, t.quit);
  renderKeyLabel(labels.nowPlayingLabel, t.nowPlaying);
}

void loadLanguage() {
  applyLanguageText(readLanguageFile());
  // The two texts the phone status shows without a network.
  phoneStatus.noServiceText = languageTexts.noService;
  phoneStatus.flightModeText = languageTexts.flightMode;
  renderLanguageLabels();
}

void freeLanguageLabels() {
  for (Surface* s : {&labels.okLabel, &labels.cancelLabel, &labels.quitLabel, &labels.quitCaption,
                     &labels.questionMark, &labels.nowPlayingLabel}) {
    destroySurface(*s);
  }
}

}  // namespace lumo
