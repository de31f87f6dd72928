// Linux input events into key and pointer messages.
#include <gtest/gtest.h>

#include <linux/input.h>

#include "platform/fbdev/evdev_translator.h"
#include "platform/launch_options.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

// Drives an EvdevTranslator with hand-made input events and compares the messages it produces; the
// last test instead checks how the command line sets the touch corrections. feedAll() pushes
// events through feed() one by one into a single list, so a test sees both what comes out and in
// which order. The translator carries position and touch state from one event to the next, so a
// new one is built for each case. Touch tests must call setTouchArea() before feeding, because raw
// positions are scaled against the axis ranges given there.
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
    // The evdev value of a key event: 1 is a press, 2 an auto-repeat and 0 a release.
    int32_t value;
    bool taken;
    UINT message;  // 0 = none
    WPARAM vk;
    // Bit 0 is a repeat count of 1, bit 30 says the key was already down, and bit 31 marks a
    // release. A repeat therefore gives 0x40000001 and a release 0xC0000001.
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
    // The closing SYN_REPORT is fed as a device would send it; the size check below proves that it
    // adds no second message for the key.
    const auto out = feedAll(t, {{EV_KEY, c.code, c.value}, {EV_SYN, SYN_REPORT, 0}}, c.taken, 1);
    if (c.message == 0) {
      EXPECT_TRUE(out.empty()) << c.code;
      continue;
    }
    // An ASSERT, because out[0] below must not be read from an empty list.
    ASSERT_EQ(1u, out.size()) << c.code;
    EXPECT_EQ(c.message, out[0].message) << c.code;
    EXPECT_EQ(c.vk, out[0].wParam) << c.code;
    EXPECT_EQ(c.lParam, out[0].lParam) << c.code;
  }
}

TEST(EvdevTranslator, TouchBecomesPressMoveReleaseInLogicalPixels) {
  EvdevTranslator t;
  // A touch screen reporting 0..4095 on both axes over a 480 × 640 view.
  t.setTouchArea({480, 640, 0, {0, 4095}, {0, 4095}, {}});
  // The nine events hold five reports but give three messages: press, move and release. The report
  // without a change gives none. BTN_TOUCH is an EV_KEY event too, yet it gets through with `keys`
  // false, so releasing the keys does not stop touch.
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
  // The range end maps to the last pixel, not one past it: 2048 * 479 / 4095 = 239 and 1024 * 639
  // / 4095 = 159, rounded down, and then halved by the scale.
  EXPECT_EQ(makeLParam(119, 79), out[0].lParam);  // (239, 159) at scale 2
  EXPECT_EQ(WM_MOUSEMOVE, out[1].message);
  EXPECT_EQ(makeLParam(239, 79), out[1].lParam);
  EXPECT_EQ(WM_LBUTTONUP, out[2].message);
  // The release report carries no axis events, so the position comes from the move before it.
  EXPECT_EQ(makeLParam(239, 79), out[2].lParam);
}

TEST(EvdevTranslator, PositionsOutsideTheAxisRangeStayOnTheView) {
  EvdevTranslator t;
  t.setTouchArea({240, 320, 0, {100, 200}, {100, 200}, {}});
  // Unclamped, -50 on an axis of 100..200 would land left of the view and 900 far below it. They
  // are held at the first column, 0, and the last row, 319.
  auto out = feedAll(t, {{EV_ABS, ABS_X, -50}, {EV_ABS, ABS_Y, 900}, {EV_KEY, BTN_TOUCH, 1},
                         {EV_SYN, SYN_REPORT, 0}},
                     true, 1);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(makeLParam(0, 319), out[0].lParam);
}

