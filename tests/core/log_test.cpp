/*
 * Checks the diagnostic log, from the text of one line to the file on disk, and the wide-character
 * formatter. The file tests write into a temporary directory and read the result back after
 * closeLog(), which adds a last "quit" line of its own. Time and free memory come from a
 * replaceable system service, so a fixed one makes whole lines comparable. The length limit is
 * tested on formatLine() directly, without a file.
 */
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/wide_format.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

using platform::fromNativePath;

// Gives every line the same prefix. The one-digit hour, minute and second show that each is padded
// to two digits.
class FixedInfo : public platform::SystemInfo {
 public:
  platform::LocalTime localTime() override {
    platform::LocalTime t;
    t.hour = 7;
    t.minute = 5;
    t.second = 9;
    return t;
  }
  uint64_t freePhysicalMemory() override { return 3221225472ull; }  // 3 GiB: past 32 bits
  std::u16string oemInfo() override { return u"test"; }
  void osVersion(int* a, int* b) override { *a = *b = 0; }
};

TEST(Log, LineFormatInUtf16WithoutByteOrderMark) {
  lumo::test::TempDir dir;
  FixedInfo info;
  // Declared after `info` and so destroyed before it; the service does not outlive the object it
  // points to.
  platform::Service<platform::SystemInfo>::Override installed(info);
  DiagnosticLog log;
  const std::string path = dir.file("lumo.log");
  ASSERT_TRUE(log.openLog(fromNativePath(path)));
  log.writeLine(u"lumo v0.40");
  log.writeLine(u"Ελληνικά & 日本");
  log.closeLog();
  const std::string raw = lumo::test::readFile(path);
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw[0], '0');  // no byte-order mark, little-endian "07:…"
  // In little-endian UTF-16 the character '0' is the bytes 30 00, whereas a byte-order mark would
  // put FF FE here.
  EXPECT_EQ(raw[1], 0);
  EXPECT_EQ(lumo::test::readUtf16File(path),
            "07:05:09 \t3221225472 \tlumo v0.40\r\n"
            "07:05:09 \t3221225472 \tΕλληνικά & 日本\r\n"
            "07:05:09 \t3221225472 \tquit\r\n");
}

// The inner block ends `a` and `b` before `c` opens the same path. `c` writes no line itself, so
// the "quit" found at the end comes from closing it.
TEST(Log, ReopeningReplacesTheOldLogAndAHeldLogCannotBeOpened) {
  lumo::test::TempDir dir;
  const std::u16string path = fromNativePath(dir.file("lumo.log"));
  {
    DiagnosticLog a;
    ASSERT_TRUE(a.openLog(path));
    a.writeLine(u"first run");
    DiagnosticLog b;
    EXPECT_FALSE(b.openLog(path));  // held without sharing
    b.writeLine(u"never written");
    a.closeLog();
  }
  DiagnosticLog c;
  ASSERT_TRUE(c.openLog(path));
  c.closeLog();
  const std::string text = lumo::test::readUtf16File(dir.file("lumo.log"));
  EXPECT_EQ(text.find("first run"), std::string::npos);
  EXPECT_NE(text.find("quit"), std::string::npos);
}

TEST(Log, LimitsCutTheMessageButKeepTheLineEnd) {
  struct Case {
    size_t messageUnits;
    size_t expectedMessageUnits;
  };
  const std::u16string prefix = DiagnosticLog::formatLine(23, 59, 59, 123456789, u"");
  // The empty line is 23 units, 21 of prefix and 2 of line end, so room = 259 - 2 - 23 + 2 = 236.
  // A message of 237 units is cut to 236 and the line is then exactly 259 long.
  const size_t room = 259 - 2 - prefix.size() + 2;  // prefix already holds "\r\n"
  const Case cases[] = {{10, 10}, {room, room}, {room + 1, room}, {300, room}, {1000, room}};
  for (const auto& c : cases) {
    const std::u16string line =
        DiagnosticLog::formatLine(23, 59, 59, 123456789, std::u16string(c.messageUnits, u'x'));
    EXPECT_LE(line.size(), 259u);
    EXPECT_EQ(line.substr(line.size() - 2), u"\r\n");
    // Both lines hold the prefix and the line end, so the difference is the message alone.
    EXPECT_EQ(line.size() - prefix.size(), c.expectedMessageUnits) << c.messageUnits;
  }
  // A cut never splits a surrogate pair.
  std::u16string emoji;
  for (int i = 0; i < 200; ++i) emoji += u"😀";
  const std::u16string line = DiagnosticLog::formatLine(0, 0, 0, 0, emoji);
  // The last unit before "\r\n". It must be the second half of a pair; a first half here would
  // mean that the cut went through a character.
  const char16_t last = line[line.size() - 3];
  EXPECT_TRUE(last >= 0xDC00 && last <= 0xDFFF);
}

// %s takes UTF-16 text and %hs narrow text. The minus sign counts towards the width, so -42 in
// %05d gives -0042, and a null string prints as (null).
TEST(WideFormat, Conversions) {
  struct Case {
    std::u16string got, expected;
  };
  const Case cases[] = {
      {formatWide(u"WM_COMMAND %d", 302), u"WM_COMMAND 302"},
      {formatWide(u"%02d:%02d", 7, 5), u"07:05"},
      {formatWide(u"<%s>", u"\\home\\ann"), u"<\\home\\ann>"},
      {formatWide(u"%hs", "lumo v0.40"), u"lumo v0.40"},
      {formatWide(u"%5d|%-5d|%05d", -42, 42, -42), u"  -42|42   |-0042"},
      {formatWide(u"%x %X %u %%", 255u, 255u, 4000000000u), u"ff FF 4000000000 %"},
      {formatWide(u"%llu", 3221225472ull), u"3221225472"},
      {formatWide(u"%.3s|%c", u"abcdef", u'Z'), u"abc|Z"},
      {formatWide(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {formatWide(u"WM%d.%d sysWidth=%d", 5, 2, 480), u"WM5.2 sysWidth=480"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << platform::utf16ToUtf8(c.got);
}

}  // namespace
}  // namespace lumo
