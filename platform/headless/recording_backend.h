// Test double of a display back end: reports whatever panel a test
// describes, over a memory buffer of its own, and records what the Display
// does with it (frames presented, key input taken and released, blanking).
//
// UI thread only (tests).
#pragma once

#include <cstdlib>
#include <vector>

#include "platform/display_backend.h"

namespace lumo::platform {

class RecordingBackend : public DisplayBackend {
 public:
  // `report` gives the size, pitches, bits and format; its frame is set to
  // the address of view pixel (0, 0) within memory() by open().
  explicit RecordingBackend(PanelInfo report, uint8_t path = 2) : report_(report), path_(path) {}

  // Failures to inject.
  DisplayError openError;   // open() fails when its text is not empty
  bool inputFails = false;
  // A panel that can change its size: resize() takes resizable as its new
  // report (the window resized). Without it resize() fails.
  bool canResize = false;
  PanelInfo resizable;

  // What happened.
  std::vector<std::vector<uint16_t>> frames;  // every present(), in order
  int32_t presentedRowBytes = 0;
  int inputOpens = 0;
  int inputCloses = 0;
  bool inputTaken = false;
  bool blanked = false;
  bool isOpen = false;
  int closes = 0;

  // Outlives the double (the Display deletes its back end on close): set
  // to true by close() when key input had been released before.
  bool* closedAfterInputRelease = nullptr;

  // The panel's memory and where its lowest address is.
  const uint8_t* memory() const { return memory_.data(); }

  uint8_t accessPath() const override { return path_; }
  bool queryMode(PanelMode* mode, DisplayError* error) override {
    if (!openError.text.empty()) {
      *error = openError;
      return false;
    }
    *mode = PanelMode{report_.width, report_.height, report_.orientation};
    return true;
  }
  bool open(HWND, PanelInfo* info, DisplayError* error) override {
    if (!openError.text.empty()) {
      *error = openError;
      return false;
    }
    // Lowest and highest byte the reported pitches reach.
    const intptr_t ax = static_cast<intptr_t>(report_.width - 1) * report_.xPitch;
    const intptr_t ay = static_cast<intptr_t>(report_.height - 1) * report_.yPitch;
    const intptr_t low = (ax < 0 ? ax : 0) + (ay < 0 ? ay : 0);
    const intptr_t high = (ax > 0 ? ax : 0) + (ay > 0 ? ay : 0);
    memory_.assign(static_cast<size_t>(high - low + 2), 0);
    *info = report_;
    info->frame = memory_.data() - low;
    isOpen = true;
    return true;
  }
  void present(const uint16_t* frame, int32_t memWidth, int32_t memHeight, int32_t rowBytes) override {
    std::vector<uint16_t> f;
    for (int32_t y = 0; y < memHeight; ++y) {
      const uint16_t* row = frame + static_cast<size_t>(y) * (rowBytes / 2);
      f.insert(f.end(), row, row + memWidth);
    }
    frames.push_back(std::move(f));
    presentedRowBytes = rowBytes;
  }
  bool resize(PanelInfo* info, DisplayError* error) override {
    if (!canResize) return DisplayBackend::resize(info, error);
    report_ = resizable;
    return open(nullptr, info, error);
  }
  bool openInput() override {
    ++inputOpens;
    if (inputFails) return false;
    inputTaken = true;
    return true;
  }
  void closeInput() override {
    ++inputCloses;
    inputTaken = false;
  }
  bool setBlank(bool blank) override {
    blanked = blank;
    return true;
  }
  void close() override {
    if (closedAfterInputRelease) *closedAfterInputRelease = !inputTaken;
    ++closes;
    isOpen = false;
  }

 private:
  PanelInfo report_;
  uint8_t path_;
  std::vector<uint8_t> memory_;
};

}  // namespace lumo::platform