// A 240 × 320 panel whose touch axes count its memory pixels, so that a raw
// position names the memory pixel the finger is on (with swap, the device's
// X axis runs along the panel's 320 rows).
TEST(EvdevTranslator, TouchIsTurnedWithThePanelAndCalibrated) {
  struct Case {
    uint8_t orientation;
    TouchAxes calibration;
    int32_t rawX, rawY;
    // The expected position in the turned view, so with orientation 1 or 4 viewX can reach 319 and
    // viewY 239.
    int32_t viewX, viewY;
  };
  const TouchAxes none;
  const TouchAxes swap{true, false, false};
  const TouchAxes invertX{false, true, false};
  const TouchAxes invertY{false, false, true};
  // The swap comes before the inversion, and both before the turn. Raw (300, 5) swaps to (5, 300),
  // inverts to memory (234, 300) and turns to view (319 - 300, 234) = (19, 234). Inverting the
  // device's X first would give memory (5, 19) instead.
  const TouchAxes swapInvertX{true, true, false};
  const Case cases[] = {
      {0, none, 239, 0, 239, 0},
      {2, none, 10, 20, 10, 20},        // a half turn is drawn like 0
      {1, none, 239, 0, 319, 239},      // view (x, y) = memory (y, 319 − x)
      {1, none, 0, 0, 319, 0},
      {1, none, 0, 319, 0, 0},
      {4, none, 239, 0, 0, 0},          // view (x, y) = memory (239 − y, x)
      {4, none, 0, 0, 0, 239},
      {4, none, 0, 319, 319, 239},
      {0, swap, 300, 5, 5, 300},
      {0, invertX, 0, 7, 239, 7},
      {1, invertY, 239, 0, 0, 239},     // memory (239, 319)
      {1, swapInvertX, 300, 5, 19, 234},  // memory (234, 300)
  };
  for (const Case& c : cases) {
    EvdevTranslator t;
    // Both ends are inclusive. setTouchArea() takes the ranges in the device's axis order, so they
    // trade places with swap; otherwise a raw X of 300 would lie outside 0..239.
    const EvdevTranslator::Axis along{0, 239}, down{0, 319};
    t.setTouchArea({240, 320, c.orientation, c.calibration.swap ? down : along,
                    c.calibration.swap ? along : down, c.calibration});
    // Uses the multi-touch position codes, where the tests above use ABS_X and ABS_Y; both must
    // lead to the same kind of press.
    const auto out = feedAll(t, {{EV_ABS, ABS_MT_POSITION_X, c.rawX}, {EV_ABS, ABS_MT_POSITION_Y, c.rawY},
                                 {EV_KEY, BTN_TOUCH, 1}, {EV_SYN, SYN_REPORT, 0}},
                             false, 1);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(makeLParam(static_cast<uint16_t>(c.viewX), static_cast<uint16_t>(c.viewY)), out[0].lParam)
        << "orientation " << int(c.orientation) << " raw (" << c.rawX << ", " << c.rawY << ")";
  }
}

// Corrections may come in any order, but an empty list, an empty entry after a trailing comma, a
// repeated word and an unknown word are each refused.
TEST(EvdevTranslator, TouchAxesOptionTakesAListOfCorrections) {
  struct Case {
    const char* arg;
    bool ok;
    TouchAxes axes;
  };
  const Case cases[] = {
      {"--touch-axes=swap", true, {true, false, false}},
      {"--touch-axes=invert-y,swap", true, {true, false, true}},
      {"--touch-axes=invert-x,invert-y", true, {false, true, true}},
      {"--touch-axes=", false, {}},
      {"--touch-axes=swap,", false, {}},
      {"--touch-axes=swap,swap", false, {}},
      {"--touch-axes=rotate", false, {}},
  };
  for (const Case& c : cases) {
    const char* argv[] = {"lumo", c.arg};
    // Fresh options for each case, so that a flag set by an earlier argument cannot satisfy a
    // later one.
    LaunchOptions o;
    std::string error;
    ASSERT_EQ(c.ok, parseLaunchOptions(2, argv, &o, &error)) << c.arg;
    if (!c.ok) {
      // The message must name the option, so that the user can tell which argument was refused.
      EXPECT_NE(std::string::npos, error.find("--touch-axes")) << c.arg;
      continue;
    }
    EXPECT_EQ(c.axes.swap, o.touchAxes.swap) << c.arg;
    EXPECT_EQ(c.axes.invertX, o.touchAxes.invertX) << c.arg;
    EXPECT_EQ(c.axes.invertY, o.touchAxes.invertY) << c.arg;
  }
}

}  // namespace
}  // namespace lumo::test
