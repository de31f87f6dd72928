/*
 * Passes messages to the installed sink, or to stderr when there is none.
 */
#include "platform/report.h"

#include <cstdio>
#include <mutex>

#include "platform/text_codec.h"

namespace lumo::platform {
namespace {
std::mutex gMutex;
ReportSink gSink;
}  // namespace

void setReportSink(ReportSink sink) {
  std::lock_guard lock(gMutex);
  gSink = std::move(sink);
}

void report(std::u16string_view message) {
  ReportSink sink;
  {
    std::lock_guard lock(gMutex);
    // Copied under the lock and called after it, so a sink may itself call report or
    // setReportSink.
    sink = gSink;
  }
  if (sink) {
    sink(message);
  } else {
    std::fprintf(stderr, "lumo: %s\n", utf16ToUtf8(message).c_str());
  }
}

}  // namespace lumo::platform
