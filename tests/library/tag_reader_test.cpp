/*
 * Checks the ID3 reader from outside, through three calls: readId3Tags, decodeTagText and
 * parseTrackNumber. Most tests build a tag from the byte fixtures, write it into a temporary
 * directory, let readId3Tags fill a TrackTags record, and then compare the record, the returned
 * TagReport and the picture file. The TagTextTest group skips the file and passes frame bodies or
 * strings straight to the decoder and the number parser. Larger tests loop over a table and put
 * the case name in SCOPED_TRACE, so a failure says which row broke. The global
 * settings.tagCodePage is shared by all of them; the expected 8-bit text assumes 1252, so a test
 * that changes it has to put that back.
 */
#include "library/tag_reader.h"

#include <gtest/gtest.h>

#include "core/settings.h"

#include <climits>

#include "platform/text_codec.h"
#include "tests/library/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

using platform::fromNativePath;
using platform::u16;
using test::Bytes;
using test::id3Frame;
using test::id3Tag;
using test::id3v1;

// GoogleTest builds a new fixture object for each test, so each one starts with its own dir_.
// Paths go to the reader as UTF-16, while the file helpers take the native form, which is why
// write() converts the path it returns.
class TagReaderTest : public ::testing::Test {
 protected:
  // The default name is the same on each call, so a table loop reuses one path. A test that needs
  // two files side by side must pass different names, as the code page test does.
  std::u16string write(const Bytes& bytes, const std::string& name = "t.mp3") {
    test::writeFile(dir_.file(name), bytes);
    return fromNativePath(dir_.file(name));
  }
  // Nothing in the fixture creates this file, so when it exists the reader wrote it. The extension
  // says nothing about the content: the tests expect PNG or JPEG bytes in it, copied without
  // conversion.
  std::u16string picture() const { return fromNativePath(dir_.file("pic.bmp")); }
  std::string pictureBytes() const { return test::readFile(dir_.file("pic.bmp")); }
  bool pictureExists() const { return test::exists(dir_.file("pic.bmp")); }

  test::TempDir dir_;
};

// Encoding 0 text frame.
Bytes latin(const std::string& s) { return Bytes(1, '\0') + s; }

struct LayoutCase {
  int version;
  const char* title;
  const char* artist;
  const char* album;
  const char* track;
};

TEST_F(TagReaderTest, ReadsTheTextFramesOfEachVersion) {
  const LayoutCase cases[] = {
      {2, "TT2", "TP1", "TAL", "TRK"},
      {3, "TIT2", "TPE1", "TALB", "TRCK"},
      {4, "TIT2", "TPE1", "TALB", "TRCK"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.version);
    // The unknown frame stands between artist and album, so album and track are reached only if
    // the reader steps over it by its size. Its id must have the length the version uses: "XXX"
    // for 2.2, "XXXX" for the others.
    const Bytes frames = id3Frame(c.version, c.title, latin("Song")) +
                         id3Frame(c.version, c.artist, latin("Band")) +
                         id3Frame(c.version, "XXX" + std::string(c.version == 2 ? "" : "X"),
                                  latin("ignored")) +
                         id3Frame(c.version, c.album, latin("Record")) +
                         id3Frame(c.version, c.track, latin("07/15"));
    // The bytes behind the tag are not zero, so they cannot pass for padding; the fields must come
    // from inside the tag alone.
    const std::u16string path = write(id3Tag(c.version, frames, 64) + Bytes(100, '\xAA'));
    TrackTags tags;
    ASSERT_TRUE(readId3Tags(path, tags, u""));
    EXPECT_EQ(tags.title, u"Song");
    EXPECT_EQ(tags.artist, u"Band");
    EXPECT_EQ(tags.album, u"Record");
    // Only the number before the slash counts, and its leading zero does not matter: "07/15" gives
    // 7.
    EXPECT_EQ(tags.trackNumber, 7);
  }
}

