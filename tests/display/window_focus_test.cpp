// The window display's background: which window events stop the drawing
// (WM_KILLFOCUS) and which bring it back (WM_SETFOCUS).
#include "platform/sdl/window_focus.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumo::platform {
namespace {

using E = WindowEvent;

// One window event and the window's state when it arrives. The flag decides what a lost focus
// means: FocusLost with covers set posts a kill, and without it posts nothing.
struct Step {
  E event;
  bool covers;  // maximised or full screen at the time
};

struct FocusCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<UINT> messages;  // those posted, in order
};

TEST(WindowFocus, BackgroundAndBackGiveOneMessageEach) {
  const UINT kill = WM_KILLFOCUS, set = WM_SETFOCUS;
  const FocusCase cases[] = {
      {"a desktop window losing the focus stays in sight", {{E::FocusLost, false}, {E::FocusGained, false}}, {}},
      {"minimised and restored", {{E::Minimized, false}, {E::Restored, false}}, {kill, set}},
      {"minimised: the focus goes and comes with it",
       {{E::FocusLost, false}, {E::Minimized, false}, {E::Hidden, false}, {E::Shown, false}, {E::Restored, false},
        {E::FocusGained, false}},
       {kill, set}},
      {"a maximised window loses the focus (a phone's shell)", {{E::FocusLost, true}, {E::FocusGained, true}}, {kill, set}},
      {"the program's own minimise of a full-screen window",
       {{E::FocusLost, true}, {E::Minimized, true}, {E::Restored, true}, {E::FocusGained, true}},
       {kill, set}},
      {"hidden and shown", {{E::Hidden, false}, {E::Shown, false}}, {kill, set}},
      {"the first show and the first focus are no return", {{E::Shown, false}, {E::FocusGained, false}}, {}},
      {"un-maximising is no return", {{E::Restored, false}}, {}},
      {"twice away and back", {{E::Minimized, false}, {E::Restored, false}, {E::Minimized, false}, {E::FocusGained, false}},
       {kill, set, kill, set}},
  };
  for (const FocusCase& c : cases) {
    // A new WindowFocus for each case, so a case starts in the foreground and carries nothing over
    // from the one before.
    WindowFocus focus;
    std::vector<UINT> got;
    for (const Step& s : c.steps) {
      // A result of 0 means there is nothing to post; both messages are nonzero, so neither can be
      // mistaken for it.
      if (const UINT m = focus.onEvent(s.event, s.covers)) got.push_back(m);
    }
    EXPECT_EQ(c.messages, got) << c.what;
    // Holds for every row, so a new case has to end with the window back in sight, even if its
    // messages are right.
    EXPECT_FALSE(focus.inBackground()) << c.what;
  }
}

}  // namespace
}  // namespace lumo::platform
