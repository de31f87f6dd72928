// Turns Linux input events (keys, a single-touch or multi-touch screen)
// into the program's key and pointer messages. Pure: no devices, so that
// tests can feed it events.
#pragma once

#include <cstdint>
#include <vector>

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
  // The touch device's axis ranges and the view they cover (panel pixels).
  void setTouchArea(int32_t viewWidth, int32_t viewHeight, Axis x, Axis y);

  // One event (type, code, value as in struct input_event). Key messages
  // are made only when keysTaken; pointer positions are divided by
  // `scale`. Messages are appended to *out.
  void feed(uint16_t type, uint16_t code, int32_t value, bool keysTaken, int scale,
            std::vector<InputMessage>* out);

 private:
  int32_t toView(int32_t v, const Axis& a, int32_t size) const;

  int32_t viewWidth_ = 0, viewHeight_ = 0;
  Axis axisX_, axisY_;
  int32_t rawX_ = 0, rawY_ = 0;
  bool touching_ = false;      // finger on the glass as of the last report
  bool wantTouch_ = false;     // as the events since then say
  bool moved_ = false;
};

}  // namespace lumo::platform
