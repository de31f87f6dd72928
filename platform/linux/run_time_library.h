// A shared library opened at run time (dlopen) with a table of the
// functions the program calls in it, rather than bound by the dynamic
// loader at process start: libmpv and SDL2 pull in hundreds of libraries
// between them, which a start that does not need them (the headless or
// framebuffer display; the player while the screen comes up) should not
// wait for.
//
// A table is a struct of function pointers; kSymbols-style lists of
// RunTimeSymbol<Table> name each member's symbol. Any thread; the library
// stays loaded for the life of the process.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

namespace lumo::platform {

template <typename Table>
struct RunTimeSymbol {
  const char* name;
  void (*store)(Table& table, void* address);
};

// The store function of a RunTimeSymbol for the member `Member`.
template <typename Table, auto Member>
void storeSymbol(Table& table, void* address) {
  using Pointer = std::remove_reference_t<decltype(table.*Member)>;
  table.*Member = reinterpret_cast<Pointer>(address);
}

namespace detail {
// dlopen(name, RTLD_NOW | RTLD_LOCAL); null with *error = "<name> cannot
// be loaded: <the loader's words>".
void* openRunTimeLibrary(const char* name, std::string* error);
// dlsym; null with *error = "<library> has no function <symbol>: <words>".
void* findRunTimeSymbol(void* handle, const char* library, const char* symbol, std::string* error);
}  // namespace detail

// Opens `name` and fills *out with every symbol of `symbols`; false, with
// the reason in *error, when the library cannot be opened or lacks one.
// *out is written only on success.
template <typename Table, size_t N>
[[nodiscard]] bool openRunTimeLibrary(const char* name, const RunTimeSymbol<Table> (&symbols)[N], Table* out,
                                      std::string* error) {
  static_assert(N * sizeof(void*) == sizeof(Table), "every function of the table is looked up");
  void* handle = detail::openRunTimeLibrary(name, error);
  if (!handle) return false;
  Table table{};
  for (const RunTimeSymbol<Table>& s : symbols) {
    void* address = detail::findRunTimeSymbol(handle, name, s.name, error);
    if (!address) return false;
    s.store(table, address);
  }
  *out = table;
  return true;
}

// A library opened once (by the first call of the function that keeps it
// as a static), with what that gave: the table, or why there is none.
template <typename Table>
class OnceOpened {
 public:
  // `open` fills the table and returns true, or fills the reason.
  template <typename Open>
  explicit OnceOpened(Open open) : usable_(open(&table_, &error_)) {}
  // The table, or null with the reason in *error if given.
  const Table* get(std::string* error) const {
    if (usable_) return &table_;
    if (error) *error = error_;
    return nullptr;
  }

 private:
  Table table_{};
  std::string error_;
  bool usable_;
};

}  // namespace lumo::platform
