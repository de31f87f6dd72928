/*
 * Writes or removes a COM class registration under HKEY_CLASSES_ROOT as a set of keys with default
 * values. Both entry points go step by step through the registry, stop at the first real failure
 * and return its code, and flush only after the other steps have succeeded.
 */
#include "app/registration.h"

#include <string>

#include "platform/folders.h"
#include "platform/registry.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// Creates the key and writes its unnamed value. The key is closed before the write's result is
// returned, so a failed write leaks no handle.
LONG setDefault(const std::u16string& keyPath, std::u16string_view text) {
  HKEY key;
  LONG r = registry().createKey(HKEY_CLASSES_ROOT, keyPath, &key);
  if (r != ERROR_SUCCESS) return r;
  const auto data = regString(text);
  r = registry().setValue(key, u"", REG_SZ, data.data(), static_cast<DWORD>(data.size()));
  registry().closeKey(key);
  return r;
}

LONG flushClasses() {
  HKEY key;
  LONG r = registry().openKey(HKEY_CLASSES_ROOT, u"", &key);
  if (r != ERROR_SUCCESS) return r;
  r = registry().flushKey(key);
  registry().closeKey(key);
  return r;
}

}  // namespace

// Nothing is rolled back: if the third write fails, the two ProgID values stay and no flush
// follows.
int registerServer() {
  const std::u16string clsidKey = std::u16string(u"CLSID\\") + kDummyCoreClsid;
  LONG r = setDefault(std::u16string(kDummyCoreProgId), u"dummy.WMPCore");
  if (r == ERROR_SUCCESS) r = setDefault(std::u16string(kDummyCoreProgId) + u"\\CLSID", kDummyCoreClsid);
  if (r == ERROR_SUCCESS) r = setDefault(clsidKey, u"CDummyWMPCore");
  if (r == ERROR_SUCCESS) r = setDefault(clsidKey + u"\\ProgID", kDummyCoreProgId);
  if (r == ERROR_SUCCESS) r = setDefault(clsidKey + u"\\LocalServer32", folders().executable);
  if (r == ERROR_SUCCESS) r = flushClasses();
  return r;
}

int unregisterServer() {
  // Missing keys are fine: removing what is not there succeeds.
  LONG r = registry().deleteKey(HKEY_CLASSES_ROOT, kDummyCoreProgId);
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  r = registry().deleteKey(HKEY_CLASSES_ROOT, std::u16string(u"CLSID\\") + kDummyCoreClsid);
  // With both keys already gone, the two lookups are forgiven and the result is that of the flush.
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  return flushClasses();
}

}  // namespace lumo
