/*
 * Wraps dlopen and dlsym so that a failure returns null and a readable reason.
 */
#include "platform/linux/run_time_library.h"

#include <dlfcn.h>

namespace lumo::platform::detail {

namespace {

std::string loaderWords() {
  // dlerror clears its message when read, so it is called once and kept.
  const char* why = dlerror();
  return why ? why : "no reason given";
}

}  // namespace

void* openRunTimeLibrary(const char* name, std::string* error) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) *error = std::string(name) + " cannot be loaded: " + loaderWords();
  return handle;
}

void* findRunTimeSymbol(void* handle, const char* library, const char* symbol, std::string* error) {
  // Drops an older message, so a failure reports this lookup's own.
  dlerror();
  void* address = dlsym(handle, symbol);
  if (!address) *error = std::string(library) + " has no function " + symbol + ": " + loaderWords();
  return address;
}

}  // namespace lumo::platform::detail
