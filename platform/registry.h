// The registry: hives of keys holding typed values, as the platform has it.
//
// Hives:
//   HKEY_CURRENT_USER   read-write; persisted by a HiveStore (the Linux back
//                       end keeps it in $XDG_CONFIG_HOME/lumo/user.reg)
//   HKEY_LOCAL_MACHINE  read-only view filled by providers (provide())
//   HKEY_CLASSES_ROOT   class registrations: filled by providers, and
//                       written by the registration switches; persisted by
//                       its own HiveStore when one is attached
//
// Key and value names compare without regard to case and keep the case in
// which they were first written. Values keep their type and their exact
// bytes: a REG_DWORD may be stored with 1 or 4 bytes, a REG_SZ is UTF-16LE
// with its terminator and its stored length is (characters + 1) × 2.
//
// Results are the platform's error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE).
//
// Thread safety: every call may be made from any thread; one mutex guards
// the whole store. Handles are valid until closeKey(); a handle whose key
// was deleted answers ERROR_FILE_NOT_FOUND (ERROR_INVALID_HANDLE once closed).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/service.h"
#include "platform/win_types.h"

namespace lumo::platform {

using HKEY = uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

enum class Hive { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2 };

// Keys may be nested at most this deep below their hive (the platform's own
// limit). Deeper keys are refused when created and make a file that holds
// them count as broken.
inline constexpr size_t kMaxKeyDepth = 512;

struct RegValue {
  std::u16string name;  // "" is the key's default value
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  std::string comments;  // comment lines of the file just above it, each ending in '\n'
};

// One key: its values in the order they were written and its subkeys in
// the order they were created, each also indexed by its case-folded name,
// so that a look-up costs the same in a key of 10 values or 100,000.
// Destroying a tree does not recurse, however deep it is.
class RegKeyNode {
 public:
  RegKeyNode() = default;
  explicit RegKeyNode(std::u16string keyName) : name(std::move(keyName)) {}
  ~RegKeyNode();
  RegKeyNode(const RegKeyNode&) = delete;
  RegKeyNode& operator=(const RegKeyNode&) = delete;

  std::u16string name;
  // The comment lines of the file above this key's section, each ending in
  // '\n'. For a hive's root: the comment lines after the last section.
  std::string comments;

  const std::vector<RegValue>& values() const { return values_; }
  const std::vector<std::unique_ptr<RegKeyNode>>& children() const { return children_; }

  RegKeyNode* child(std::u16string_view n) const;
  RegKeyNode* childOrNew(std::u16string_view n);
  RegKeyNode* makePath(std::u16string_view path);  // creates missing keys
  RegValue* value(std::u16string_view n);
  const RegValue* value(std::u16string_view n) const;
  // Replaces the type and data of an existing value (which keeps its place
  // and comments) or appends a new one.
  RegValue& setValue(std::u16string_view n, DWORD type, std::vector<uint8_t> data);
  bool removeValue(std::u16string_view n);
  bool removeChild(std::u16string_view n);
  // Moves every value, subkey and comment of `other` into this empty key.
  void takeContents(RegKeyNode& other);

 private:
  std::vector<RegValue> values_;
  std::vector<std::unique_ptr<RegKeyNode>> children_;
  std::unordered_map<std::u16string, size_t> valueIndex_;  // folded name → index in values_
  std::unordered_map<std::u16string, size_t> childIndex_;  // folded name → index in children_
};

// Saves and loads one hive. The store is called with the registry's mutex
// held; it must not call back into the Registry.
class HiveStore {
 public:
  virtual ~HiveStore() = default;
  // Fills `root` (empty on entry). Returns false when stored data exists but
  // could not be read; the store then reports the fault itself and leaves
  // `root` empty, so that the program runs with its defaults.
  [[nodiscard]] virtual bool load(Hive hive, RegKeyNode& root) = 0;
  // Writes the whole hive; true when it reached storage.
  [[nodiscard]] virtual bool save(Hive hive, const RegKeyNode& root) = 0;
};

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Attaches a store to a hive and loads it. Replaces the hive's contents.
  void attachStore(Hive hive, std::unique_ptr<HiveStore> store);

