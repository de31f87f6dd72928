#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/linux/reg_file_store.h"
#include "platform/linux/reg_file.h"
#include "platform/report.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

using lumo::test::TempDir;

TEST(RegFile, RoundTripKeepsEveryTypeAndOddString) {
  RegKeyNode root;
  const std::u16string odd[] = {
      u"plain", u"", u"back\\slash \"quoted\"", u"\\\\server\\share\\", u"Ελληνικά 日本語 😀",
      std::u16string(u"bad byte \xDC80\xDCFF"), std::u16string(u"lone \xD800 surrogate"),
      u"line\nbreak\ttab", u"=[]@;#",
  };
  auto* key = new RegKeyNode;
  key->name = u"Lumo";
  int i = 0;
  for (const auto& s : odd) {
    key->values.push_back(RegValue{u"s" + utf8ToUtf16(std::to_string(i++)), REG_SZ, regString(s)});
  }
  key->values.push_back(RegValue{u"OffLCD", REG_DWORD, regByte(25)});
  key->values.push_back(RegValue{u"MusicVolume", REG_DWORD, regDword(80)});
  key->values.push_back(RegValue{u"Big", REG_DWORD, regDword(0xFFFFFFFF)});
  key->values.push_back(RegValue{u"Bin", REG_BINARY, std::vector<uint8_t>(100, 0x5A)});
  key->values.push_back(RegValue{u"Odd sz", REG_SZ, {0x41, 0x00, 0x42}});  // odd length
  key->values.push_back(RegValue{u"", REG_SZ, regString(u"default")});
  key->values.push_back(RegValue{u"name \"with\" \\ quotes", REG_DWORD, regDword(1)});
  root.children.emplace_back(key);

  const std::string text = serializeRegFile(Hive::CurrentUser, root);
  EXPECT_NE(text.find("\"OffLCD\"=hex(4):19\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"MusicVolume\"=dword:00000050\n"), std::string::npos);
  EXPECT_NE(text.find("\"s2\"=\"back\\\\slash \\\"quoted\\\"\"\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"default\""), std::string::npos);

  RegKeyNode back;
  RegKeyNode* backRoots[3] = {nullptr, &back, nullptr};
  std::string error;
  ASSERT_TRUE(parseRegFile(text, backRoots, 2, &error)) << error << "\n" << text;
  ASSERT_EQ(back.children.size(), 1u);
  const RegKeyNode& k = *back.children[0];
  ASSERT_EQ(k.values.size(), key->values.size());
  for (size_t n = 0; n < k.values.size(); ++n) {
    EXPECT_EQ(k.values[n].name, key->values[n].name);
    EXPECT_EQ(k.values[n].type, key->values[n].type) << n;
    EXPECT_EQ(k.values[n].data, key->values[n].data) << n;
  }
}

TEST(RegFile, ParserAcceptsWhatPeopleWriteAndNamesTheFault) {
  struct Case {
    const char* text;
    bool ok;
    const char* fault;  // part of the error
  };
  const Case cases[] = {
      {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\r\n"
       "\"MusicVolume\"=dword:00000096\r\n; comment\r\n\"X\"=hex:01,02,\\\n  03\r\n",
       true, ""},
      {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\" = \"x\"\n", true, ""},
      {"", false, "missing header"},
      {"[HKEY_CURRENT_USER\\A]\n", false, "line 1: missing header"},
      {"Windows Registry Editor Version 5.00\n\"v\"=dword:1\n", false, "line 2: value before any"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:12345678\n\"w\"=dword:1x\n",
       false, "line 4: dword"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n", false,
       "line 3: unterminated"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n", false, "line 2: section"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n", false, "does not belong"},
      {"Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\A]\n", false, "unknown hive"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex(4):1\n", false, "hex byte"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", false, "deleting"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\nMusicVolume=5\n", false,
       "line 3: malformed value name"},
  };
  for (const auto& c : cases) {
    RegKeyNode root[3];
    RegKeyNode* roots[3] = {&root[0], &root[1], &root[2]};
    std::string error;
    EXPECT_EQ(parseRegFile(c.text, roots, 2, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find(c.fault), std::string::npos) << error << " for " << c.text;
    }
  }
}

TEST(RegFileStore, BrokenFileIsKeptAsideAndReported) {
  TempDir dir;
  const std::string path = dir.file("user.reg");
  const std::string broken = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=dwrd:5\n";
  lumo::test::writeFile(path, broken);
  std::u16string reported;
  setReportSink([&](std::u16string_view m) { reported = std::u16string(m); });
  Registry reg;
  reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
  setReportSink(nullptr);
  EXPECT_NE(utf16ToUtf8(reported).find("line 3"), std::string::npos) << utf16ToUtf8(reported);
  EXPECT_NE(utf16ToUtf8(reported).find("user.reg.broken"), std::string::npos);
  EXPECT_FALSE(lumo::test::exists(path));
  EXPECT_EQ(lumo::test::readFile(path + ".broken"), broken);
  // A flush now writes a fresh file and leaves the person's text alone; a
  // second broken file does not replace the first backup.
  HKEY k;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"A", &k), ERROR_SUCCESS);
  EXPECT_EQ(reg.flushKey(k), ERROR_SUCCESS);
  EXPECT_EQ(lumo::test::readFile(path + ".broken"), broken);
  lumo::test::writeFile(path, "garbage");
  setReportSink([](std::u16string_view) {});
  Registry reg2;
  reg2.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
  setReportSink(nullptr);
  EXPECT_EQ(lumo::test::readFile(path + ".broken"), broken);
  EXPECT_EQ(lumo::test::readFile(path + ".broken-1"), "garbage");
}

TEST(RegFileStore, FlushIsAtomicUnderKill) {
  // A child flushes a large hive over and over; it is killed at some moment
  // and the file must still parse with either the old or a new content.
  TempDir dir;
  const std::string path = dir.file("user.reg");
  for (int round = 0; round < 5; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Registry reg;
      reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
      HKEY k;
      if (reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Lumo", &k) != ERROR_SUCCESS) _exit(3);
      for (uint32_t i = 0;; ++i) {
        for (int v = 0; v < 200; ++v) {
          const auto d = regDword(i);
          reg.setValue(k, u"V" + utf8ToUtf16(std::to_string(v)), REG_DWORD, d.data(), 4);
        }
        reg.flushKey(k);
      }
    }
    ::usleep(30000 + round * 17000);
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    std::string text;
    if (!readWholeFile(path, &text)) continue;  // killed before the first rename
    RegKeyNode root[3];
    RegKeyNode* roots[3] = {&root[0], &root[1], &root[2]};
    std::string error;
    EXPECT_TRUE(parseRegFile(text, roots, 2, &error)) << error;
  }
}

}  // namespace
}  // namespace lumo::platform
