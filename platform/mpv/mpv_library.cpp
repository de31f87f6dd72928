/*
 * Fills a table of libmpv function pointers at run time and hands out one shared copy of it.
 * systemMpvLibrary() runs openMpvLibrary() through a function-local static, so later callers get
 * the stored answer instead of loading again. useCNumbers() stands apart from the table but has to
 * run before a thread creates mpv, since it changes a setting of the whole process.
 */
#include "platform/mpv/mpv_library.h"

#include <clocale>
#include <cstring>

#include "platform/linux/run_time_library.h"

namespace lumo::platform {

namespace {

// Gives each member pointer its own setter instance, so that one plain table can fill fields of
// different function types.
template <auto Member>
constexpr auto store = &storeSymbol<MpvLibrary, Member>;

// The compiler cannot check that a string names the function its member is typed for, so both
// halves of a pair must be changed together.
const RunTimeSymbol<MpvLibrary> kSymbols[] = {
    {"mpv_client_api_version", store<&MpvLibrary::client_api_version>},
    {"mpv_create", store<&MpvLibrary::create>},
    {"mpv_initialize", store<&MpvLibrary::initialize>},
    {"mpv_terminate_destroy", store<&MpvLibrary::terminate_destroy>},
    {"mpv_set_option_string", store<&MpvLibrary::set_option_string>},
    {"mpv_set_property", store<&MpvLibrary::set_property>},
    {"mpv_set_property_string", store<&MpvLibrary::set_property_string>},
    {"mpv_get_property", store<&MpvLibrary::get_property>},
    {"mpv_get_property_string", store<&MpvLibrary::get_property_string>},
    {"mpv_command", store<&MpvLibrary::command>},
    {"mpv_command_ret", store<&MpvLibrary::command_ret>},
    {"mpv_free", store<&MpvLibrary::free>},
    {"mpv_free_node_contents", store<&MpvLibrary::free_node_contents>},
    {"mpv_set_wakeup_callback", store<&MpvLibrary::set_wakeup_callback>},
    {"mpv_wait_event", store<&MpvLibrary::wait_event>},
    {"mpv_request_log_messages", store<&MpvLibrary::request_log_messages>},
    {"mpv_command_async", store<&MpvLibrary::command_async>},
    {"mpv_set_property_async", store<&MpvLibrary::set_property_async>},
    {"mpv_get_property_async", store<&MpvLibrary::get_property_async>},
    {"mpv_observe_property", store<&MpvLibrary::observe_property>},
    {"mpv_unobserve_property", store<&MpvLibrary::unobserve_property>},
};

}  // namespace

bool openMpvLibrary(const char* name, MpvLibrary* out, std::string* error) {
  // Filled locally, so *out keeps its old content on each failing path.
  MpvLibrary library{};
  if (!openRunTimeLibrary(name, kSymbols, &library, error)) return false;
  const unsigned long version = library.client_api_version();
  // The major version sits above the low 16 bits: 0x00020003 is 2.3, and only the 2 is compared.
  if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
    *error = std::string(name) + " offers client API " + std::to_string(version >> 16) + "." +
             std::to_string(version & 0xFFFF) + "; this program needs " +
             std::to_string(MPV_CLIENT_API_VERSION >> 16) + ".x";
    return false;
  }
  *out = library;
  return true;
}

void useCNumbers() {
  // With a null locale, setlocale only reports the current setting.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  if (!numeric || std::strcmp(numeric, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

const MpvLibrary* systemMpvLibrary(std::string* error) {
  // Opened once; a second thread asking meanwhile waits for the first.
  static const OnceOpened<MpvLibrary> loaded([](MpvLibrary* table, std::string* why) {
    return openMpvLibrary(kMpvLibraryName, table, why);
  });
  return loaded.get(error);
}

}  // namespace lumo::platform
