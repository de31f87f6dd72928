#include "platform/mpv/mpv_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/report.h"
#include "platform/text_codec.h"

namespace lumo::platform {

void MpvMessages::newFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_[0] = lines_[1] = 0;
  last_.clear();
}

void MpvMessages::add(std::string_view source, std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return;
  std::string line(source);
  line += ": ";
  line += text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t& lines = lines_[source.substr(0, 3) == "mpv" ? 0 : 1];
    if (line == last_ || lines > kLinesPerFile) return;
    ++lines;
    last_ = line;
    if (lines > kLinesPerFile) line = std::string(source) + ": further messages of this file are left out";
  }
  report(utf8ToUtf16(line));
}

MpvMessages& mpvMessages() {
  static MpvMessages messages;
  return messages;
}

namespace {

// The ALSA library's error handler type (alsa/error.h), declared here so
// that the program needs neither its header nor its library.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

__attribute__((format(printf, 5, 6))) void alsaError(const char*, int, const char*, int, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  mpvMessages().add("ALSA", text);
}

}  // namespace

void routeAlsaMessages() {
  // Only an ALSA library that is loaded already (libmpv's): never load one.
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) return;
  if (auto set = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(&alsaError);
  }
  // The library stays loaded (libmpv holds it); this reference is let go.
  ::dlclose(alsa);
}

void quietAudioLibraries() { ::setenv("PIPEWIRE_DEBUG", "0", 0); }

}  // namespace lumo::platform