TEST_F(TagReaderTest, VersionFourSizesAreSynchsafe) {
  // 200 bytes of text: a plain big-endian size would read 0xC8, the
  // synchsafe one 0x01 0x48.
  const std::string longTitle(199, 'x');
  // The second frame proves that the size is exact. 0x01 0x48 is 1 * 128 + 72 = 200, but read as a
  // plain number it is 328, which would carry the walk beyond the start of TPE1. The title's 199
  // characters stay below the 254-unit limit, so no cut hides an error.
  const std::u16string path =
      write(id3Tag(4, id3Frame(4, "TIT2", latin(longTitle)) + id3Frame(4, "TPE1", latin("A"))));
  TrackTags tags;
  ASSERT_TRUE(readId3Tags(path, tags, u""));
  EXPECT_EQ(tags.title.size(), 199u);
  EXPECT_EQ(tags.artist, u"A");
}

// Each readable frame overwrites the field, so file order decides between duplicates.
TEST_F(TagReaderTest, TheLastOfRepeatedFramesWins) {
  const std::u16string path = write(
      id3Tag(3, id3Frame(3, "TIT2", latin("First")) + id3Frame(3, "TIT2", latin("Second"))));
  TrackTags tags;
  ASSERT_TRUE(readId3Tags(path, tags, u""));
  EXPECT_EQ(tags.title, u"Second");
}

// The data starts with the encoding byte, as in a frame body. When decoded is false, text is only
// a filler and is not compared.
struct TextCase {
  const char* name;
  Bytes data;
  bool decoded;
  std::u16string text;
};

