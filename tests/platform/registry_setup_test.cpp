/*
 * Runs the functions that fill a fresh Registry from the host system and reads the result back
 * through the ordinary key calls. Each table case builds its own Registry, hands the provider its
 * input as plain text, so no real mount table or logind file is read, and compares one or two
 * values. The two helpers turn a missing key or value into a marker result, so that absence can be
 * checked like a value. The machine file cases go through real files in a temporary directory
 * instead.
 */
#include <gtest/gtest.h>

#include "platform/linux/reg_file_store.h"
#include "platform/registry_setup.h"
#include "platform/report.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

std::u16string readString(Registry& reg, HKEY hive, const char16_t* key, const char16_t* name) {
  HKEY k;
  if (reg.openKey(hive, key, &k) != ERROR_SUCCESS) return u"<none>";
  uint8_t buf[600];
  DWORD size = sizeof buf;
  const LONG r = reg.queryValue(k, name, nullptr, buf, &size);
  reg.closeKey(k);
  if (r != ERROR_SUCCESS) return u"<none>";
  std::u16string s;
  // The bytes are joined low byte first, and the bound drops the last unit, the terminator.
  // "{abc}" is stored as 6 units or 12 bytes: i runs from 0 to 8 and stops at 10, giving 5
  // characters.
  for (DWORD i = 0; i + 3 < size; i += 2) s.push_back(static_cast<char16_t>(buf[i] | (buf[i + 1] << 8)));
  return s;
}

// Returns 0xFFFFFFFF both when the key is missing and when only the value is, so the cases below
// use that number for "not provided".
DWORD readDword(Registry& reg, const char16_t* name) {
  HKEY k;
  if (reg.openKey(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Power\\Timeouts", &k) !=
      ERROR_SUCCESS) {
    return 0xFFFFFFFF;
  }
  DWORD v = 0, size = 4;
  const LONG r = reg.queryValue(k, name, nullptr, &v, &size);
  reg.closeKey(k);
  return r == ERROR_SUCCESS ? v : 0xFFFFFFFF;
}

TEST(RegistrySetup, StorageCardIsTheFirstRemovableVolumeOfTheUser) {
  struct Case {
    const char* mounts;
    std::u16string folder;
  };
  // Folder holds the mount point without its leading separator, with '\' between the parts. "\040"
  // is the mount table's octal escape for a space. A mount point with nothing after the user's
  // directory names no card.
  const Case cases[] = {
      {"/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/ann/CARD vfat rw 0 0\n", u"media\\ann\\CARD"},
      {"/dev/sdb1 /run/media/ann/My\\040Card vfat rw 0 0\n", u"run\\media\\ann\\My Card"},
      {"/dev/sdb1 /media/bob/CARD vfat rw 0 0\n", u"<none>"},  // another user's
      {"/dev/sdb1 /media/ann/ vfat rw 0 0\n", u"<none>"},
      {"", u"<none>"},
  };
  for (const auto& c : cases) {
    Registry reg;
    provideStorageCard(reg, c.mounts, "ann");
    std::u16string got = readString(reg, HKEY_LOCAL_MACHINE, u"System\\StorageManager\\Profiles\\SDMemory",
                                     u"Folder");
    EXPECT_EQ(got, c.folder) << c.mounts;
  }
}

TEST(RegistrySetup, SuspendTimeoutsFollowLogindsIdleSuspend) {
  struct Case {
    const char* conf;
    DWORD seconds;
  };
  // Without IdleActionSec the timeout is 30 minutes, and a number without a unit counts as
  // seconds. A commented-out line or another action provides no value.
  const Case cases[] = {
      {"[Login]\nIdleAction=suspend\nIdleActionSec=10min\n", 600},
      {"[Login]\nIdleAction=suspend\n", 1800},
      {"[Login]\nIdleAction=suspend\nIdleActionSec=45\n", 45},
      {"[Login]\n#IdleAction=suspend\n", 0xFFFFFFFF},
      {"[Login]\nIdleAction=ignore\nIdleActionSec=60\n", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    Registry reg;
    provideSuspendTimeouts(reg, c.conf);
    EXPECT_EQ(readDword(reg, u"BattSuspendTimeout"), c.seconds) << c.conf;
    EXPECT_EQ(readDword(reg, u"ACSuspendTimeout"), c.seconds) << c.conf;
  }
}

TEST(RegistrySetup, MachineFileFillsTheReadOnlyHivesOrIsIgnoredWhole) {
  lumo::test::TempDir dir;
  Registry reg;
  lumo::test::writeFile(dir.file("machine.reg"),
                        "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Bluetooth]\n\"x\"=dword:1\n"
                        "[HKEY_CLASSES_ROOT\\WMPlayer.OCX\\CLSID]\n@=\"{abc}\"\n");
  EXPECT_TRUE(mergeMachineFile(reg, dir.file("machine.reg")));
  EXPECT_EQ(readString(reg, HKEY_CLASSES_ROOT, u"WMPlayer.OCX\\CLSID", u""), u"{abc}");
  HKEY k;
  EXPECT_EQ(reg.openKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Bluetooth", &k), ERROR_SUCCESS);

  Registry other;
  lumo::test::writeFile(dir.file("bad.reg"),
                        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n");
  // Takes in what is reported during the refused merge; the null afterwards removes it again.
  setReportSink([](std::u16string_view) {});
  EXPECT_FALSE(mergeMachineFile(other, dir.file("bad.reg")));  // the user hive has no place here
  setReportSink(nullptr);
  // A machine file that does not exist is no failure, unlike one with unacceptable content.
  EXPECT_TRUE(mergeMachineFile(other, dir.file("missing.reg")));
}

}  // namespace
}  // namespace lumo::platform
