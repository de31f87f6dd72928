// Turns Linux input events (keys, a single-touch or multi-touch screen)
// into the program's key and pointer messages. Pure: no devices, so that
// tests can feed it events.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/launch_options.h"
#include "platform/win_types.h"

namespace lumo::platform {

struct InputMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The virtual-key code for a Linux key code (KEY_*); 0 when the program
// has no use for the key.
int virtualKeyForLinuxKey(uint16_t code);

class EvdevTranslator {
 public:
  struct Axis {
    int32_t min = 0;
    int32_t max = 0;
  };
  // What the touch screen covers. A touch controller reports positions in
  // the panel's own axes (its memory order), whatever way the picture is
  // turned: a raw position is corrected by the calibration, placed on the
  // memWidth × memHeight panel, and then turned into the view of the
  // orientation (0 and 2 as they are; 1: view (x, y) = memory
  // (y, memHeight − 1 − x); 4: view (x, y) = memory (memWidth − 1 − y, x)).
  struct TouchArea {
    int32_t memWidth = 0;
    int32_t memHeight = 0;
    uint8_t orientation = 0;
    Axis x;  // the device's ranges of ABS_X and ABS_Y
    Axis y;
    TouchAxes calibration;
  };
  void setTouchArea(const TouchArea& area);

  // One event (type, code, value as in struct input_event). Key messages
  // are made only when keysTaken; pointer positions are divided by
  // `scale`. Messages are appended to *out.
  void feed(uint16_t type, uint16_t code, int32_t value, bool keysTaken, int scale,
            std::vector<InputMessage>* out);

 private:
  struct Point {
    int32_t x;
    int32_t y;
  };
  Point toView() const;

  TouchArea area_;
  int32_t rawX_ = 0, rawY_ = 0;
  bool touching_ = false;      // finger on the glass as of the last report
  bool wantTouch_ = false;     // as the events since then say
  bool moved_ = false;
};

}  // namespace lumo::platform
