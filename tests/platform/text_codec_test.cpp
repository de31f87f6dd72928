/*
 * Checks the conversion between native byte paths and the '\'-separated UTF-16 form, and the
 * comparisons that ignore case. The round trip must give back the exact bytes, even when they are
 * not valid UTF-8, since such file names could not be opened otherwise.
 */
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
  // A '\' inside a name must not become a separator.
  const std::u16string withBackslash = fromNativePath("/a\\b");
  // The search starts at 1 because position 0 is the separator made from the leading '/'.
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
