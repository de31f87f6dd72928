/*
 * Maps a Linux framebuffer into memory and copies finished frames straight into it, while touch
 * and key devices are watched on the message loop. A successful open() stores the layout and the
 * mapping that present(), the snapshots and close() then rely on, so those check that the panel is
 * open or mapped first. Snapshots are read back from the mapped memory, which holds the frame
 * presented last.
 */
#include "platform/fbdev/framebuffer_backend.h"

#include <cstring>

#include "platform/window_system.h"

namespace lumo::platform {

FramebufferBackend::FramebufferBackend(std::unique_ptr<FramebufferDevice> device, std::string path,
                                       uint8_t orientation, EventWaiter* waiter, TouchAxes touchAxes)
    : device_(std::move(device)),
      path_(std::move(path)),
      orientation_(orientation),
      waiter_(waiter),
      touchAxes_(touchAxes) {}

FramebufferBackend::~FramebufferBackend() { close(); }

bool FramebufferBackend::readLayout(FramebufferLayout* layout, DisplayError* error) {
  fb_var_screeninfo var;
  fb_fix_screeninfo fix;
  if (!device_->screenInfo(&var, &fix, error)) return false;
  if (!framebufferLayout(path_, var, fix, layout, &error->text)) {
    // Code 0, since a layout that is refused has no errno behind it; screenInfo() fills in *error
    // itself.
    error->code = 0;
    return false;
  }
  return true;
}

bool FramebufferBackend::queryMode(PanelMode* mode, DisplayError* error) {
  // An open panel answers from the stored layout, because the probe below ends by closing the same
  // device_ that the live mapping came from.
  if (open_) {
    *mode = viewOfMemory(layout_.width, layout_.height, orientationOf(layout_));
    return true;
  }
  FramebufferLayout layout;
  const bool ok = device_->open(path_, error) && readLayout(&layout, error);
  device_->close();
  if (ok) *mode = viewOfMemory(layout.width, layout.height, orientationOf(layout));
  return ok;
}

bool FramebufferBackend::open(HWND window, PanelInfo* info, DisplayError* error) {
  // Must come before readLayout() overwrites layout_: unmapping an earlier mapping needs its old
  // mapLength.
  close();
  if (!device_->open(path_, error)) return false;
  if (!readLayout(&layout_, error)) {
    device_->close();
    return false;
  }
  mapping_ = device_->map(layout_.mapLength, error);
  if (!mapping_) {
    device_->close();
    return false;
  }
  // The resolved orientation goes to both the panel description and the touch area, so touches
  // land in the same view that is drawn.
  const uint8_t orientation = orientationOf(layout_);
  *info = describeTurnedPanel(layout_.width, layout_.height, layout_.rowBytes, orientation,
                              mapping_ + layout_.offset);
  info->formatFlags = layout_.formatFlags;
  frames_.open(layout_.width, layout_.height, orientation_);
  if (waiter_) {
    EvdevTranslator::TouchArea touch;
    touch.memWidth = layout_.width;
    touch.memHeight = layout_.height;
    touch.orientation = orientation;
    touch.calibration = touchAxes_;
    input_.start(window, *waiter_, touch);
  }
  open_ = true;
  return true;
}

void FramebufferBackend::present(const uint16_t* frame, int32_t memWidth, int32_t memHeight,
                                 int32_t rowBytes) {
  if (!open_ || memWidth != layout_.width || memHeight != layout_.height) return;
  uint8_t* dst = mapping_ + layout_.offset;
  const auto* src = reinterpret_cast<const uint8_t*>(frame);
  if (rowBytes == layout_.rowBytes) {
    std::memcpy(dst, src, static_cast<size_t>(rowBytes) * static_cast<size_t>(memHeight));
    return;
  }
  // Padded panel rows: one copy per row, the padding left alone.
  const size_t rowPixels = static_cast<size_t>(memWidth) * 2;
  // With 480 pixels a row has 960 bytes; if the panel's rows are 1024 bytes apart, row 2 goes from
  // source byte 1920 to panel byte 2048.
  for (int32_t y = 0; y < memHeight; ++y) {
    std::memcpy(dst + static_cast<size_t>(y) * layout_.rowBytes, src + static_cast<size_t>(y) * rowBytes,
                rowPixels);
  }
}

bool FramebufferBackend::openInput() {
  // Only sets a flag: the devices are watched from open() on, and touch messages do not depend on
  // it.
  input_.setKeysTaken(true);
  return true;
}

void FramebufferBackend::closeInput() { input_.setKeysTaken(false); }

bool FramebufferBackend::setBlank(bool blank) { return open_ && device_->blank(blank); }

bool FramebufferBackend::canBlank() { return open_ && device_->blank(false); }

void FramebufferBackend::close() {
  input_.stop();
  if (mapping_) device_->unmap(mapping_, layout_.mapLength);
  mapping_ = nullptr;
  if (open_) device_->close();
  open_ = false;
  frames_.close();
}

void FramebufferBackend::holdSnapshot() {
  // A second call keeps the first held frame.
  if (!open_ || frames_.held()) return;
  frames_.keep(reinterpret_cast<const uint16_t*>(mapping_ + layout_.offset), layout_.rowBytes);
  frames_.hold();
}

bool FramebufferBackend::writeSnapshot(const std::string& path, std::string* error) {
  if (!open_) {
    *error = "the display is not open";
    return false;
  }
  if (!frames_.held()) frames_.keep(reinterpret_cast<const uint16_t*>(mapping_ + layout_.offset), layout_.rowBytes);
  return frames_.write(path, error);
}

}  // namespace lumo::platform
