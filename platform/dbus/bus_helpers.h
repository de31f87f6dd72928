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

// Walks one dictionary a{KV} at the message's read position, K being
// `keyType` ('s' or 'o') and V the signature `valueType`: for each entry
// onEntry(key, m) runs with m at the value, which it reads whole (or
// skips); it returns 0 or a negative errno. Returns a negative errno on a
// malformed message.
template <typename OnEntry>
int readDictEntries(sd_bus_message* m, char keyType, const char* valueType, OnEntry onEntry) {
  const std::string entry = std::string(1, keyType) + valueType;
  int r = sd_bus_message_enter_container(m, 'a', ("{" + entry + "}").c_str());
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', entry.c_str())) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read_basic(m, keyType, &key)) < 0) return r;
    if ((r = onEntry(std::string(key ? key : ""), m)) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

// Walks one a{sv}. For each entry onProperty(name, contents, m) runs with
// m inside the variant, whose type signature is `contents`; it reads the
// value and returns true, or returns false to have the value skipped.
template <typename OnProperty>
int readPropertyDict(sd_bus_message* m, OnProperty onProperty) {
  return readDictEntries(m, 's', "v", [&](const std::string& key, sd_bus_message* v) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(v, &type, &contents);
    if (r < 0) return r;
    if (type != 'v' || !contents) return -EBADMSG;
    const std::string signature = contents;
    if ((r = sd_bus_message_enter_container(v, 'v', signature.c_str())) < 0) return r;
    if (!onProperty(key, signature, v) && (r = sd_bus_message_skip(v, signature.c_str())) < 0) return r;
    return sd_bus_message_exit_container(v);
  });
}

// Walks one object's interfaces, a{sa{sv}}: for each, onInterface(name, m)
// runs with m at its a{sv}; it reads that dictionary and returns true, or
// returns false to have it skipped.
template <typename OnInterface>
int readInterfaceDicts(sd_bus_message* m, OnInterface onInterface) {
  return readDictEntries(m, 's', "a{sv}", [&](const std::string& name, sd_bus_message* dict) {
    return onInterface(name, dict) ? 0 : sd_bus_message_skip(dict, "a{sv}");
  });
}

// Walks an ObjectManager's GetManagedObjects reply, a{oa{sa{sv}}}: for
// each object onObject(path, m) runs with m at its a{sa{sv}}, which it
// reads whole (readInterfaceDicts).
template <typename OnObject>
int readManagedObjectList(sd_bus_message* m, OnObject onObject) {
  return readDictEntries(m, 'o', "a{sa{sv}}", [&](const std::string& path, sd_bus_message* interfaces) {
    onObject(path, interfaces);
    return 0;
  });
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
