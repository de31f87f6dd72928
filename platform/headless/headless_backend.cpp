/*
 * Stands in for a display panel with a buffer in memory: presented frames are copied into it and
 * can be read back upright or written as a PNG. Pixels are kept in the panel's memory layout,
 * whose sides are swapped against the view for orientations 1 and 4, and viewOf() turns them back.
 * Presenting and writing a snapshot need an open panel, and close() writes the configured snapshot
 * unless a held one has already gone to that path.
 */
#include "platform/headless/headless_backend.h"

#include <cstring>

#include "platform/report.h"
#include "platform/text_codec.h"

namespace lumo::platform {

HeadlessBackend::HeadlessBackend(PanelMode mode, std::string snapshotPath)
    : mode_(mode), snapshotPath_(std::move(snapshotPath)) {
  // The mode gives the size as viewed. A 240x320 view in orientation 1 therefore has a memory of
  // 320x240.
  const bool turned = mode.orientation == 1 || mode.orientation == 4;
  memWidth_ = turned ? mode.height : mode.width;
  memHeight_ = turned ? mode.width : mode.height;
}

bool HeadlessBackend::queryMode(PanelMode* mode, DisplayError*) {
  *mode = mode_;
  return true;
}

bool HeadlessBackend::open(HWND, PanelInfo* info, DisplayError* error) {
  if (memWidth_ <= 0 || memHeight_ <= 0) {
    *error = DisplayError{0, "headless panel: no size"};
    return false;
  }
  // Clears the panel to zero on every open. The buffer's address is handed out below, so its size
  // must not change while the panel is open.
  memory_.assign(static_cast<size_t>(memWidth_) * static_cast<size_t>(memHeight_), 0);
  *info = describeTurnedPanel(memWidth_, memHeight_, memWidth_ * 2, mode_.orientation,
                              reinterpret_cast<uint8_t*>(memory_.data()));
  open_ = true;
  presents_ = 0;
  return true;
}

void HeadlessBackend::present(const uint16_t* frame, int32_t memWidth, int32_t memHeight,
                              int32_t rowBytes) {
  // The copy below takes the frame as one block without row padding, so a frame of another size or
  // stride is dropped and not counted.
  if (!open_ || memWidth != memWidth_ || memHeight != memHeight_ || rowBytes != memWidth_ * 2) return;
  std::memcpy(memory_.data(), frame, memory_.size() * 2);
  ++presents_;
}

bool HeadlessBackend::openInput() {
  inputTaken_ = true;
  return true;
}

void HeadlessBackend::closeInput() { inputTaken_ = false; }

bool HeadlessBackend::setBlank(bool blank) {
  blank_ = blank;
  return true;
}

void HeadlessBackend::close() {
  if (!open_) return;
  if (!snapshotPath_.empty() && !snapshotWritten_) {
    std::string error;
    // Has to run before open_ is cleared, because writeSnapshot() refuses a closed panel.
    snapshotOk_ = writeSnapshot(snapshotPath_, &error);
    if (!snapshotOk_) report(utf8ToUtf16(error));
  }
  open_ = false;
  inputTaken_ = false;
  held_.clear();
}

void HeadlessBackend::holdSnapshot() {
  // The first hold wins: later calls keep the earlier picture, and later frames change only
  // memory_, until close() drops the held copy.
  if (open_ && held_.empty()) held_ = memory_;
}

bool HeadlessBackend::writeSnapshot(const std::string& path, std::string* error) {
  if (!open_) {
    *error = "headless panel: not open";
    return false;
  }
  if (!writePngSnapshot(path, held_.empty() ? currentFrame() : viewOf(held_), error)) return false;
  // The snapshot of the shutdown need not be written again at close.
  if (!held_.empty() && path == snapshotPath_) snapshotWritten_ = true;
  return true;
}

ViewFrame HeadlessBackend::currentFrame() const { return viewOf(memory_); }

ViewFrame HeadlessBackend::viewOf(const std::vector<uint16_t>& memory) const {
  ViewFrame v;
  if (memory.empty()) return v;
  const PanelMode view = viewOfMemory(memWidth_, memHeight_, mode_.orientation);
  v.width = view.width;
  v.height = view.height;
  v.pixels.resize(memory.size());
  const int32_t W = memWidth_, H = memHeight_;
  for (int32_t y = 0; y < v.height; ++y) {
    for (int32_t x = 0; x < v.width; ++x) {
      int32_t px = x, py = y;
      // With a 320x240 memory, view pixel (0, 0) reads memory (0, 239) in orientation 1 and (319,
      // 0) in orientation 4. Other orientations are read straight through.
      if (mode_.orientation == 1) {
        px = y;
        py = H - 1 - x;
      } else if (mode_.orientation == 4) {
        px = W - 1 - y;
        py = x;
      }
      v.pixels[static_cast<size_t>(y) * v.width + x] = memory[static_cast<size_t>(py) * W + px];
    }
  }
  return v;
}

}  // namespace lumo::platform
