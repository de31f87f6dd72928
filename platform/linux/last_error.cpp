/*
 * Keeps one last error code per thread and turns error codes into UTF-16 text. The two halves are
 * independent: systemErrorText works on the code it is handed and does not read the stored one.
 */
#include "platform/last_error.h"

#include <cstdio>

#include "platform/com.h"

namespace lumo::platform {

namespace {

// Thread-local, so a code set on one thread is not seen on another; each thread starts at 0.
thread_local DWORD tLastError = 0;

struct ErrorText {
  DWORD code;
  const char16_t* text;
};

constexpr ErrorText kTexts[] = {
    {0, u"The operation completed successfully."},
    {static_cast<DWORD>(ERROR_FILE_NOT_FOUND), u"The system cannot find the file specified."},
    {static_cast<DWORD>(ERROR_PATH_NOT_FOUND), u"The system cannot find the path specified."},
    {static_cast<DWORD>(ERROR_ACCESS_DENIED), u"Access is denied."},
    {static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY),
     u"Not enough storage is available to process this command."},
    {static_cast<DWORD>(ERROR_INVALID_PARAMETER), u"The parameter is incorrect."},
    {static_cast<DWORD>(E_FAIL), u"Unspecified error"},
    {static_cast<DWORD>(E_NOINTERFACE), u"No such interface supported"},
    {static_cast<DWORD>(E_OUTOFMEMORY), u"Not enough storage is available to complete this operation."},
    {static_cast<DWORD>(REGDB_E_CLASSNOTREG), u"Class not registered"},
    {static_cast<DWORD>(CONNECT_E_NOCONNECTION), u"No connection for this connection ID."},
};

}  // namespace

void setLastError(DWORD code) { tLastError = code; }
DWORD getLastError() { return tLastError; }

std::u16string systemErrorText(DWORD code) {
  for (const auto& t : kTexts) {
    if (t.code == code) return t.text;
  }
  // Codes outside the table: with the top bit set they print in hex, so 0x80004001 gives "Error
  // 0x80004001"; smaller ones print in decimal, so 1234 gives "Error 1234".
  char buf[32];
  std::snprintf(buf, sizeof buf, code >= 0x80000000u ? "Error 0x%08X" : "Error %u", code);
  std::u16string out;
  // Widening char by char is enough because buf holds only ASCII.
  for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

}  // namespace lumo::platform
