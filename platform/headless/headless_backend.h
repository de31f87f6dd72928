// The in-memory panel: a display without a screen, for tests and for runs
// that only need the pictures. It keeps the last presented frame, which
// tests can read, and writes it as a PNG file when closed if a snapshot
// file was named (--snapshot) and it was not written since the hold.
//
// The snapshot written at close is the last frame presented before
// holdSnapshot() (the start of the shutdown), so the fade-out of the
// shutdown is not in it.
//
// It stands for access path 2. Key input has no source here; openInput()
// and closeInput() only record whether keys are taken.
//
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/display_backend.h"
#include "platform/snapshot/kept_frame.h"

namespace lumo::platform {

class HeadlessBackend : public DisplayBackend {
 public:
  // A panel of `mode` (the view; memory is turned for orientation 1 and 4).
  // `snapshotPath` "" writes nothing at close.
  HeadlessBackend(PanelMode mode, std::string snapshotPath);

  uint8_t accessPath() const override { return 2; }
  bool queryMode(PanelMode* mode, DisplayError* error) override;
  bool open(HWND window, PanelInfo* info, DisplayError* error) override;
  void present(const uint16_t* frame, int32_t memWidth, int32_t memHeight, int32_t rowBytes) override;
  bool openInput() override;
  void closeInput() override;
  bool resize(PanelInfo* info, DisplayError* error) override;
  bool setBlank(bool blank) override;
  bool canBlank() override { return true; }
  void close() override;
  void holdSnapshot() override;
  bool writeSnapshot(const std::string& path, std::string* error) override;

  // The panel takes `mode` (the view) as its size, as a resized window
  // would: queryMode() reports it at once, and the next resize() takes it.
  void changeSize(PanelMode mode);

  // The panel as the user would see it (turned back for orientation 1, 4).
  ViewFrame currentFrame() const { return frames_.view(); }
  // False when the snapshot at close() could not be written.
  bool snapshotWritten() const { return snapshotOk_; }
  int presentCount() const { return presents_; }
  bool inputTaken() const { return inputTaken_; }
  bool blanked() const { return blank_; }

 private:
  PanelMode mode_;
  std::string snapshotPath_;
  int32_t memWidth_ = 0;
  int32_t memHeight_ = 0;
  KeptFrame frames_;  // the panel's memory, and the frame held for the shutdown
  bool snapshotOk_ = true;
  bool snapshotWritten_ = false;
  bool open_ = false;
  bool inputTaken_ = false;
  bool blank_ = false;
  int presents_ = 0;
};

}  // namespace lumo::platform
