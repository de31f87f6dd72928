/*
 * Keeps a panel's picture in memory as 16-bit pixels, with no device behind it. The constructor or
 * changeSize() fixes the memory size, open() allocates it through frames_, and present() copies
 * frames in until close() writes the snapshot and releases it. Calls that need the memory check
 * open_ first.
 */
#include "platform/headless/headless_backend.h"

#include "platform/report.h"
#include "platform/text_codec.h"

namespace lumo::platform {

HeadlessBackend::HeadlessBackend(PanelMode mode, std::string snapshotPath)
    : mode_(mode), snapshotPath_(std::move(snapshotPath)) {
  changeSize(mode);
}

void HeadlessBackend::changeSize(PanelMode mode) {
  mode_ = mode;
  // A 480 × 800 view with orientation 1 gives memory 800 wide and 480 high, so rows of 1600 bytes.
  const bool turned = mode.orientation == 1 || mode.orientation == 4;
  memWidth_ = turned ? mode.height : mode.width;
  memHeight_ = turned ? mode.width : mode.height;
}

// The memory at the new size, black (presents keep counting).
bool HeadlessBackend::resize(PanelInfo* info, DisplayError* error) {
  if (!open_) {
    *error = DisplayError{0, "headless panel: not open"};
    return false;
  }
  // open() sets the count to zero, so it is saved here and put back. If open() fails for lack of a
  // size, the old memory and count stay.
  const int presents = presents_;
  if (!open(nullptr, info, error)) return false;
  presents_ = presents;
  return true;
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
  frames_.open(memWidth_, memHeight_, mode_.orientation);
  *info = describeTurnedPanel(memWidth_, memHeight_, memWidth_ * 2, mode_.orientation,
                              reinterpret_cast<uint8_t*>(frames_.memory()));
  open_ = true;
  presents_ = 0;
  return true;
}

void HeadlessBackend::present(const uint16_t* frame, int32_t memWidth, int32_t memHeight,
                              int32_t rowBytes) {
  // After changeSize() to other memory dimensions, frames of the old size are dropped here
  // uncounted, even before resize() runs.
  if (!open_ || memWidth != memWidth_ || memHeight != memHeight_ || rowBytes != memWidth_ * 2) return;
  frames_.keep(frame, rowBytes);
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
    // Must come before open_ is cleared, because writeSnapshot() refuses a closed panel.
    std::string error;
    snapshotOk_ = writeSnapshot(snapshotPath_, &error);
    if (!snapshotOk_) report(utf8ToUtf16("snapshot " + snapshotPath_ + ": " + error));
  }
  open_ = false;
  inputTaken_ = false;
  frames_.close();
}

void HeadlessBackend::holdSnapshot() {
  if (open_) frames_.hold();
}

bool HeadlessBackend::writeSnapshot(const std::string& path, std::string* error) {
  if (!open_) {
    *error = "the display is not open";
    return false;
  }
  // A failed write leaves snapshotWritten_ unset, so close() still tries.
  if (!frames_.write(path, error)) return false;
  // The snapshot of the shutdown need not be written again at close.
  if (frames_.held() && path == snapshotPath_) snapshotWritten_ = true;
  return true;
}

}  // namespace lumo::platform
