// libmpv, loaded at run time rather than by the dynamic loader at process
// start: resolving its several hundred dependent libraries takes about a
// tenth of a second, which start-up spends on the display, the skin and the
// library scan instead. startMpvLoad() begins the load on a thread of its
// own; every use of libmpv goes through mpvLibrary(), which waits for it.
#pragma once

#include <mpv/client.h>

#include <string>

namespace lumo::platform {

// The libmpv functions the player uses.
struct MpvLibrary {
  decltype(&::mpv_create) create;
  decltype(&::mpv_initialize) initialize;
  decltype(&::mpv_terminate_destroy) terminate_destroy;
  decltype(&::mpv_set_option_string) set_option_string;
  decltype(&::mpv_set_property) set_property;
  decltype(&::mpv_set_property_string) set_property_string;
  decltype(&::mpv_get_property) get_property;
  decltype(&::mpv_get_property_string) get_property_string;
  decltype(&::mpv_command) command;
  decltype(&::mpv_command_ret) command_ret;
  decltype(&::mpv_free) free;
  decltype(&::mpv_free_node_contents) free_node_contents;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
  decltype(&::mpv_wait_event) wait_event;
};

// Starts loading libmpv on a background thread; later calls do nothing.
// The thread only opens the library and looks up its functions, and is
// joined when the program exits.
void startMpvLoad();

// The loaded library, waiting for the load (starting it if nobody has);
// null when libmpv or one of its functions cannot be found, with the reason
// (the library's name and the loader's words) in `error` if given.
const MpvLibrary* mpvLibrary(std::string* error = nullptr);

}  // namespace lumo::platform
