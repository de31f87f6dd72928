// The links between the library, the lists and the screens that start-up
// installs: the catalogue's calls (wait cursor, the music-list title, the
// album picture, the current album), the pictures the lists draw with,
// what the list frame draws, and the screen a screenshot run opens with.
//
// UI thread only.
#pragma once

namespace lumo {

// After the skin and the layout are loaded (start-up step 12).
void connectScreens();

// The screen named by --start-screen, set up before the first full redraw.
void openStartScreen();

// The animation tick's redraw (timer 1029): the current screen when
// tickRedraw, presented always or only when it changed. True when a frame
// was presented.
bool animationTick(bool onlyWhenChanged);

// Whether a build shows the wait cursor now (the window back end shows it
// as the pointer's shape; the other panels have no pointer).
bool waitCursorShown();

}  // namespace lumo
