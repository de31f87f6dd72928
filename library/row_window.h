// A long list held as a window of rows around the ones in view: an album of
// thousands of tracks (one big folder) is more rows than one surface may
// hold. A list that fits kHeldRowPixels is held whole and rendered once.
#pragma once

#include <cstdint>

namespace lumo {

constexpr int64_t kHeldRowPixels = 2 * 1024 * 1024;

// The rows of a list n rows long, each W × R pixels, that its window holds:
// all of them when they fit, otherwise at least twice the rows in view.
int32_t heldListRows(int32_t n, int32_t W, int32_t R);

// The first row to hold so that the view is covered, for a list whose row
// 0 is at listY on screen: centred on the rows in view (from the one at the
// screen's top through a screen and an eighth below it, which is what a
// flip copies), so that a scroll either way finds rows held.
int32_t centredFirstRow(int32_t n, int32_t W, int32_t R, int32_t listY);

// True when the rows held from `first` no longer cover the view at listY.
bool windowMisses(int32_t first, int32_t n, int32_t W, int32_t R, int32_t listY);

}  // namespace lumo
