// lumo --log: the UTF-16LE log as UTF-8 text, read while its writer holds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "platform/log_text.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

// The bytes of a UTF-16LE file holding `units`.
std::string le(std::u16string_view units) {
  // Writes the low byte first whatever the host's byte order: U+DC5C becomes 5C DC.
  std::string bytes;
  for (char16_t c : units) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// One row of the table: `what` names the row when it fails, `units` is the log's content and
// `text` the expected output.
struct Case {
  const char* what;
  std::u16string units;
  std::string text;
};

TEST(LogText, ConvertsUnitsToUtf8WithSlashPathsAndNewlines) {
  // Some literals are split because a hex escape takes in every hex digit that follows: without
  // the split, the b of b.mp3 would join \xDC5C. The pair D83C DFB5 is U+1F3B5, four bytes in
  // UTF-8, while an unpaired half becomes U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"empty", u"", ""},
      {"line ends", u"a\r\nb\r\n", "a\nb\n"},
      {"a lone CR stays, CR CR LF keeps one CR", u"a\rb\r\r\n", "a\rb\r\n"},
      {"separators", u"Album Pic: \\home\\ann\\x.jpg\r\n", "Album Pic: /home/ann/x.jpg\n"},
      {"the root", u"\\", "/"},
      {"a backslash inside a name (U+DC5C)", u"\\a\xDC5C" u"b.mp3", "/a\\b.mp3"},
      {"Latin, CJK", u"T\u00EDtulo \u65E5\u672C", "T\xC3\xADtulo \xE6\x97\xA5\xE6\x9C\xAC"},
      {"a surrogate pair", u"\xD83C\xDFB5", "\xF0\x9F\x8E\xB5"},
      {"a name byte that is not UTF-8 (U+DCE9)", u"\\x\xDCE9" u".mp3", "/x\xEF\xBF\xBD.mp3"},
      {"a high surrogate at the end", u"a\xD83C", "a\xEF\xBF\xBD"},
      {"a high surrogate before a letter", u"\xD83C" u"b", "\xEF\xBF\xBD" "b"},
      {"a high surrogate before a pair", u"\xD83C\xD83C\xDFB5", "\xEF\xBF\xBD\xF0\x9F\x8E\xB5"},
      {"a lone low surrogate", u"\xDFB5!", "\xEF\xBF\xBD!"},
      {"the last units of the plane", u"\xFFFD\xFFFF", "\xEF\xBF\xBD\xEF\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logText(le(c.units)), c.text) << c.what;
  }
}

TEST(LogText, AnOddLastByteBecomesOneReplacement) {
  // The length is given because the literal holds a zero byte. 61 00 is the letter a, and the 62
  // left over has no second half.
  EXPECT_EQ(logText(std::string("a\0b", 3)), "a\xEF\xBF\xBD");
  EXPECT_EQ(logText(std::string("\x5C", 1)), "\xEF\xBF\xBD");
}

// Captures what printLogFile writes to a stream.
struct Captured {
  // The stream stores its buffer's address and length in data and size, but they are current only
  // after a flush or close.
  Captured() : file(open_memstream(&data, &size)) {}
  ~Captured() {
    // The stream uses the buffer until it is closed, so closing comes before the free.
    if (file) std::fclose(file);
    std::free(data);
  }
  std::string text() {
    std::fflush(file);
    return std::string(data, size);
  }
  char* data = nullptr;
  size_t size = 0;
  // Must stay below data and size: members are initialised in declaration order, and their
  // defaults would otherwise wipe what open_memstream stored.
  std::FILE* file;
};

class PrintLog : public ::testing::Test {
 protected:
  int print(const std::string& path) { return printLogFile(path, out.file, err.file); }
  lumo::test::TempDir dir;
  Captured out, err;
};

// The running player holds its log with an exclusive lock; the log is read
// all the same, lines and all, as it stands.
TEST_F(PrintLog, ReadsTheLogWhileTheProgramHoldsIt) {
  DiagnosticLog log;
  const std::string path = dir.file("lumo.log");
  // The log stays open until closeLog at the end, so the print below meets the writer's lock.
  ASSERT_TRUE(log.openLog(fromNativePath(path)));
  log.writeLine(u"Album Pic: \\home\\ann\\Jazz\\cover.jpg");
  log.writeLine(u"\u00C9t\u00E9");
  EXPECT_EQ(print(path), 0) << err.text();
  const std::string text = out.text();
  EXPECT_NE(text.find("Album Pic: /home/ann/Jazz/cover.jpg\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\xC3\x89t\xC3\xA9\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  log.closeLog();
}

TEST_F(PrintLog, FailsWithOneLineWhenThereIsNoLogOrItCannotBeRead) {
  // In turn a missing file, a folder, and a path below a file that does not exist.
  for (const std::string& path : {dir.file("lumo.log"), dir.path(), dir.file("lumo.log/x")}) {
    Captured out2, err2;
    EXPECT_EQ(printLogFile(path, out2.file, err2.file), 1) << path;
    EXPECT_EQ(out2.text(), "") << path;
    const std::string line = err2.text();
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind("lumo: ", 0), 0u) << line;
    EXPECT_NE(line.find(path), std::string::npos) << line;
    // The first newline is also the last character, which means exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST_F(PrintLog, AnOutputThatCannotBeWrittenIsAFailure) {
  lumo::test::writeFile(dir.file("lumo.log"), le(u"started\r\n"));
  // Every write to /dev/full fails for lack of space. So short a text fits in the stream's buffer,
  // so the error shows only when printLogFile flushes.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(printLogFile(dir.file("lumo.log"), full, err.file), 1);
  std::fclose(full);
  EXPECT_NE(err.text().find("could not be written"), std::string::npos) << err.text();
}

}  // namespace
}  // namespace lumo::platform