// The encoding byte selects the decoder: 0 for the 8-bit code page, 1 for UTF-16 with a byte-order
// mark, 2 for big-endian UTF-16, 3 for UTF-8. In bad UTF-8, a valid beginning that breaks off
// counts as one piece: F0 9F 41 80 gives U+FFFD for F0 9F, then "A", then U+FFFD for the stray 80.
// A byte that can never continue its lead is a piece of its own, so F4 90 80 80 gives four marks.
TEST(TagTextTest, DecodesEachEncoding) {
  // Lengths are given explicitly because the data holds NUL bytes, which would end a plain C
  // string. Literals are split after a hex escape where the next letter is a hex digit: "\xFE" "A"
  // is two bytes, while "\xFEA" would be read as one escape.
  const TextCase cases[] = {
      {"latin1", Bytes("\0Caf\xE9", 5), true, u"Caf\u00e9"},
      {"cp1252 euro", Bytes("\0\x80", 2), true, u"\u20ac"},
      {"latin1 stops at NUL", Bytes("\0AB\0CD", 6), true, u"AB"},
      {"latin1 empty", Bytes("\0", 1), true, u""},
      {"utf16 LE with BOM", Bytes("\x01\xFF\xFE" "A\0B\0", 7), true, u"AB"},
      {"utf16 BE with BOM", Bytes("\x01\xFE\xFF\0A\0B", 7), true, u"AB"},
      {"utf16 odd byte dropped", Bytes("\x01\xFF\xFE" "A\0B", 6), true, u"A"},
      {"utf16 stops at NUL", Bytes("\x01\xFF\xFE" "A\0\0\0B\0", 9), true, u"A"},
      {"BOM wins over encoding 3", Bytes("\x03\xFF\xFE" "A\0", 5), true, u"A"},
      {"utf16 BE without BOM", Bytes("\x02\0A", 3), true, u"A"},
      {"encoding 1 without BOM", Bytes("\x01\0A", 3), false, u""},
      {"utf8", Bytes("\x03" "Caf\xC3\xA9", 6), true, u"Caf\u00e9"},
      {"utf8 three bytes", Bytes("\x03\xE2\x82\xAC", 4), true, u"\u20ac"},
      // Each ill-formed piece becomes one U+FFFD; the text goes on after it.
      {"utf8 stray byte", Bytes("\x03" "Ca\x9F" "fe", 6), true, u"Ca\uFFFDfe"},
      {"utf8 bad \\xff and the rest", Bytes("\x03" "bad \xFF" "rest", 10), true,
       u"bad \uFFFDrest"},
      {"utf8 two stray bytes: two marks", Bytes("\x03" "A\x80\xBF" "B", 5), true,
       u"A\uFFFD\uFFFDB"},
      {"utf8 sequence cut by the end", Bytes("\x03" "A\xC3", 3), true, u"A\uFFFD"},
      {"utf8 sequence cut by ASCII", Bytes("\x03" "A\xE2\x82" "B", 5), true, u"A\uFFFDB"},
      {"utf8 four bytes: a surrogate pair", Bytes("\x03\xF0\x9F\x98\x80" "A", 6), true,
       u"\U0001F600A"},
      {"utf8 four bytes, rare CJK", Bytes("\x03\xF0\xA0\x80\x8B", 5), true, u"\U0002000B"},
      {"utf8 four bytes cut by the end", Bytes("\x03" "A\xF0\x9F\x98", 4), true, u"A\uFFFD"},
      {"utf8 four bytes, bad continuation", Bytes("\x03" "A\xF0\x9F\x41\x80", 6), true,
       u"A\uFFFDA\uFFFD"},
      {"utf8 overlong two bytes", Bytes("\x03" "A\xC0\xAF" "B", 5), true,
       u"A\uFFFD\uFFFDB"},
      {"utf8 four bytes, overlong", Bytes("\x03" "A\xF0\x80\x80\x80", 6), true,
       u"A\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"utf8 past U+10FFFF keeps the rest", Bytes("\x03\xF4\x90\x80\x80" "Album", 10), true,
       u"\uFFFD\uFFFD\uFFFD\uFFFDAlbum"},
      {"utf8 encoded surrogate", Bytes("\x03\xED\xA0\x80" "x", 5), true,
       u"\uFFFD\uFFFD\uFFFDx"},
      {"utf8 lead byte F8", Bytes("\x03" "A\xF8\x88" "B", 5), true, u"A\uFFFD\uFFFDB"},
      {"utf8 still stops at NUL", Bytes("\x03" "A\xFF\0B", 5), true, u"A\uFFFD"},
      {"encoding 4", Bytes("\x04" "A", 2), false, u""},
      {"no encoding byte", Bytes(), false, u""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The start value is not empty, so a row that expects empty text passes only if the decoder
    // really clears the output.
    std::u16string out = u"unchanged";
    const bool ok = decodeTagText(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(),
                                  &out);
    EXPECT_EQ(ok, c.decoded);
    // The output is compared only after success; what a failed call leaves in it is not fixed by
    // this test.
    if (ok) {
      EXPECT_EQ(out, c.text);
    }
  }
}

// The limit counts UTF-16 units of the result, not bytes of the input. All three inputs hold 300
// characters, yet they take about 300 bytes in Latin-1 and about 600 in UTF-16 and UTF-8, and each
// must come out at the same length.
TEST(TagTextTest, TextIsCutTo254Characters) {
  const std::string latinText(300, 'a');
  std::u16string utf16Text;
  for (int i = 0; i < 300; ++i) utf16Text += u'\u00e9';
  Bytes utf16 = Bytes("\x01\xFF\xFE", 3);
  // The low byte goes first to match the FF FE mark: U+00E9 is stored as E9 00.
  for (char16_t u : utf16Text) utf16 += Bytes{char(u & 0xFF), char(u >> 8)};
  Bytes utf8 = "\x03";
  for (int i = 0; i < 300; ++i) utf8 += "\xC3\xA9";
  for (const Bytes& data : {Bytes(1, '\0') + latinText, utf16, utf8}) {
    std::u16string out;
    ASSERT_TRUE(decodeTagText(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &out));
    EXPECT_EQ(out.size(), kTagTextUnits);
  }
}

// A surrogate pair is never split by the 254-unit limit.
TEST(TagTextTest, APairDoesNotStraddleTheLimit) {
  // 253 letters leave room for one unit, but the emoji needs two. It is dropped whole, so the
  // result has 253 units and not 254 with half a pair at the end.
  const Bytes data = "\x03" + std::string(253, 'a') + "\xF0\x9F\x98\x80";
  std::u16string out;
  ASSERT_TRUE(decodeTagText(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &out));
  EXPECT_EQ(out, std::u16string(253, u'a'));
}

// Parsing skips leading spaces, accepts a sign and stops at the first character that is not a
// digit. Text without a leading number gives 0, so "A1" and "/9" do too, and a value too large for
// 32 bits is held at INT32_MAX instead of wrapping.
TEST(TagTextTest, TrackNumbers) {
  const struct {
    std::u16string text;
    int32_t number;
  } cases[] = {
      {u"07/15", 7}, {u"3/12", 3}, {u"A1", 0}, {u"", 0}, {u"  +4", 4},
      {u"-2", -2},   {u"12x", 12}, {u"/9", 0}, {u"99999999999", INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(parseTrackNumber(c.text), c.number);
}

// Encoding 1 needs a byte-order mark and "AB" is none, so the frame cannot be decoded. The tag
// still counts as found, and the title keeps what the caller had put there.
TEST_F(TagReaderTest, UnknownEncodingLeavesTheField) {
  const std::u16string path = write(id3Tag(3, id3Frame(3, "TIT2", Bytes("\x01" "AB", 3))));
  TrackTags tags;
  tags.title = u"kept";
  ASSERT_TRUE(readId3Tags(path, tags, u""));
  EXPECT_EQ(tags.title, u"kept");
}

// A JPEG as the tag stores it unsynchronised, and as it reads back.
const Bytes kJpegUnsync("\xFF\xD8\xFF\x00\xE0\x01\xFF\x00\x02\xFF\xD9tail", 15);
// This is kJpegUnsync with the zero after FF removed in two places, FF 00 E0 to FF E0 and FF 00 02
// to FF 02, and cut behind the end marker FF D9. 15 bytes less two zeros less the four of "tail"
// leaves these 9.
const Bytes kJpegPlain("\xFF\xD8\xFF\xE0\x01\xFF\x02\xFF\xD9", 9);
const Bytes kPng("\x89PNG\r\n\x1A\n\x00\x01", 10);

// Lays out an APIC body in the order the reader must walk it: encoding byte, MIME type and NUL,
// picture type, description and NUL, then the image itself.
Bytes apic(const std::string& mime, const Bytes& picture) {
  return Bytes(1, '\0') + mime + Bytes(1, '\0') + '\x03' + "cover" + Bytes(1, '\0') + picture;
}

// An "APIC" whose description is in the given encoding and bytes (with
// their terminator), as eyeD3 and mutagen write UTF-16 ones.
Bytes apicDescribed(char encoding, const std::string& mime, const Bytes& description,
                    const Bytes& picture) {
  return Bytes(1, encoding) + mime + Bytes(1, '\0') + '\x03' + description + picture;
}

// "co" in UTF-16LE with its byte-order mark and 16-bit terminator.
const Bytes kUtf16Description("\xFF\xFE" "c\0o\0\0\0", 8);

// The image begins only after the description, whose terminator is one zero byte or two depending
// on the encoding. For "A" after a byte-order mark the bytes are FF FE 41 00 00 00: the first two
// zeros in a row are at offsets 3 and 4, but the terminator is the pair at 4 and 5. An FF inside
// the description must not be taken for the start of a JPEG either.
TEST_F(TagReaderTest, ExtractsPictures) {
  const struct {
    const char* name;
    Bytes tag;
    Bytes written;
  } cases[] = {
      {"png", id3Tag(3, id3Frame(3, "APIC", apic("image/png", kPng))), kPng},
      {"jpeg as is", id3Tag(3, id3Frame(3, "APIC", apic("image/jpeg", kJpegPlain))), kJpegPlain},
      {"jpeg unsynchronised", id3Tag(4, id3Frame(4, "APIC", apic("image/jpeg", kJpegUnsync))),
       kJpegPlain},
      {"second picture wins",
       id3Tag(3, id3Frame(3, "APIC", apic("image/png", kPng)) +
                     id3Frame(3, "APIC", apic("image/jpeg", kJpegPlain))),
       kJpegPlain},
      {"version 2.2", id3Tag(2, id3Frame(2, "PIC", Bytes(1, '\0') + "PNG" + '\x03' + "d" +
                                                       Bytes(1, '\0') + kPng)),
       kPng},
      {"no slash: empty file", id3Tag(3, id3Frame(3, "APIC", Bytes("\0imagejpeg\0\x03\0\xFF\xD8", 14))),
       Bytes()},
      {"slash at the frame's end", id3Tag(3, id3Frame(3, "APIC", Bytes("\0image/", 7))), Bytes()},
      {"start byte missing", id3Tag(3, id3Frame(3, "APIC", Bytes("\0image/png\0\x03\0", 13))),
       Bytes()},
      // The byte-order mark FF FE of a UTF-16 description is not a JPEG.
      {"UTF-16 description with BOM",
       id3Tag(3, id3Frame(3, "APIC",
                          apicDescribed('\x01', "image/jpeg", kUtf16Description, kJpegPlain))),
       kJpegPlain},
      // "A" is 41 00: its high byte and the first terminator byte must not
      // be taken for the 16-bit zero, which stands on an even offset.
      {"UTF-16 terminator on an even offset",
       id3Tag(3, id3Frame(3, "APIC", apicDescribed('\x01', "image/png",
                                                   Bytes("\xFF\xFE" "A\0\0\0", 6), kPng))),
       kPng},
      {"UTF-16BE description",
       id3Tag(4, id3Frame(4, "APIC", apicDescribed('\x02', "image/jpeg",
                                                   Bytes("\0\xFF\0\0", 4), kJpegPlain))),
       kJpegPlain},
      {"Latin-1 description holding 0xFF",
       id3Tag(3, id3Frame(3, "APIC", apicDescribed('\0', "image/jpeg", Bytes("\xFF\0", 2),
                                                   kJpegPlain))),
       kJpegPlain},
      {"version 2.2 with a UTF-16 description",
       id3Tag(2, id3Frame(2, "PIC", Bytes(1, '\x01') + "JPG" + '\x03' + kUtf16Description +
                                        kJpegPlain)),
       kJpegPlain},
      {"UTF-16 description without terminator",
       id3Tag(3, id3Frame(3, "APIC", apicDescribed('\x01', "image/jpeg", Bytes("\xFF\xFE" "c\0", 4),
                                                   Bytes()))),
       Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = write(c.tag + Bytes(16, '\0'));
    TrackTags tags;
    ASSERT_TRUE(readId3Tags(path, tags, picture()));
    // A picture frame without a usable image still leaves a file, an empty one, so existence and
    // content are checked apart. The rows share one path, so the content check also shows that old
    // data is replaced: the 9-byte JPEG written after the 10-byte PNG must not keep a tenth byte.
    ASSERT_TRUE(pictureExists());
    EXPECT_EQ(pictureBytes(), c.written);
  }
}

// The tag is read and reported as found even though its picture is not written out.
TEST_F(TagReaderTest, NoPictureFileWithoutAPicturePath) {
  const std::u16string path = write(id3Tag(3, id3Frame(3, "APIC", apic("image/png", kPng))));
  TrackTags tags;
  ASSERT_TRUE(readId3Tags(path, tags, u""));
  EXPECT_FALSE(pictureExists());
}

TEST_F(TagReaderTest, ReadsId3v1) {
  // An ID3v1 tag is the last 128 bytes of a file, so the filler in front makes the reader look
  // from the end. The space closing "Album Name " must be trimmed.
  const std::u16string path =
      write(Bytes(500, '\x55') + id3v1("Abcd", "Caf\xE9", "Album Name ", 5));
  TrackTags tags;
  ASSERT_TRUE(readId3Tags(path, tags, picture()));
  EXPECT_EQ(tags.title, u"Abcd");
  EXPECT_EQ(tags.artist, u"Caf\u00e9");
  EXPECT_EQ(tags.album, u"Album Name");
  EXPECT_EQ(tags.trackNumber, 5);
  EXPECT_FALSE(pictureExists());
}

// "TagCodePage" names the code page of ID3v1 text and of ID3v2 frames
// marked Latin-1; the other encodings are not touched by it.
TEST_F(TagReaderTest, EightBitTextIsReadInTheTagCodePage) {
  // A failed ASSERT returns from the test at once. The destructor runs on that path as well, so
  // later tests still find 1252.
  struct Restore {
    ~Restore() { settings.tagCodePage = 1252; }
  } restore;
  const Bytes privet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in CP1251
  const std::u16string v1 = write(id3v1(privet, privet, "Album", 2), "v1.mp3");
  const std::u16string v2 = write(
      id3Tag(3, id3Frame(3, "TIT2", latin(privet)) +
                    id3Frame(3, "TPE1", Bytes("\x03", 1) + "\xD0\x9F\xD1\x80")),  // UTF-8 "Пр"
      "v2.mp3");
  const struct {
    uint32_t page;
    std::u16string title;
  } cases[] = {
      {1252, u"\u00cf\u00f0\u00e8\u00e2\u00e5\u00f2"},
      {1251, u"Привет"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // The files are written once and only the setting changes, so the page is applied at reading
    // time: byte CF becomes U+00CF under 1252 and "П" under 1251. The UTF-8 artist must stay the
    // same in both rounds.
    settings.tagCodePage = c.page;
    TrackTags a, b;
    ASSERT_TRUE(readId3Tags(v1, a, u""));
    ASSERT_TRUE(readId3Tags(v2, b, u""));
    EXPECT_EQ(a.title, c.title);
    EXPECT_EQ(a.artist, c.title);
    EXPECT_EQ(b.title, c.title);
    EXPECT_EQ(b.artist, u"Пр");
  }
}

TEST_F(TagReaderTest, Id3v1WithoutTrackByte) {
  const std::u16string path = write(id3v1("T", "A", "B"));
  TrackTags tags;
  // A value other than 0 tells a field left alone from one set to 0.
  tags.trackNumber = 9;
  ASSERT_TRUE(readId3Tags(path, tags, u""));
  EXPECT_EQ(tags.trackNumber, 9);
}

// Which tag a file yields: the ID3v2 one, the ID3v1 one after it, or none.
TEST_F(TagReaderTest, ChoosesBetweenTheTags) {
  const Bytes v1 = id3v1("Old", "", "");
  // Writes a header whose size field need not match what follows. The size leaves out the ten
  // header bytes, so 10 stands for a tag of 20 bytes in all, and it is stored with seven bits per
  // byte.
  auto header = [](int version, uint32_t size) {
    return Bytes("ID3") + char(version) + Bytes(2, '\0') + test::synchsafe(size);
  };
  using F = TagFault;
  // The found flag and the fault are separate answers. A rejected ID3v2 header is reported as a
  // fault, yet the ID3v1 tag behind it is still read, giving "Old". Once the ID3v2 tag is
  // accepted, the ID3v1 tag is not consulted, even if the title stays empty or a frame inside is
  // broken, such as the one claiming 4096 bytes with four present.
  const struct {
    const char* name;
    Bytes file;
    bool found;
    std::u16string title;
    TagFault fault;
  } cases[] = {
      {"neither tag", Bytes(300, 'x'), false, u"", F::NoTag},
      {"v2 without a title hides v1", id3Tag(3, id3Frame(3, "TPE1", latin("A"))) + v1, true, u"",
       F::None},
      {"version 5 is rejected", header(5, 20) + Bytes(20, '\0') + v1, true, u"Old",
       F::UnknownVersion},
      {"v2.2 of 15 bytes is too small", header(2, 5) + Bytes(5, '\0') + v1, true, u"Old",
       F::TagTooSmall},
      {"v2.3 of 19 bytes is too small", header(3, 9) + Bytes(9, '\0') + v1, true, u"Old",
       F::TagTooSmall},
      {"v2.3 of 20 bytes is a tag", header(3, 10) + Bytes(10, '\0') + v1, true, u"", F::None},
      {"tag larger than the file", header(3, 1u << 26) + id3Frame(3, "TIT2", latin("New")) + v1,
       true, u"Old", F::TagPastFile},
      {"header cut short", Bytes("ID3\x03\0", 5), false, u"", F::HeaderCut},
      {"frame size past the tag", id3Tag(3, Bytes("TIT2\0\0\x10\0\0\0\0abc", 14)) + v1, true, u"",
       F::FramePastTag},
      {"extended header ends the walk",
       id3Tag(3, Bytes("\0\0\0\x06\0\0\0\0\0\0", 10) + id3Frame(3, "TIT2", latin("New")), 0,
              0x40),
       true, u"", F::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = write(c.file);
    TrackTags tags;
    const TagReport r = readId3Tags(path, tags, u"");
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.fault, c.fault);
    // The message is empty exactly when there is no fault, so callers can test either one.
    EXPECT_EQ(r.faultText.empty(), c.fault == F::None) << r.faultText;
    EXPECT_EQ(tags.title, c.title);
  }
}

// Which frames the walk reads and where it stops, and why.
TEST_F(TagReaderTest, FrameWalk) {
  using F = TagFault;
  // Placed after the odd frame, this title shows whether the walk goes on; placed before it, that
  // fields already read survive the stop.
  const Bytes title = id3Frame(3, "TIT2", latin("Song"));
  // A zero byte where an id should start is padding and ends the walk without a fault, while a
  // malformed id or an oversized frame ends it with one. Empty frames and unknown encodings cost
  // only the frame itself, and the tag counts as found in every row.
  const struct {
    const char* name;
    Bytes frames;
    std::u16string title;
    TagFault fault;
  } cases[] = {
      // A widely used desktop player begins its tags so.
      {"frames of size 0 are passed over",
       id3Frame(3, "TENC", Bytes()) + id3Frame(3, "TCOP", Bytes()) + title, u"Song", F::None},
      {"padding ends the walk", title + Bytes(20, '\0') + id3Frame(3, "TALB", latin("X")), u"Song",
       F::None},
      {"a lower-case id ends the walk", id3Frame(3, "tit2", latin("Bad")) + title, u"",
       F::BadFrameId},
      {"an id with a space ends the walk", title + id3Frame(3, "TIT ", latin("Bad")), u"Song",
       F::BadFrameId},
      {"digits are allowed", id3Frame(3, "TYE1", latin("1999")) + title, u"Song", F::None},
      {"a frame that does not fit ends the walk",
       title + Bytes("TALB\0\0\x01\0\0\0\0x", 11), u"Song", F::FramePastTag},
      {"unknown encoding passes one frame over",
       id3Frame(3, "TIT2", Bytes("\x07" "A", 2)) + id3Frame(3, "TPE1", latin("B")), u"",
       F::UnknownEncoding},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackTags tags;
    const TagReport r = readId3Tags(write(id3Tag(3, c.frames)), tags, u"");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.fault, c.fault) << r.faultText;
    EXPECT_EQ(tags.title, c.title);
  }
  // Version 2.2: three-character ids.
  TrackTags tags;
  // An empty frame in version 2.2 is a bare header of six bytes, against ten in later versions, so
  // a walk with the wrong step would miss TT2.
  const TagReport r = readId3Tags(
      write(id3Tag(2, id3Frame(2, "TEN", Bytes()) + id3Frame(2, "TT2", latin("Old")))), tags, u"");
  EXPECT_EQ(r.fault, F::None);
  EXPECT_EQ(tags.title, u"Old");
}

TEST_F(TagReaderTest, FaultsNameTheFormatAndTheFrame) {
  // The frame claims 5000 bytes but carries ten. Version 2.3 stores frame sizes as plain
  // big-endian numbers, hence be32 and not synchsafe.
  const Bytes past = Bytes("APIC", 4) + test::be32(5000) + Bytes(2, '\0') + Bytes(10, 'x');
  TrackTags tags;
  TagReport r = readId3Tags(write(id3Tag(3, past)), tags, u"");
  EXPECT_EQ(r.faultText, "ID3v2.3 frame 'APIC' runs past the tag");
  // The size field is 10, giving a complete tag of 20 bytes, so the version is the only thing left
  // to object to.
  r = readId3Tags(write(Bytes("ID3\x05\0\0\0\0\0\x0A", 10) + Bytes(10, '\0')), tags, u"");
  EXPECT_EQ(r.faultText, "ID3v2.5 is not a known version");
  r = readId3Tags(fromNativePath(dir_.file("absent.mp3")), tags, u"");
  EXPECT_EQ(r.fault, TagFault::CannotOpen);
}

// A WAVE file may carry its ID3v2 tag in an "id3 " or "ID3 " chunk.
TEST_F(TagReaderTest, ReadsTheId3ChunkOfAWaveFile) {
  const Bytes tag = id3Tag(3, id3Frame(3, "TIT2", latin("Chunked")), 7);
  const Bytes fmt = test::chunk("fmt ", test::waveFormat(1, 1, 8000, 16000, 2, 16));
  // RIFF pads chunks of odd length to an even offset, but the fixture adds no pad byte. The table
  // appends one in one row and leaves it out in another, and the reader must find the next chunk
  // in both.
  const Bytes odd = test::chunk("data", Bytes(3, '\0'));
  const struct {
    const char* name;
    Bytes file;
    std::u16string title;
  } cases[] = {
      {"id3 after data", test::riffWave(fmt + test::chunk("data", Bytes(16, '\0')) +
                                        test::chunk("id3 ", tag)),
       u"Chunked"},
      {"ID3 before data",
       test::riffWave(fmt + test::chunk("ID3 ", tag) + test::chunk("data", Bytes(16, '\0'))),
       u"Chunked"},
      {"after an odd chunk and its pad byte",
       test::riffWave(fmt + odd + Bytes(1, '\0') + test::chunk("id3 ", tag)), u"Chunked"},
      {"after an odd chunk without a pad byte", test::riffWave(fmt + odd + test::chunk("id3 ", tag)),
       u"Chunked"},
      {"the first of two", test::riffWave(fmt + test::chunk("id3 ", tag) +
                                          test::chunk("id3 ", id3Tag(3, id3Frame(3, "TIT2",
                                                                                 latin("Second"))))),
       u"Chunked"},
      {"a tag at the start wins",
       id3Tag(3, id3Frame(3, "TIT2", latin("Leading"))) + test::riffWave(fmt + test::chunk("id3 ", tag)),
       u"Leading"},
      {"no id3 chunk", test::riffWave(fmt + test::chunk("data", Bytes(16, '\0'))), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackTags tags;
    const TagReport r = readId3Tags(write(c.file, "t.wav"), tags, u"");
    // Only the row without an ID3 chunk expects an empty title, so the title doubles as the
    // expected found flag.
    EXPECT_EQ(r.found, !c.title.empty());
    EXPECT_EQ(tags.title, c.title);
  }
}

// A file that cannot be opened must not create a picture file, not even the empty one that an
// unusable picture frame leaves.
TEST_F(TagReaderTest, MissingFileLeavesTheRecord) {
  TrackTags tags;
  tags.title = u"kept";
  EXPECT_FALSE(readId3Tags(fromNativePath(dir_.file("absent.mp3")), tags, picture()).found);
  EXPECT_EQ(tags.title, u"kept");
  EXPECT_FALSE(pictureExists());
}

}  // namespace
}  // namespace lumo
