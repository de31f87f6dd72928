// sd-bus helpers for the back ends that follow system services
// (ModemManager, UPower, logind): opening the system bus with a short
// method-call time-out, and reading property dictionaries (a{sv}). Only
// back ends include this; it needs libsystemd.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace lumo::platform {

// How long a call to a system service may take before it counts as not
// answering (a hung service must not hold the program up).
inline constexpr uint64_t kSystemCallTimeoutUs = 2'000'000;

// sd_bus_open_system() with that time-out for every method call.
inline int openSystemBus(sd_bus** bus) {
  const int r = sd_bus_open_system(bus);
  if (r < 0) {
    *bus = nullptr;
    return r;
  }
  sd_bus_set_method_call_timeout(*bus, kSystemCallTimeoutUs);
  return r;
}

// Walks one a{sv} at the message's read position. For each entry
// onProperty(name, contents, m) runs with m inside the variant, whose type
// signature is `contents`; it reads the value and returns true, or returns
// false to have the value skipped. Returns a negative errno on a malformed
// message.
template <typename OnProperty>
int readPropertyDict(sd_bus_message* m, OnProperty onProperty) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* name = nullptr;
    if ((r = sd_bus_message_read(m, "s", &name)) < 0) return r;
    const std::string key = name ? name : "";
    char type = 0;
    const char* contents = nullptr;
    if ((r = sd_bus_message_peek_type(m, &type, &contents)) < 0) return r;
    if (type != 'v' || !contents) return -EBADMSG;
    const std::string signature = contents;
    if ((r = sd_bus_message_enter_container(m, 'v', signature.c_str())) < 0) return r;
    if (!onProperty(key, signature, m)) {
      if ((r = sd_bus_message_skip(m, signature.c_str())) < 0) return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;  // variant
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;  // entry
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// One basic value of the expected signature; false (value left unread)
// for another type.
template <typename T>
bool readVariantValue(sd_bus_message* m, const std::string& signature, const char* expected, T* out) {
  if (signature != expected) return false;
  return sd_bus_message_read_basic(m, expected[0], out) >= 0;
}

inline bool readVariantString(sd_bus_message* m, const std::string& signature, std::string* out) {
  const char* s = nullptr;
  if (signature != "s" || sd_bus_message_read_basic(m, 's', &s) < 0) return false;
  *out = s ? s : "";
  return true;
}

inline std::string busErrorText(int negativeErrno, const sd_bus_error* error = nullptr) {
  if (error && sd_bus_error_is_set(error) && error->message) return error->message;
  return std::strerror(-negativeErrno);
}

}  // namespace lumo::platform
