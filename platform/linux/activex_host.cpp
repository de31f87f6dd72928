/*
 * Provides a window class whose windows each own one COM object. The window text names the class
 * to create on WM_CREATE, the pointer lives in the window's user data, and WM_DESTROY releases it.
 * atlAxWinInit() must run first, as it registers both the class and the message that asks a window
 * for its object.
 */
#include "platform/activex_host.h"

#include <atomic>

#include "platform/com.h"
#include "platform/last_error.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

std::atomic<UINT> gGetControlMessage{0};

IUnknown* hostedControl(HWND hwnd) {
  return reinterpret_cast<IUnknown*>(windows().userData(hwnd));
}

LRESULT axHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    CLSID clsid;
    if (!guidFromString(windows().windowText(hwnd), &clsid)) {
      setLastError(static_cast<DWORD>(REGDB_E_CLASSNOTREG));
      return -1;
    }
    void* unknown = nullptr;
    const HRESULT hr = coCreateInstance(clsid, nullptr, IID_IUnknown, &unknown);
    if (FAILED(hr) || !unknown) {
      setLastError(static_cast<DWORD>(FAILED(hr) ? hr : E_NOINTERFACE));
      return -1;
    }
    windows().setUserData(hwnd, reinterpret_cast<intptr_t>(unknown));
    return 0;
  }
  if (msg == WM_DESTROY) {
    if (IUnknown* control = hostedControl(hwnd)) {
      // Cleared before Release() so that a message arriving during it finds no control.
      windows().setUserData(hwnd, 0);
      control->Release();
    }
    return 0;
  }
  // The number is 0 until atlAxWinInit() has run, and message 0 must not match it then.
  if (msg != 0 && msg == gGetControlMessage.load()) {
    IUnknown* control = hostedControl(hwnd);
    if (!control) return 0;
    // The caller receives its own reference and must release it.
    control->AddRef();
    return reinterpret_cast<LRESULT>(control);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

bool atlAxWinInit() {
  WindowSystem& ws = windows();
  gGetControlMessage = ws.registerWindowMessage(kAxGetControlMessageName);
  if (ws.classRegistered(kAxHostClass)) return true;
  return ws.registerClass(WNDCLASS{kAxHostClass, axHostProc, 0});
}

UINT atlGetControlMessage() { return gGetControlMessage.load(); }

}  // namespace lumo::platform
