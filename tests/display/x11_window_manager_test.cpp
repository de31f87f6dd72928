// Whether a window manager runs on an X server, asked of a real Xvfb: none
// at first, then a stand-in that marks itself as window managers do.
#include "platform/sdl/x11_window_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/x_server.h"
// Last: Xlib's macros (None, Bool, Status) would clash with the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace lumo::test {
namespace {

TEST(X11WindowManager, FoundByItsSelectionOrItsCheckWindow) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  std::string name;
  {
    XServer server("320x240x16");
    ASSERT_TRUE(server.up()) << "Xvfb did not start";
    name = server.name();
    ::Display* d = XOpenDisplay(name.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(platform::x11WindowManagerRuns(name.c_str()));
    const ::Window root = DefaultRootWindow(d);
    const ::Window mark = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    // An EWMH window manager names its check window on the root window.
    const ::Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&mark), 1);
    XSync(d, False);
    EXPECT_TRUE(platform::x11WindowManagerRuns(name.c_str()));
    XDeleteProperty(d, root, check);
    XSync(d, False);
    EXPECT_FALSE(platform::x11WindowManagerRuns(name.c_str()));
    // An ICCCM one owns the selection WM_S0.
    XSetSelectionOwner(d, XInternAtom(d, "WM_S0", False), mark, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(platform::x11WindowManagerRuns(name.c_str()));
    XCloseDisplay(d);
    EXPECT_FALSE(platform::x11WindowManagerRuns(name.c_str()));
  }
  // No server at all.
  EXPECT_FALSE(platform::x11WindowManagerRuns(name.c_str()));
}

}  // namespace
}  // namespace lumo::test
