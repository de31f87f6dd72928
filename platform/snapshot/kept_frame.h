// The frame a panel presented last, kept so that every display back end
// can write a snapshot of what the user saw (--snapshot, SIGUSR1, the test
// input's "snapshot FILE").
//
// The frame is kept in the panel's memory order (memWidth × memHeight
// pixels, no padding) and turned into the view, the way the user holds the
// panel, only when it is written. hold() marks the start of the shutdown:
// the frame kept until then stays the snapshot whatever is presented
// afterwards (the fade-out).
//
// Owned by one back end; UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/snapshot/png_snapshot.h"

namespace lumo::platform {

class KeptFrame {
 public:
  // Starts keeping frames of a panel whose memory holds memWidth ×
  // memHeight pixels, shown in `orientation` (0, 1, 2, 4). The kept frame
  // is black until the first keep().
  void open(int32_t memWidth, int32_t memHeight, uint8_t orientation);
  // Forgets the frames; safe to call twice.
  void close();
  bool isOpen() const { return !memory_.empty(); }

  // Copies one frame in the panel's memory order, rows `rowBytes` apart
  // (at least memWidth × 2). Ignored when not open.
  void keep(const uint16_t* frame, int32_t rowBytes);
  // The kept frame's own memory (memWidth × memHeight pixels), for a back
  // end whose panel is this memory; null when not open.
  uint16_t* memory() { return memory_.empty() ? nullptr : memory_.data(); }

  // The first call after open() keeps the current frame as the snapshot of
  // the shutdown; later calls change nothing.
  void hold();
  bool held() const { return !held_.empty(); }

  // The frame kept last, in view order.
  ViewFrame view() const { return viewOf(memory_); }
  // Writes the held frame, else the frame kept last, as a PNG file (see
  // png_snapshot.h). False with *error giving the reason.
  [[nodiscard]] bool write(const std::string& path, std::string* error) const;

 private:
  ViewFrame viewOf(const std::vector<uint16_t>& memory) const;

  int32_t memWidth_ = 0;
  int32_t memHeight_ = 0;
  uint8_t orientation_ = 0;
  std::vector<uint16_t> memory_;
  std::vector<uint16_t> held_;  // empty = nothing held
};

}  // namespace lumo::platform
