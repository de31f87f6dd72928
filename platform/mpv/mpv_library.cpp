#include "platform/mpv/mpv_library.h"

#include <dlfcn.h>

#include <clocale>
#include <cstring>
#include <type_traits>

namespace lumo::platform {

namespace {

// One function of the table: its name in the library, and how its address
// is stored in its member.
struct Symbol {
  const char* name;
  void (*store)(MpvLibrary& library, void* address);
};

template <auto Member>
void store(MpvLibrary& library, void* address) {
  using Pointer = std::remove_reference_t<decltype(library.*Member)>;
  library.*Member = reinterpret_cast<Pointer>(address);
}

const Symbol kSymbols[] = {
    {"mpv_client_api_version", &store<&MpvLibrary::client_api_version>},
    {"mpv_create", &store<&MpvLibrary::create>},
    {"mpv_initialize", &store<&MpvLibrary::initialize>},
    {"mpv_terminate_destroy", &store<&MpvLibrary::terminate_destroy>},
    {"mpv_set_option_string", &store<&MpvLibrary::set_option_string>},
    {"mpv_set_property", &store<&MpvLibrary::set_property>},
    {"mpv_set_property_string", &store<&MpvLibrary::set_property_string>},
    {"mpv_get_property", &store<&MpvLibrary::get_property>},
    {"mpv_get_property_string", &store<&MpvLibrary::get_property_string>},
    {"mpv_command", &store<&MpvLibrary::command>},
    {"mpv_command_ret", &store<&MpvLibrary::command_ret>},
    {"mpv_free", &store<&MpvLibrary::free>},
    {"mpv_free_node_contents", &store<&MpvLibrary::free_node_contents>},
    {"mpv_set_wakeup_callback", &store<&MpvLibrary::set_wakeup_callback>},
    {"mpv_wait_event", &store<&MpvLibrary::wait_event>},
};
static_assert(sizeof(kSymbols) / sizeof(kSymbols[0]) * sizeof(void*) == sizeof(MpvLibrary),
              "every function of MpvLibrary is looked up");

std::string loaderWords() {
  const char* why = dlerror();
  return why ? why : "no reason given";
}

struct SystemLibrary {
  MpvLibrary library{};
  bool usable = false;
  std::string error;
};

}  // namespace

bool openMpvLibrary(const char* name, MpvLibrary* out, std::string* error) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = std::string(name) + " cannot be loaded: " + loaderWords();
    return false;
  }
  MpvLibrary library{};
  for (const Symbol& s : kSymbols) {
    dlerror();
    void* address = dlsym(handle, s.name);
    if (!address) {
      *error = std::string(name) + " has no function " + s.name + ": " + loaderWords();
      return false;
    }
    s.store(library, address);
  }
  const unsigned long version = library.client_api_version();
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
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  if (!numeric || std::strcmp(numeric, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

const MpvLibrary* systemMpvLibrary(std::string* error) {
  // Opened once; a second thread asking meanwhile waits for the first.
  static const SystemLibrary loaded = [] {
    SystemLibrary s;
    s.usable = openMpvLibrary(kMpvLibraryName, &s.library, &s.error);
    return s;
  }();
  if (!loaded.usable) {
    if (error) *error = loaded.error;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace lumo::platform
