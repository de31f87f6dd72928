// A small component-object vocabulary: interface identifiers, counted
// interfaces, automation arguments, in-process class creation and the
// module lock.
//
// It keeps the shapes and result codes the player control, its event sink
// and the substitute core object are written against, without any of the
// machinery of a real object system: there is no marshalling, no apartment
// and no type library. Objects are called on the thread that calls them.
//
// Reference counting: AddRef/Release return the new count; an object whose
// count reaches 0 in Release deletes itself (unless its class says it does
// not count). QueryInterface fills *out with an AddRef'ed interface or null.
//
// Thread safety: the class table, the module lock and the per-thread
// initialisation count may be used from any thread; objects themselves are
// single-threaded unless their class says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win_types.h"

namespace lumo::platform {

struct GUID {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, hex digits of
// either case) → GUID. Returns false for any other text.
bool guidFromString(std::u16string_view text, GUID* out);
// The same text form, upper-case hex.
std::u16string guidToString(const GUID& g);
// For constants: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" without braces,
// evaluated at compile time (a malformed literal does not compile).
namespace detail {
constexpr uint32_t hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  throw "not a hex digit";  // only reachable at compile time
}
constexpr uint32_t hexField(std::string_view t, size_t pos, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 4) | hexDigit(t[pos + i]);
  return v;
}
}  // namespace detail
consteval GUID makeGuid(std::string_view t) {
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') {
    throw "malformed GUID literal";
  }
  GUID g;
  g.data1 = detail::hexField(t, 0, 8);
  g.data2 = static_cast<uint16_t>(detail::hexField(t, 9, 4));
  g.data3 = static_cast<uint16_t>(detail::hexField(t, 14, 4));
  const size_t pos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(detail::hexField(t, pos[i], 2));
  return g;
}

using ULONG = uint32_t;
using DISPID = int32_t;
using LCID = uint32_t;
using VARIANT_BOOL = int16_t;
using VARTYPE = uint16_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Strings passed across interfaces: a null pointer is the null string.
// Allocated with sysAllocString, freed by the receiver with sysFreeString.
using BSTR = char16_t*;
BSTR sysAllocString(std::u16string_view text);
void sysFreeString(BSTR s);
// The text of a BSTR (empty for null).
inline std::u16string_view bstrView(const char16_t* s) {
  return s ? std::u16string_view(s) : std::u16string_view();
}

// Result codes beyond those of win_types.h.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801D);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

class IUnknown {
 public:
  [[nodiscard]] virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go away through Release
};

// The subset of automation values the program passes.
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;

class IDispatch;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    int32_t lVal;
    int16_t iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
  };
  VARIANT() : lVal(0) {}
};

// Arguments of Invoke: positional arguments in reverse order (the last
// argument first), then the named ones.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct EXCEPINFO;  // never filled: the program's objects raise no exceptions
class ITypeInfo;   // there is no type information

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, char16_t** names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;

 protected:
  ~IDispatch() = default;
};

class IConnectionPoint;

class IConnectionPointContainer : public IUnknown {
 public:
  // Finds the connection point for an outgoing interface; CONNECT_E_NOCONNECTION
  // when the object has none for it.
  [[nodiscard]] virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* out) = 0;
  // Keeps a counted reference to the sink until Unadvise; *cookie is never 0.
  [[nodiscard]] virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

inline constexpr IID IID_IUnknown = makeGuid("00000000-0000-0000-C000-000000000046");
inline constexpr IID IID_IDispatch = makeGuid("00020400-0000-0000-C000-000000000046");
inline constexpr IID IID_IConnectionPointContainer = makeGuid("B196B284-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IConnectionPoint = makeGuid("B196B286-BAB4-101A-B69C-00AA00341D07");

// A counted reference that releases what it holds.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopt) : p_(adopt) {}
  ComRef(const ComRef& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComRef(ComRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComRef& operator=(ComRef o) noexcept { std::swap(p_, o.p_); return *this; }
  ~ComRef() { reset(); }
  void reset() { if (T* p = p_) { p_ = nullptr; p->Release(); } }
  // For out-parameters: releases the old reference first.
  T** put() { reset(); return &p_; }
  void** putVoid() { reset(); return reinterpret_cast<void**>(&p_); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* detach() { T* p = p_; p_ = nullptr; return p; }

 private:
  T* p_ = nullptr;
};

// Per-thread initialisation, counted as the platform does: S_OK for the
// first call on a thread, S_FALSE for further ones; every successful call
// needs its coUninitialize.
HRESULT coInitializeEx(void* reserved, DWORD flags);
void coUninitialize();
int coInitializeCount();  // this thread's count (tests)

// In-process classes. A factory creates a fresh object and queries `iid`
// from it (so *out holds the only reference). Registering a class that is
// registered already replaces its factory.
using ClassFactory = std::function<HRESULT(REFIID iid, void** out)>;
void coRegisterClass(const CLSID& clsid, ClassFactory factory);
void coRevokeClass(const CLSID& clsid);
// REGDB_E_CLASSNOTREG when no factory is registered for the class.
HRESULT coCreateInstance(const CLSID& clsid, IUnknown* outer, REFIID iid, void** out);

// The program's module lock: objects of the program take one while they
// live (the module may not unload while the count is above 0).
void lockModule();
void unlockModule();
int moduleLockCount();

}  // namespace lumo::platform
