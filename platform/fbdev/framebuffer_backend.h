// Access path 1: the Linux framebuffer. The panel's memory is mapped and
// each frame is copied into it: in one block when its rows are exactly as
// long as the frame's, row by row when the panel pads its rows.
//
// A panel mounted turned (orientation 1 or 4) reports itself as the view
// the user sees, with the quarter-turned pitches; the memory is untouched.
// The orientation is the one given (--orientation) or, with
// kOrientationAsReported, the rotation the framebuffer reports.
//
// Snapshots read the panel's own memory: nothing is copied per frame; the
// frame is read back when a snapshot is held or written.
//
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/display_backend.h"
#include "platform/event_waiter.h"
#include "platform/fbdev/evdev_input.h"
#include "platform/fbdev/framebuffer_device.h"
#include "platform/fbdev/framebuffer_layout.h"
#include "platform/snapshot/kept_frame.h"

namespace lumo::platform {

// Take the orientation from the framebuffer's own rotation (var.rotate).
inline constexpr uint8_t kOrientationAsReported = 0xFF;

class FramebufferBackend : public DisplayBackend {
 public:
  // `waiter` is where the input devices are watched; null reads no input.
  // `touchAxes` corrects how the touch screen lies on the panel.
  // `orientation` is 0, 1, 2, 4 or kOrientationAsReported.
  FramebufferBackend(std::unique_ptr<FramebufferDevice> device, std::string path, uint8_t orientation,
                     EventWaiter* waiter, TouchAxes touchAxes = {});
  ~FramebufferBackend() override;

  uint8_t accessPath() const override { return 1; }
  bool queryMode(PanelMode* mode, DisplayError* error) override;
  bool open(HWND window, PanelInfo* info, DisplayError* error) override;
  void present(const uint16_t* frame, int32_t memWidth, int32_t memHeight, int32_t rowBytes) override;
  bool openInput() override;
  void closeInput() override;
  bool setBlank(bool blank) override;
  // Asks the driver to unblank (the panel is on already): a driver without
  // FBIOBLANK refuses.
  bool canBlank() override;
  void close() override;
  void holdSnapshot() override;
  bool writeSnapshot(const std::string& path, std::string* error) override;

 private:
  bool readLayout(FramebufferLayout* layout, DisplayError* error);
  uint8_t orientationOf(const FramebufferLayout& layout) const {
    return orientation_ == kOrientationAsReported ? layout.orientation : orientation_;
  }

  std::unique_ptr<FramebufferDevice> device_;
  std::string path_;
  uint8_t orientation_;
  EventWaiter* waiter_;
  TouchAxes touchAxes_;
  EvdevInput input_;
  FramebufferLayout layout_;
  uint8_t* mapping_ = nullptr;
  KeptFrame frames_;  // read back from the mapping for snapshots
  bool open_ = false;
};

}  // namespace lumo::platform
