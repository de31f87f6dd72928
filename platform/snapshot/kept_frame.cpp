/*
 * Keeps a copy of the frame presented last and a second one frozen by hold(). open() sizes
 * memory_, and an empty memory_ is the closed state that keep(), hold() and write() test for.
 * keep() overwrites memory_ but never touches held_, which write() prefers once it is filled.
 */
#include "platform/snapshot/kept_frame.h"

#include <cstring>

namespace lumo::platform {

void KeptFrame::open(int32_t memWidth, int32_t memHeight, uint8_t orientation) {
  // Closing first drops a frame held for an earlier panel, and leaves the object closed when the
  // sizes below are refused.
  close();
  if (memWidth <= 0 || memHeight <= 0) return;
  memWidth_ = memWidth;
  memHeight_ = memHeight;
  orientation_ = orientation;
  memory_.assign(static_cast<size_t>(memWidth) * static_cast<size_t>(memHeight), 0);
}

void KeptFrame::close() {
  memory_.clear();
  held_.clear();
  memWidth_ = memHeight_ = 0;
}

void KeptFrame::keep(const uint16_t* frame, int32_t rowBytes) {
  if (memory_.empty() || rowBytes < memWidth_ * 2) return;
  const size_t rowPixels = static_cast<size_t>(memWidth_);
  if (rowBytes == memWidth_ * 2) {
    std::memcpy(memory_.data(), frame, memory_.size() * 2);
    return;
  }
  // The stride counts bytes, so the source advances as uint8_t while the destination advances in
  // pixels. A width of 3 with rowBytes 8 copies 6 bytes a row and skips 2.
  const auto* src = reinterpret_cast<const uint8_t*>(frame);
  for (int32_t y = 0; y < memHeight_; ++y) {
    std::memcpy(memory_.data() + static_cast<size_t>(y) * rowPixels,
                src + static_cast<size_t>(y) * static_cast<size_t>(rowBytes), rowPixels * 2);
  }
}

void KeptFrame::hold() {
  if (!memory_.empty() && held_.empty()) held_ = memory_;
}

bool KeptFrame::write(const std::string& path, std::string* error) const {
  if (memory_.empty()) {
    *error = "the display is not open";
    return false;
  }
  return writePngSnapshot(path, viewOf(held_.empty() ? memory_ : held_), error);
}

// The view of a quarter-turned panel is its memory turned back: view pixel
// (x, y) is memory pixel (y, H − 1 − x) for orientation 1 and
// (W − 1 − y, x) for orientation 4; a half turn is drawn like none.
ViewFrame KeptFrame::viewOf(const std::vector<uint16_t>& memory) const {
  ViewFrame v;
  if (memory.empty()) return v;
  const bool turned = orientation_ == 1 || orientation_ == 4;
  const int32_t W = memWidth_, H = memHeight_;
  v.width = turned ? H : W;
  v.height = turned ? W : H;
  v.pixels.resize(memory.size());
  for (int32_t y = 0; y < v.height; ++y) {
    for (int32_t x = 0; x < v.width; ++x) {
      int32_t px = x, py = y;
      // With W = 4, H = 2 and orientation 1 the view is 2 × 4: its pixel (0, 0) reads memory pixel
      // (0, 1), and (1, 3) reads (3, 0).
      if (orientation_ == 1) {
        px = y;
        py = H - 1 - x;
      } else if (orientation_ == 4) {
        px = W - 1 - y;
        py = x;
      }
      v.pixels[static_cast<size_t>(y) * v.width + x] = memory[static_cast<size_t>(py) * W + px];
    }
  }
  return v;
}

}  // namespace lumo::platform
