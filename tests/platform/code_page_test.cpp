/*
 * Checks decodeCodePage against fixed byte strings: which UTF-16 text each code page gives, what
 * undefined, cut or NUL bytes turn into, and how a limit on the units shortens the result.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace lumo::platform {
namespace {

TEST(CodePageTest, BytesDecodeInTheirCodePage) {
  const struct {
    const char* name;
    uint32_t page;
    std::string bytes;
    std::u16string text;
    // Whether the decoder recognises the page number; 4711 is the one false row, and its text is
    // still decoded, as 1252.
    bool known;
  } cases[] = {
      {"1252 euro", 1252, "\x80" "10", u"\u20ac" "10", true},
      {"1252 undefined byte stays a control", 1252, "\x81", u"\u0081", true},
      {"1252 Latin-1 half", 1252, "Caf\xE9", u"Caf\u00e9", true},
      {"1251 Cyrillic", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет", true},
      {"1250 Central European", 1250, "\x8A\xE8", u"\u0160\u010d", true},
      {"1253 Greek", 1253, "\xC1\xE8\xDE\xED\xE1", u"Αθήνα", true},
      {"932 Shift-JIS", 932, "\x82\xA0\x82\xA2", u"あい", true},
      {"932 lead byte cut by the end", 932, "A\x82", u"A\uFFFD", true},
      {"936 GBK", 936, "\xD6\xD0\xCE\xC4", u"中文", true},
      {"1253 undefined byte", 1253, "A\xAA" "B", u"A\uFFFDB", true},
      {"KOI8-R", 20866, "\xF0\xD2\xC9", u"При", true},
      {"ISO 8859-5", 28595, "\xBF", u"П", true},
      {"UTF-8", 65001, "A\xC3\xA9\xFF" "B", u"A\u00e9\uFFFDB", true},
      {"stops at NUL", 1251, std::string("\xC0\0\xC1", 3), u"А", true},
      {"unknown page reads as 1252", 4711, "\x80", u"\u20ac", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected value, so the check fails if the decoder never writes
    // the flag.
    bool known = !c.known;
    EXPECT_EQ(decodeCodePage(c.page, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                             c.bytes.size(), 254, &known),
              c.text);
    EXPECT_EQ(known, c.known);
  }
}

TEST(CodePageTest, TextIsCutToItsUnits) {
  // Forty bytes, each one letter in 1251, against a limit of 30: the text ends after 30 letters
  // with no mark for the rest.
  const std::string cyrillic(40, '\xC0');
  EXPECT_EQ(decodeCodePage(1251, reinterpret_cast<const uint8_t*>(cyrillic.data()),
                           cyrillic.size(), 30),
            std::u16string(30, u'А'));
}

}  // namespace
}  // namespace lumo::platform
