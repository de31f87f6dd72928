#include "platform/mpv/mpv_library.h"

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <thread>

namespace lumo::platform {

namespace {

struct LoadResult {
  MpvLibrary library{};
  bool loaded = false;
  std::string error;
};

// Debian's name first, then the development link other systems may offer.
constexpr const char* kLibraryNames[] = {"libmpv.so.2", "libmpv.so"};

LoadResult load() {
  LoadResult result;
  void* handle = nullptr;
  for (const char* name : kLibraryNames) {
    handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle) break;
    const char* why = dlerror();
    if (!result.error.empty()) result.error += "; ";
    result.error += std::string(name) + ": " + (why ? why : "not found");
  }
  if (!handle) {
    result.error = "libmpv cannot be loaded (" + result.error + ")";
    return result;
  }
  // The library stays loaded for the life of the process: mpv's own
  // threads may still run in it while the program ends.
  bool ok = true;
  auto find = [&](auto& slot, const char* symbol) {
    if (!ok) return;
    dlerror();
    void* address = dlsym(handle, symbol);
    if (!address) {
      const char* why = dlerror();
      result.error = std::string("libmpv has no ") + symbol + " (" + (why ? why : "not found") + ")";
      ok = false;
      return;
    }
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
  };
  MpvLibrary& l = result.library;
  find(l.create, "mpv_create");
  find(l.initialize, "mpv_initialize");
  find(l.terminate_destroy, "mpv_terminate_destroy");
  find(l.set_option_string, "mpv_set_option_string");
  find(l.set_property, "mpv_set_property");
  find(l.set_property_string, "mpv_set_property_string");
  find(l.get_property, "mpv_get_property");
  find(l.get_property_string, "mpv_get_property_string");
  find(l.command, "mpv_command");
  find(l.command_ret, "mpv_command_ret");
  find(l.free, "mpv_free");
  find(l.free_node_contents, "mpv_free_node_contents");
  find(l.set_wakeup_callback, "mpv_set_wakeup_callback");
  find(l.wait_event, "mpv_wait_event");
  if (ok) {
    result.loaded = true;
    result.error.clear();
  }
  return result;
}

// The loader thread and what it publishes. The thread touches only the
// promise, which this object owns and outlives it: the destructor (at
// program exit) joins the thread first.
class Loader {
 public:
  ~Loader() {
    if (thread_.joinable()) thread_.join();
  }

  void start() {
    std::call_once(started_, [this] {
      std::packaged_task<LoadResult()> task(&load);
      result_ = task.get_future().share();
      thread_ = std::thread(std::move(task));
    });
  }

  const LoadResult& wait() {
    start();
    return result_.get();
  }

 private:
  std::once_flag started_;
  std::shared_future<LoadResult> result_;
  std::thread thread_;
};

Loader& loader() {
  static Loader instance;
  return instance;
}

}  // namespace

void startMpvLoad() { loader().start(); }

const MpvLibrary* mpvLibrary(std::string* error) {
  const LoadResult& result = loader().wait();
  if (!result.loaded) {
    if (error) *error = result.error;
    return nullptr;
  }
  return &result.library;
}

}  // namespace lumo::platform
