#include "platform/fbdev/evdev_translator.h"

#include <linux/input.h>

namespace lumo::platform {

namespace {

struct KeyEntry {
  uint16_t code;
  int vk;
};

// Keys of a phone, a keyboard or a remote, as the program knows them.
constexpr KeyEntry kKeys[] = {
    {KEY_LEFT, 37},       {KEY_UP, 38},          {KEY_RIGHT, 39},      {KEY_DOWN, 40},
    {KEY_ENTER, 13},      {KEY_KPENTER, 13},     {KEY_OK, 13},         {KEY_SELECT, 13},
    {KEY_ESC, 0x1B},      {KEY_SPACE, 0x20},     {KEY_BACKSPACE, 0x08}, {KEY_TAB, 0x09},
    {KEY_F1, 0x70},       {KEY_F2, 0x71},        {KEY_F3, 0x72},       {KEY_F4, 0x73},
    {KEY_F5, 0x74},       {KEY_F6, 0x75},        {KEY_F7, 0x76},       {KEY_F8, 0x77},
    {KEY_VOLUMEUP, 0x75}, {KEY_VOLUMEDOWN, 0x76}, {KEY_HOME, 0x24},    {KEY_END, 0x23},
    {KEY_PAGEUP, 0x21},   {KEY_PAGEDOWN, 0x22},
    // Media keys, and the one button of a wired headset (KEY_MEDIA).
    {KEY_NEXTSONG, 0xB0}, {KEY_PREVIOUSSONG, 0xB1}, {KEY_STOPCD, 0xB2},  {KEY_PLAYPAUSE, 0xB3},
    {KEY_PLAYCD, 0xB3},   {KEY_PAUSECD, 0xB3},   {KEY_MEDIA, 0xB3},
};

constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001u);  // released, was down
constexpr LPARAM kRepeatBits = 0x40000001;                        // was already down

}  // namespace

int virtualKeyForLinuxKey(uint16_t code) {
  for (const KeyEntry& k : kKeys) {
    if (k.code == code) return k.vk;
  }
  return 0;
}

void EvdevTranslator::setTouchArea(const TouchArea& area) { area_ = area; }

namespace {

// A raw position on one axis to a pixel 0 … size − 1: the axis ends land on
// the first and last pixels; positions beyond them stay on the panel.
int32_t toPixel(int32_t v, const EvdevTranslator::Axis& a, int32_t size) {
  if (a.max <= a.min) return v < 0 ? 0 : (v >= size ? size - 1 : v);
  if (v < a.min) v = a.min;
  if (v > a.max) v = a.max;
  const int64_t span = static_cast<int64_t>(a.max) - a.min;
  return static_cast<int32_t>((static_cast<int64_t>(v) - a.min) * (size - 1) / span);
}

}  // namespace

EvdevTranslator::Point EvdevTranslator::toView() const {
  const TouchAxes& cal = area_.calibration;
  const int32_t w = area_.memWidth;
  const int32_t h = area_.memHeight;
  // On the panel, in its memory order.
  int32_t px = cal.swap ? toPixel(rawY_, area_.y, w) : toPixel(rawX_, area_.x, w);
  int32_t py = cal.swap ? toPixel(rawX_, area_.x, h) : toPixel(rawY_, area_.y, h);
  if (cal.invertX) px = w - 1 - px;
  if (cal.invertY) py = h - 1 - py;
  // Into the view the user sees.
  if (area_.orientation == 1) return {h - 1 - py, px};
  if (area_.orientation == 4) return {py, w - 1 - px};
  return {px, py};
}

void EvdevTranslator::feed(uint16_t type, uint16_t code, int32_t value, bool keysTaken, int scale,
                           std::vector<InputMessage>* out) {
  if (scale < 1) scale = 1;
  if (type == EV_KEY) {
    if (code == BTN_TOUCH || code == BTN_LEFT) {
      wantTouch_ = value != 0;
      return;
    }
    const int vk = virtualKeyForLinuxKey(code);
    if (!vk || !keysTaken) return;
    if (value == 0) out->push_back({WM_KEYUP, static_cast<WPARAM>(vk), kKeyUpBits});
    else out->push_back({WM_KEYDOWN, static_cast<WPARAM>(vk), value == 2 ? kRepeatBits : 1});
    return;
  }
  if (type == EV_ABS) {
    if (code == ABS_X || code == ABS_MT_POSITION_X) {
      if (value != rawX_) moved_ = true;
      rawX_ = value;
    } else if (code == ABS_Y || code == ABS_MT_POSITION_Y) {
      if (value != rawY_) moved_ = true;
      rawY_ = value;
    }
    return;
  }
  if (type != EV_SYN || code != SYN_REPORT || area_.memWidth <= 0 || area_.memHeight <= 0) return;
  const Point view = toView();
  const int32_t x = view.x / scale;
  const int32_t y = view.y / scale;
  const LPARAM pos = makeLParam(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  if (wantTouch_ && !touching_) {
    out->push_back({WM_LBUTTONDOWN, 1, pos});
  } else if (wantTouch_ && moved_) {
    out->push_back({WM_MOUSEMOVE, 1, pos});
  } else if (!wantTouch_ && touching_) {
    out->push_back({WM_LBUTTONUP, 0, pos});
  }
  touching_ = wantTouch_;
  moved_ = false;
}

}  // namespace lumo::platform
