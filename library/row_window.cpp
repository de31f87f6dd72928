/*
 * Sizes and places the window of rows kept for a scrolling list. heldListRows sets its length,
 * centredFirstRow its start, and windowMisses tells when a scroll has left it. They must be given
 * the same n, W and R, or the test is made against another window.
 */
#include "library/row_window.h"

#include <algorithm>

#include "core/player_state.h"

namespace lumo {

namespace {

// The rows from the screen's top that must be held, with a row cut at
// each end.
int32_t rowsInView(int32_t R) {
  // The longer side, so the count is enough in either orientation.
  const int32_t H = std::max(playerState.screenWidth, playerState.screenHeight);
  return (H + H / 8) / R + 2;
}

int32_t topRow(int32_t listY, int32_t R) { return listY >= 0 ? 0 : -listY / R; }

}  // namespace

int32_t heldListRows(int32_t n, int32_t W, int32_t R) {
  if (R <= 0) return n;
  const auto budget = static_cast<int32_t>(kHeldRowPixels / (static_cast<int64_t>(std::max(W, 1)) * R));
  return std::min(n, std::max(2 * rowsInView(R), budget));
}

int32_t centredFirstRow(int32_t n, int32_t W, int32_t R, int32_t listY) {
  if (R <= 0) return 0;
  const int32_t held = heldListRows(n, W, R);
  // With 72 rows held, 17 in view and row 100 at the top, (72 - 17) / 2 = 27 rows go above it and
  // the window starts at 73.
  const int32_t first = topRow(listY, R) - (held - rowsInView(R)) / 2;
  return std::clamp(first, 0, std::max(0, n - held));
}

bool windowMisses(int32_t first, int32_t n, int32_t W, int32_t R, int32_t listY) {
  if (R <= 0) return false;
  const int32_t held = heldListRows(n, W, R);
  if (held >= n) return first != 0;
  const int32_t top = topRow(listY, R);
  const int32_t bottom = std::min(n, top + rowsInView(R));
  return top < first || bottom > first + held;
}

}  // namespace lumo
