#include "core/log.h"

#include <cstdarg>

#include "core/wide_format.h"
#include "platform/folders.h"
#include "platform/system_info.h"

namespace lumo {

DiagnosticLog diagnosticLog;
std::atomic<bool> debugLog{false};

namespace {

// Cuts text to at most `units`, never between the halves of a surrogate pair.
void cutTo(std::u16string& text, size_t units) {
  if (text.size() <= units) return;
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  text.resize(units);
}

}  // namespace

bool DiagnosticLog::openLog(std::u16string_view name, platform::LONG* error) {
  std::u16string path;
  // A short name, a drive-style name or (on this system) an absolute path
  // is a path of its own.
  if (name.size() < 4 || name[1] == u':' || name[0] == u'\\') {
    path = std::u16string(name);
  } else {
    const std::u16string& folder = platform::folders().write;
    platform::ensureFolder(folder);
    path = folder + u"\\" + std::u16string(name);
  }
  path_ = path;
  file_ = platform::fileSystem().open(path, platform::GENERIC_WRITE, platform::FILE_SHARE_NONE,
                                      platform::Disposition::CreateAlways, error);
  return file_ != nullptr;
}

std::u16string DiagnosticLog::formatLine(int hour, int minute, int second,
                                         unsigned long long freeBytes,
                                         std::u16string_view message) {
  std::u16string msg(message);
  cutTo(msg, kLogMessageUnits - 1);
  std::u16string line = formatWide(u"%02d:%02d:%02d \t%llu \t", hour, minute, second, freeBytes);
  const size_t room = kLogLineUnits - 1 - 2;  // the closing "\r\n" always fits
  if (line.size() + msg.size() > room) cutTo(msg, room > line.size() ? room - line.size() : 0);
  line += msg;
  line += u"\r\n";
  return line;
}

void DiagnosticLog::writeLine(std::u16string_view text) {
  platform::File* f = file_.get();
  if (!f) return;
  platform::SystemInfo& sys = platform::systemInfo();
  const platform::LocalTime t = sys.localTime();
  const std::u16string line =
      formatLine(t.hour, t.minute, t.second, sys.freePhysicalMemory(), text);
  // UTF-16LE, one write call for the whole line.
  char buf[kLogLineUnits * 2];
  size_t n = 0;
  for (char16_t c : line) {
    buf[n++] = static_cast<char>(c & 0xFF);
    buf[n++] = static_cast<char>(c >> 8);
  }
  f->write(buf, static_cast<uint32_t>(n));  // write errors are ignored
}

void DiagnosticLog::closeLog() {
  if (!file_) return;
  writeLine(u"quit");
  file_->flush();
  file_.reset();
}

void logLine(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string msg = formatWideV(format, args);
  va_end(args);
  diagnosticLog.writeLine(msg);
}

}  // namespace lumo
