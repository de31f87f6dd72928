// The control host window: a window of class "AtlAxWin80" whose text is a
// class identifier in braces creates that class (coCreateInstance) while it
// is created, and holds it until it is destroyed.
//
//   atlAxWinInit()       registers the class and the message
//                        "WM_ATLGETCONTROL"; true when both are there
//                        (also on later calls).
//   creation             fails (null window) when the text is not a class
//                        identifier or the class cannot be created; the
//                        creation error is then this thread's last error
//                        (platform/last_error.h).
//   WM_ATLGETCONTROL     answers a counted IUnknown of the control (the
//                        caller releases it), or 0 when there is none.
//   WM_DESTROY           releases the host's reference to the control.
//
// UI thread only, like every window.
#pragma once

#include "platform/win_types.h"

namespace lumo::platform {

inline constexpr char16_t kAxHostClass[] = u"AtlAxWin80";
inline constexpr char16_t kAxGetControlMessageName[] = u"WM_ATLGETCONTROL";

[[nodiscard]] bool atlAxWinInit();
// The number of "WM_ATLGETCONTROL" (0 before atlAxWinInit()).
UINT atlGetControlMessage();

}  // namespace lumo::platform
