/*
 * Answers questions about the clock, memory, device model and system version from libc and the
 * kernel's /proc and /sys files. The platform version is separate from the kernel's: a settable
 * pair kept in this file.
 */
#include "platform/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/reg_file_store.h"
#include "platform/text_codec.h"

namespace lumo::platform {

LocalTime LinuxSystemInfo::localTime() {
  const time_t now = ::time(nullptr);
  tm t{};
  ::localtime_r(&now, &t);
  LocalTime out;
  // tm counts years from 1900 and months from 0, so 126 and 0 mean January 2026.
  out.year = t.tm_year + 1900;
  out.month = t.tm_mon + 1;
  out.day = t.tm_mday;
  out.hour = t.tm_hour;
  out.minute = t.tm_min;
  out.second = t.tm_sec;
  out.dayOfWeek = t.tm_wday;
  return out;
}

uint64_t LinuxSystemInfo::freePhysicalMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long kb;
      // MemAvailable includes cache the kernel can reclaim. Without that line, sysinfo's freeram
      // is used, which leaves such cache out.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        std::fclose(f);
        return kb * 1024ull;
      }
    }
    std::fclose(f);
  }
  struct sysinfo si{};
  if (::sysinfo(&si) == 0) return static_cast<uint64_t>(si.freeram) * si.mem_unit;
  return 0;
}

std::u16string LinuxSystemInfo::oemInfo() {
  for (const char* p : {"/proc/device-tree/model", "/sys/class/dmi/id/product_name"}) {
    std::string text;
    if (!readWholeFile(p, &text)) continue;
    // Device-tree strings end in a zero byte and sysfs text in a newline; neither belongs in the
    // name.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0' || text.back() == ' ')) {
      text.pop_back();
    }
    if (!text.empty()) return utf8ToUtf16(text);
  }
  return u"";
}

void LinuxSystemInfo::osVersion(int* major, int* minor) {
  utsname u{};
  *major = 0;
  *minor = 0;
  // A release of "6.1.0" gives 6 and 1; whatever cannot be read stays 0.
  if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d", major, minor);
}

namespace {
int gPlatformMajor = 5;
int gPlatformMinor = 2;
}  // namespace

void platformVersion(int* major, int* minor) {
  *major = gPlatformMajor;
  *minor = gPlatformMinor;
}

void setPlatformVersion(int major, int minor) {
  gPlatformMajor = major;
  gPlatformMinor = minor;
}

template <>
SystemInfo& fallbackService<SystemInfo>() {
  static SystemInfo* const fallback = new LinuxSystemInfo;
  return *fallback;
}

}  // namespace lumo::platform
