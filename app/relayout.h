// Laying the program out again when its panel changes size: a window that
// the user or the compositor resized (WM_SIZE from the window's back end).
//
// The new size is taken as a start-up at that size would take it, in the
// same order: the display's back buffer, the screen metrics (scale, row
// heights, fonts, album-picture sizes), the skin at the scale's pictures,
// the language labels, the layout. Everything rendered at the old size is
// rendered again: the track texts and the album picture, the music-list
// title and rows, the browser's rows, the current album's list and label,
// the time texts and the status texts. The screen shown, the track and the
// lists' first rows stay.
//
// Orientation: a phone's compositor turns the screen by resizing the
// window. A view that becomes wider than tall opens the album-art flow,
// upright as the user holds the panel; one that becomes taller than wide
// closes it to the now-playing screen. The flow opens only with a track
// loaded: before any track has played it would have no album to show. The flow shown across a resize that keeps
// the orientation opens again at the new size, in its orientation.
//
// UI thread only.
#pragma once

namespace lumo {

// True when the panel now has a new size and everything was laid out for
// it. False when the size did not change (nothing is done) or the display
// could not take the new size (logged; the old layout stays).
bool relayoutForPanelSize();

// At start-up, once the first screen is shown (and the last track resumed):
// a window that opens wider than tall, as a phone held sideways gives it,
// opens the album-art flow, as turning it to landscape later would (with a
// track loaded, which a resumed last track is). Other
// panels (the framebuffer, headless) keep the screen start-up chose: a
// landscape panel of a car PC shows the whole interface turned to fit.
// True when the flow was opened.
bool openFlowForLandscapeWindow();

// Which way the flow goes after a relayout, from what was shown before and
// the view's new shape. Returns the drawOrientation to open the flow in,
// or -1 when the flow is not shown. flowShown/flowOrientation: the flow
// was shown, in that drawOrientation; wasLandscape/isLandscape: the view
// (the panel as the user holds it) before and after was wider than tall;
// upright: the drawOrientation that stands upright in the view (0, or the
// panel's own quarter turn).
int flowOrientationAfterRelayout(bool flowShown, int flowOrientation, bool wasLandscape, bool isLandscape,
                                 int upright);

}  // namespace lumo
