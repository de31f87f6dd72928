// Linux input events into key and pointer messages.
#include <gtest/gtest.h>

#include <linux/input.h>

#include "platform/fbdev/evdev_translator.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

struct Ev {
  uint16_t type, code;
  int32_t value;
};

std::vector<InputMessage> feedAll(EvdevTranslator& t, std::initializer_list<Ev> events, bool keys,
                                  int scale) {
  std::vector<InputMessage> out;
  for (const Ev& e : events) t.feed(e.type, e.code, e.value, keys, scale, &out);
  return out;
}

TEST(EvdevTranslator, KeysBecomeVirtualKeysOnlyWhileTaken) {
  struct Case {
    uint16_t code;
    int32_t value;
    bool taken;
    UINT message;  // 0 = none
    WPARAM vk;
    LPARAM lParam;
  };
  const Case cases[] = {
      {KEY_UP, 1, true, WM_KEYDOWN, 38, 1},
      {KEY_LEFT, 2, true, WM_KEYDOWN, 37, 0x40000001},  // auto-repeat
      {KEY_ENTER, 0, true, WM_KEYUP, 13, static_cast<LPARAM>(0xC0000001u)},
      {KEY_F4, 1, true, WM_KEYDOWN, 0x73, 1},
      {KEY_VOLUMEUP, 1, true, WM_KEYDOWN, 0x75, 1},
      {KEY_VOLUMEDOWN, 0, true, WM_KEYUP, 0x76, static_cast<LPARAM>(0xC0000001u)},
      {KEY_UP, 1, false, 0, 0, 0},   // keys released: nothing arrives
      {KEY_A, 1, true, 0, 0, 0},     // no use for the key
  };
  for (const Case& c : cases) {
    EvdevTranslator t;
    const auto out = feedAll(t, {{EV_KEY, c.code, c.value}, {EV_SYN, SYN_REPORT, 0}}, c.taken, 1);
    if (c.message == 0) {
      EXPECT_TRUE(out.empty()) << c.code;
      continue;
    }
    ASSERT_EQ(1u, out.size()) << c.code;
    EXPECT_EQ(c.message, out[0].message) << c.code;
    EXPECT_EQ(c.vk, out[0].wParam) << c.code;
    EXPECT_EQ(c.lParam, out[0].lParam) << c.code;
  }
}

TEST(EvdevTranslator, TouchBecomesPressMoveReleaseInLogicalPixels) {
  EvdevTranslator t;
  // A touch screen reporting 0..4095 on both axes over a 480 × 640 view.
  t.setTouchArea(480, 640, {0, 4095}, {0, 4095});
  auto out = feedAll(t,
                     {{EV_ABS, ABS_X, 2048},
                      {EV_ABS, ABS_Y, 1024},
                      {EV_KEY, BTN_TOUCH, 1},
                      {EV_SYN, SYN_REPORT, 0},
                      {EV_SYN, SYN_REPORT, 0},  // nothing moved
                      {EV_ABS, ABS_X, 4095},
                      {EV_SYN, SYN_REPORT, 0},
                      {EV_KEY, BTN_TOUCH, 0},
                      {EV_SYN, SYN_REPORT, 0}},
                     false, 2);
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(WM_LBUTTONDOWN, out[0].message);
  EXPECT_EQ(makeLParam(119, 79), out[0].lParam);  // (239, 159) at scale 2
  EXPECT_EQ(WM_MOUSEMOVE, out[1].message);
  EXPECT_EQ(makeLParam(239, 79), out[1].lParam);
  EXPECT_EQ(WM_LBUTTONUP, out[2].message);
  EXPECT_EQ(makeLParam(239, 79), out[2].lParam);
}

TEST(EvdevTranslator, PositionsOutsideTheAxisRangeStayOnTheView) {
  EvdevTranslator t;
  t.setTouchArea(240, 320, {100, 200}, {100, 200});
  auto out = feedAll(t, {{EV_ABS, ABS_X, -50}, {EV_ABS, ABS_Y, 900}, {EV_KEY, BTN_TOUCH, 1},
                         {EV_SYN, SYN_REPORT, 0}},
                     true, 1);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(makeLParam(0, 319), out[0].lParam);
}

}  // namespace
}  // namespace lumo::test
