/*
 * Drives Registry through its Win32-style calls and checks the status codes and bytes that come
 * back. createKey or openKey turns a root and a path into a handle, values pass through that
 * handle as raw bytes with a type and a length, and closeKey ends it. provideDword, attachStore
 * and snapshot take a Hive instead of a handle. Each test builds its own Registry, so no state
 * passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/registry.h"

namespace lumo::platform {
namespace {

TEST(Registry, CreateOpenAndCaseInsensitiveNames) {
  Registry reg;
  HKEY k;
  bool created = false;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Lumo", &k, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  reg.closeKey(k);
  // The path differs from the first one only in case, so the existing key is found. createKey has
  // to write the flag on this route too, because created still holds true from the first call.
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"software\\TAVIK\\lumo", &k, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  const auto v = regByte(25);
  ASSERT_EQ(reg.setValue(k, u"OffLCD", REG_DWORD, v.data(), 1), ERROR_SUCCESS);
  reg.closeKey(k);
  ASSERT_EQ(reg.openKey(HKEY_CURRENT_USER, u"SOFTWARE\\Tavik\\Lumo", &k), ERROR_SUCCESS);
  uint8_t buf[4] = {};
  // size goes in as the capacity of buf, 4, and comes back as the stored length, 1.
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(reg.queryValue(k, u"offlcd", &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 1u);  // a one-byte DWORD keeps its length
  EXPECT_EQ(buf[0], 25);
  reg.closeKey(k);
  EXPECT_EQ(reg.openKey(HKEY_CURRENT_USER, u"Software\\Nobody", &k), ERROR_FILE_NOT_FOUND);
  // No call handed out this number, so the handle is refused before any name is looked up.
  EXPECT_EQ(reg.queryValue(0x1234, u"x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST(Registry, QueryHonoursTheCallersBufferSize) {
  Registry reg;
  HKEY k;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Fennic", &k), ERROR_SUCCESS);
  const auto text = regString(u"HH:mm");  // 6 units = 12 bytes
  ASSERT_EQ(reg.setValue(k, u"TimeFormat", REG_SZ, text.data(), static_cast<DWORD>(text.size())),
            ERROR_SUCCESS);
  struct Case {
    DWORD buffer;
    LONG result;
    DWORD sizeAfter;
  };
  // The value is 12 bytes long, so a 12-byte buffer just fits and an 11-byte one fails. The size
  // comes back as 12 in both cases, which tells a refused caller how much room to bring.
  const Case cases[] = {{64, ERROR_SUCCESS, 12}, {12, ERROR_SUCCESS, 12}, {11, ERROR_MORE_DATA, 12},
                        {0, ERROR_MORE_DATA, 12}};
  for (const auto& c : cases) {
    uint8_t buf[64];
    // The fill makes an untouched buffer recognisable: the text begins with 'H', 0x48, so even a
    // partial copy would replace the first 0xAA.
    std::memset(buf, 0xAA, sizeof buf);
    DWORD size = c.buffer;
    EXPECT_EQ(reg.queryValue(k, u"TimeFormat", nullptr, buf, &size), c.result) << c.buffer;
    EXPECT_EQ(size, c.sizeAfter);
    if (c.result == ERROR_MORE_DATA) {
      EXPECT_EQ(buf[0], 0xAA);  // nothing copied
    }
  }
  // A null buffer asks for the length only and succeeds, while a real buffer with size 0 gets
  // ERROR_MORE_DATA in the table above.
  DWORD size = 0;
  EXPECT_EQ(reg.queryValue(k, u"TimeFormat", nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
}

TEST(Registry, LocalMachineIsReadOnlyButProvidersFillIt) {
  Registry reg;
  // This route is not subject to the access check that refuses writes through a handle, and it
  // makes the keys of the path, so openKey finds them without a createKey.
  reg.provideDword(Hive::LocalMachine, u"System\\CurrentControlSet\\Control\\Power\\Timeouts",
                   u"ACSuspendTimeout", 300);
  HKEY k;
  ASSERT_EQ(reg.openKey(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Power\\Timeouts", &k),
            ERROR_SUCCESS);
  uint32_t v = 0;
  DWORD size = 4;
  EXPECT_EQ(reg.queryValue(k, u"ACSuspendTimeout", nullptr, &v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 300u);
  EXPECT_EQ(reg.setValue(k, u"ACSuspendTimeout", REG_DWORD, &v, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reg.deleteValue(k, u"ACSuspendTimeout"), ERROR_ACCESS_DENIED);
  HKEY other;
  // The refusal covers new keys under the root as well as values in a key that exists.
  EXPECT_EQ(reg.createKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", &other), ERROR_ACCESS_DENIED);
}

TEST(Registry, DeleteKeyRemovesTheSubtreeAndStaleHandlesFail) {
  Registry reg;
  HKEY k, sub;
  // One call makes every missing level, so CLSID and {X} exist afterwards as well as ProgID.
  ASSERT_EQ(reg.createKey(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\ProgID", &sub), ERROR_SUCCESS);
  ASSERT_EQ(reg.createKey(HKEY_CLASSES_ROOT, u"CLSID", &k), ERROR_SUCCESS);
  EXPECT_EQ(reg.deleteKey(k, u"{X}"), ERROR_SUCCESS);
  DWORD size = 0;
  // The handle is still known although its key is gone, hence ERROR_FILE_NOT_FOUND and not
  // ERROR_INVALID_HANDLE. It becomes invalid only once it has been closed.
  EXPECT_EQ(reg.queryValue(sub, u"", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.deleteKey(k, u"{X}"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg.closeKey(sub), ERROR_SUCCESS);
  EXPECT_EQ(reg.closeKey(sub), ERROR_INVALID_HANDLE);
}

// Values and subkeys are found through an index by folded name; removing
// one must leave every other reachable and in its place.
TEST(Registry, LookUpsStayRightAfterRemovals) {
  Registry reg;
  HKEY k;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Lumo", &k), ERROR_SUCCESS);
  for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma", u"Delta", u"\u00c9t\u00e9"}) {
    const auto v = regString(name);
    ASSERT_EQ(reg.setValue(k, name, REG_SZ, v.data(), static_cast<DWORD>(v.size())), ERROR_SUCCESS);
  }
  // Alpha and Beta stand first, so removing them moves the other three: Gamma goes from place 2 to
  // place 0. An index still holding the old places would now find the wrong value.
  EXPECT_EQ(reg.deleteValue(k, u"BETA"), ERROR_SUCCESS);
  EXPECT_EQ(reg.deleteValue(k, u"alpha"), ERROR_SUCCESS);
  EXPECT_EQ(reg.deleteValue(k, u"alpha"), ERROR_FILE_NOT_FOUND);
  const auto again = regString(u"beta again");
  ASSERT_EQ(reg.setValue(k, u"beta", REG_SZ, again.data(), static_cast<DWORD>(again.size())), ERROR_SUCCESS);
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"gamma", u"Gamma"}, {u"DELTA", u"Delta"}, {u"\u00c9T\u00c9", u"\u00c9t\u00e9"}, {u"Beta", u"beta again"}};
  for (const auto& [asked, text] : expected) {
    char16_t buf[32] = {};
    DWORD size = sizeof buf;
    ASSERT_EQ(reg.queryValue(k, asked, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buf), text);
  }
  const auto tree = reg.snapshot(Hive::CurrentUser);
  const RegKeyNode* lumo = tree->makePath(u"Software\\Tavik\\Lumo");
  // Five values set, two removed and one added again make four. The new one keeps the spelling of
  // its own setValue call, "beta", not that of the removed "Beta".
  ASSERT_EQ(lumo->values().size(), 4u);
  EXPECT_EQ(lumo->values()[0].name, u"Gamma");
  EXPECT_EQ(lumo->values()[3].name, u"beta");  // new values go last

  // The same check for subkeys: Tavik was made before Other, and Other must still be found after
  // Tavik is removed.
  HKEY parent;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"Software", &parent), ERROR_SUCCESS);
  HKEY other;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"Software\\Other", &other), ERROR_SUCCESS);
  EXPECT_EQ(reg.deleteKey(parent, u"TAVIK"), ERROR_SUCCESS);
  EXPECT_EQ(reg.openKey(parent, u"other", &other), ERROR_SUCCESS);
  EXPECT_EQ(reg.openKey(parent, u"Tavik", &other), ERROR_FILE_NOT_FOUND);
}

// A store that counts its saves.
class CountingStore : public HiveStore {
 public:
  // The counter belongs to the test, since the store itself is handed over to the Registry and
  // cannot be asked later.
  explicit CountingStore(int* saves) : saves_(saves) {}
  bool load(Hive, RegKeyNode&) override { return true; }
  bool save(Hive, const RegKeyNode&) override {
    ++*saves_;
    return true;
  }

 private:
  int* saves_;
};

// While saving is held back a flush writes nothing; the release writes each
// flushed hive once, and a hold never released never writes.
TEST(Registry, HeldFlushesWriteOnceOnReleaseAndNeverWithout) {
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release);
    // Declared before reg so that it outlives the store, which reg owns and which writes through
    // this pointer.
    int saves = 0;
    Registry reg;
    reg.attachStore(Hive::CurrentUser, std::make_unique<CountingStore>(&saves));
    reg.holdFlushes();
    HKEY k;
    ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Lumo", &k), ERROR_SUCCESS);
    EXPECT_EQ(reg.flushKey(k), ERROR_SUCCESS);
    EXPECT_EQ(reg.flushKey(k), ERROR_SUCCESS);
    EXPECT_EQ(saves, 0);
    if (!release) continue;
    // Two flushes of the same hive were held back, yet the release saves it once.
    EXPECT_EQ(reg.releaseFlushes(), ERROR_SUCCESS);
    EXPECT_EQ(saves, 1);
    // With the hold gone, a flush writes at once again.
    EXPECT_EQ(reg.flushKey(k), ERROR_SUCCESS);
    EXPECT_EQ(saves, 2);
    reg.closeKey(k);
  }
}

}  // namespace
}  // namespace lumo::platform