  // Opens a key, creating it and its parents when missing. *created tells
  // whether the key itself was new. In a read-only hive a missing key is
  // ERROR_ACCESS_DENIED.
  [[nodiscard]] LONG createKey(HKEY parent, std::u16string_view subKey, HKEY* out, bool* created = nullptr);
  [[nodiscard]] LONG openKey(HKEY parent, std::u16string_view subKey, HKEY* out);
  LONG closeKey(HKEY key);

  // Reads a value into the caller's buffer of *size bytes. With data null
  // only *size (and *type) are filled. A value larger than the buffer gives
  // ERROR_MORE_DATA and *size = the size needed, and copies nothing.
  [[nodiscard]] LONG queryValue(HKEY key, std::u16string_view name, DWORD* type, void* data, DWORD* size);
  LONG setValue(HKEY key, std::u16string_view name, DWORD type, const void* data, DWORD size);
  // Reads a REG_DWORD of 1 to 4 bytes, zero-extended. Another type or size
  // gives ERROR_INVALID_PARAMETER (and leaves *out alone).
  [[nodiscard]] LONG queryDword(HKEY key, std::u16string_view name, uint32_t* out);
  LONG deleteValue(HKEY key, std::u16string_view name);
  // Deletes a key with everything below it.
  LONG deleteKey(HKEY parent, std::u16string_view subKey);
  // Writes the key's hive to its store (atomic in the Linux back end).
  // While saving is held back, only notes the hive and returns success.
  LONG flushKey(HKEY key);

  // Holds back saving: from holdFlushes() on, flushKey() writes nothing;
  // releaseFlushes() then writes each hive flushed meanwhile once and ends
  // the hold (ERROR_CANTWRITE when a store failed). A hold never released
  // writes nothing at all: a start-up that fails leaves the settings file
  // as it found it.
  void holdFlushes();
  LONG releaseFlushes();

  // Provider access to the read-only hives: sets a value, creating the key.
  void provide(Hive hive, std::u16string_view keyPath, std::u16string_view name, DWORD type,
               std::vector<uint8_t> data);
  void provideString(Hive hive, std::u16string_view keyPath, std::u16string_view name,
                     std::u16string_view text);
  void provideDword(Hive hive, std::u16string_view keyPath, std::u16string_view name, DWORD v);
  // Removes a provided value (a fact that no longer holds); the key stays.
  void withdraw(Hive hive, std::u16string_view keyPath, std::u16string_view name);
  // Merges a whole tree into a hive (machine.reg); values already there are
  // replaced.
  void merge(Hive hive, const RegKeyNode& tree);

  // Copies a hive's tree (for tests and for writing it out).
  std::unique_ptr<RegKeyNode> snapshot(Hive hive) const;

 private:
  struct OpenKey {
    Hive hive;
    std::vector<std::u16string> path;
  };
  RegKeyNode* resolve(Hive hive, const std::vector<std::u16string>& path) const;
  bool resolveHandle(HKEY h, Hive* hive, std::vector<std::u16string>* path) const;
  // The key behind an open handle, refusing read-only hives when `write`.
  LONG keyOf(HKEY h, bool write, RegKeyNode** out) const;
  static bool readOnly(Hive hive) { return hive == Hive::LocalMachine; }

  mutable std::mutex mutex_;
  std::unique_ptr<RegKeyNode> roots_[3];
  std::unique_ptr<HiveStore> stores_[3];
  bool holding_ = false;
  bool flushPending_[3] = {false, false, false};  // flushed while holding
  std::map<HKEY, OpenKey> open_;
  HKEY nextHandle_ = 0x1000;
};

// Helpers for the common value forms.
std::vector<uint8_t> regString(std::u16string_view text);  // with terminator
std::vector<uint8_t> regDword(uint32_t v);                 // 4 bytes
std::vector<uint8_t> regByte(uint8_t v);                   // 1-byte DWORD
std::vector<std::u16string> splitKeyPath(std::u16string_view path);
std::u16string_view hiveName(Hive hive);  // "HKEY_CURRENT_USER" …

// The process-wide registry (an empty one with no stores unless another is
// installed).
template <>
Registry& fallbackService<Registry>();
inline Registry& registry() { return Service<Registry>::get(); }

}  // namespace lumo::platform
