/*
 * Provides a small in-process form of COM: GUID text conversion, string allocation, initialisation
 * counts and object creation through registered factories. coRegisterClass and coRevokeClass edit
 * a table guarded by its mutex, and coCreateInstance looks a class up there and calls its factory.
 * The table and the module lock count are shared by the whole process, while the initialisation
 * count belongs to each thread.
 */
#include "platform/com.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace lumo::platform {

namespace {

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on any other character.
bool readHex(std::u16string_view text, size_t pos, int digits, uint64_t* out) {
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = hexValue(text[pos + i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

struct ClassTable {
  std::mutex mutex;
  std::vector<std::pair<CLSID, ClassFactory>> classes;
};

ClassTable& classTable() {
  static ClassTable table;
  return table;
}

std::atomic<int> gModuleLocks{0};
thread_local int tInitCount = 0;

}  // namespace

// *out is written only after every field has parsed, so a failed call leaves the caller's GUID as
// it was.
bool guidFromString(std::u16string_view text, GUID* out) {
  // {8-4-4-4-12}: 38 characters with the braces.
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
      text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
    return false;
  }
  GUID g;
  uint64_t v;
  if (!readHex(text, 1, 8, &v)) return false;
  g.data1 = static_cast<uint32_t>(v);
  if (!readHex(text, 10, 4, &v)) return false;
  g.data2 = static_cast<uint16_t>(v);
  if (!readHex(text, 15, 4, &v)) return false;
  g.data3 = static_cast<uint16_t>(v);
  // Where each byte's two digits start: two bytes lie between the dashes at 19 and 24, the other
  // six after the dash at 24.
  const size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!readHex(text, bytePos[i], 2, &v)) return false;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  *out = g;
  return true;
}

std::u16string guidToString(const GUID& g) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string s = u"{";
  // Writes n digits, highest first and with leading zeros: put(0x1A, 4) gives 001A.
  auto put = [&s](uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) s.push_back(digits[(v >> (i * 4)) & 15]);
  };
  put(g.data1, 8);
  s.push_back(u'-');
  put(g.data2, 4);
  s.push_back(u'-');
  put(g.data3, 4);
  s.push_back(u'-');
  for (int i = 0; i < 8; ++i) {
    if (i == 2) s.push_back(u'-');
    put(g.data4[i], 2);
  }
  s.push_back(u'}');
  return s;
}

BSTR sysAllocString(std::u16string_view text) {
  auto* s = new char16_t[text.size() + 1];
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(s, text.data(), text.size() * sizeof(char16_t));
  s[text.size()] = 0;
  return s;
}

void sysFreeString(BSTR s) { delete[] s; }

// A repeated call returns S_FALSE but still raises the count, so it needs its own coUninitialize.
HRESULT coInitializeEx(void*, DWORD) { return tInitCount++ == 0 ? S_OK : S_FALSE; }

void coUninitialize() {
  if (tInitCount > 0) --tInitCount;
}

int coInitializeCount() { return tInitCount; }

void coRegisterClass(const CLSID& clsid, ClassFactory factory) {
  ClassTable& t = classTable();
  std::lock_guard lock(t.mutex);
  // Registering a class again replaces its factory, so the table holds one entry per CLSID.
  for (auto& entry : t.classes) {
    if (entry.first == clsid) {
      entry.second = std::move(factory);
      return;
    }
  }
  t.classes.emplace_back(clsid, std::move(factory));
}

void coRevokeClass(const CLSID& clsid) {
  ClassTable& t = classTable();
  std::lock_guard lock(t.mutex);
  std::erase_if(t.classes, [&](const auto& e) { return e.first == clsid; });
}

HRESULT coCreateInstance(const CLSID& clsid, IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The copy stays valid after the lock is released, even if another thread revokes the class
  // before the factory runs.
  ClassFactory factory;
  {
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    for (const auto& entry : t.classes) {
      if (entry.first == clsid) factory = entry.second;
    }
  }
  if (!factory) return REGDB_E_CLASSNOTREG;
  return factory(iid, out);  // outside the lock: a factory may create others
}

void lockModule() { ++gModuleLocks; }
void unlockModule() { --gModuleLocks; }
int moduleLockCount() { return gModuleLocks.load(); }

}  // namespace lumo::platform
