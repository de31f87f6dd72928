// The label pictures rendered from the language texts (core/language.h):
// the soft-key labels, the quit question's caption and its fixed " ?".
//
//   okLabel, cancelLabel, quitLabel   titleTextHeight, bold, 0x0A0A0A on 0xC8C8C8
//   quitCaption, questionMark         titleTextHeight, bold, white on black
//   nowPlayingLabel                   bold, 0x0A0A0A on 0xC8C8C8, centred in
//                                     S·(softKeyWidth − 8): one line of textHeight, or
//                                     two lines small enough to leave 3·S above and below
//
// UI thread only.
#pragma once

#include "graphics/surface.h"

namespace lumo {

struct LanguageLabels {
  Surface okLabel;
  Surface cancelLabel;
  Surface quitLabel;
  Surface quitCaption;
  Surface questionMark;
  Surface nowPlayingLabel;
};

extern LanguageLabels labels;

// Reads "lang.ini", hands the phone status its "No Service" and "Flight
// Mode" texts, and renders the labels. Needs the skin (softKeyWidth)
// and the open display; runs once, after loadSkin and before computeLayout.
void loadLanguage();

// Renders the labels from languageTexts as they stand.
void renderLanguageLabels();

void freeLanguageLabels();

}  // namespace lumo
