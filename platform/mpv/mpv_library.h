// libmpv, opened at run time rather than by the dynamic loader at process
// start: binding its couple of hundred dependent libraries takes about a
// tenth of a second, which start-up spends on the display, the skin and the
// library scan instead (the player starts on a thread of its own,
// mpv_start.h). Only mpv's header is used at build time.
#pragma once

#include <mpv/client.h>

#include <string>

namespace lumo::platform {

// The libmpv functions the player uses.
struct MpvLibrary {
  decltype(&::mpv_client_api_version) client_api_version;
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
  decltype(&::mpv_request_log_messages) request_log_messages;
  decltype(&::mpv_command_async) command_async;
  decltype(&::mpv_set_property_async) set_property_async;
  decltype(&::mpv_get_property_async) get_property_async;
  decltype(&::mpv_observe_property) observe_property;
  decltype(&::mpv_unobserve_property) unobserve_property;
};

// The name the system's libmpv is opened by.
inline constexpr char kMpvLibraryName[] = "libmpv.so.2";

// Opens the library `name` (RTLD_NOW | RTLD_LOCAL) and looks up every
// function of MpvLibrary into *out. False, with the reason in *error (the
// library's name, what is missing, and the loader's own words), when the
// library cannot be opened, lacks a function, or speaks another major
// version of the client API than the one this program is built for. The
// library stays loaded for the life of the process: mpv's own threads may
// still run in it while the program ends. Any thread.
[[nodiscard]] bool openMpvLibrary(const char* name, MpvLibrary* out, std::string* error);

// mpv refuses to start unless numbers are formatted the C way: sets the
// process's LC_NUMERIC to "C" unless it is so already. Call before a thread
// that creates mpv runs.
void useCNumbers();

// The system's libmpv (kMpvLibraryName), opened by the first call; later
// calls, from any thread, wait for that one and give the same answer. Null,
// with the reason in *error if given, when it cannot be used.
const MpvLibrary* systemMpvLibrary(std::string* error = nullptr);

}  // namespace lumo::platform
