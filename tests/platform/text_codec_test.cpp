#include <gtest/gtest.h>

#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

TEST(TextCodec, NativePathsRoundTripEveryByte) {
  const std::string cases[] = {
      "/home/ann/Music/x.mp3", "/", "/media/ann/Storage Card", "/tmp/\xff\xfe bad \xc3(",
      "/tmp/name\\with\\backslash", "/tmp/日本/Ελλάδα/😀.mp3", "/tmp/\xed\xa0\x80surrogate-bytes",
      "/tmp/overlong\xc0\xaf",
  };
  for (const auto& native : cases) {
    const std::u16string p = fromNativePath(native);
    EXPECT_EQ(toNativePath(p), native) << native;
  }
  EXPECT_EQ(fromNativePath("/home/ann/x"), u"\\home\\ann\\x");
  // Long names go eight bytes at a time: a separator, a '\' or a non-ASCII
  // byte anywhere in such a run is still mapped.
  const struct {
    std::string native;
    std::u16string program;
  } mapped[] = {
      {"/Music Library/Some Artist Name", u"\\Music Library\\Some Artist Name"},
      {"/abcdefg/hijklmnopq/r", u"\\abcdefg\\hijklmnopq\\r"},
      {"/abcdefghijklmn\\opqrstuv", u"\\abcdefghijklmn\xDC5C" u"opqrstuv"},
      {"/abcdefghijkl\xC3\xA9mnopqrst", u"\\abcdefghijkl\u00E9mnopqrst"},
      {"/abcdefghijkl\xFFmnopqrst", u"\\abcdefghijkl\xDCFFmnopqrst"},
  };
  for (const auto& m : mapped) {
    EXPECT_EQ(fromNativePath(m.native), m.program) << m.native;
    EXPECT_EQ(toNativePath(m.program), m.native) << m.native;
  }
  // A '\' inside a name must not become a separator.
  const std::u16string withBackslash = fromNativePath("/a\\b");
  EXPECT_EQ(withBackslash.find(u'\\', 1), std::u16string::npos);
}

TEST(TextCodec, CaseFolding) {
  EXPECT_TRUE(equalsIgnoreCase(u"Software\\TAVIK", u"software\\tavik"));
  EXPECT_TRUE(equalsIgnoreCase(u"ÄÖÜ", u"äöü"));
  EXPECT_FALSE(equalsIgnoreCase(u"a", u"ab"));
  EXPECT_LT(compareIgnoreCase(u"abc", u"ABD"), 0);
}

}  // namespace
}  // namespace lumo::platform
