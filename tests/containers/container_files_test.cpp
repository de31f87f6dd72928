// FLAC, Ogg Vorbis, Opus, M4A and WMA files read through the media file
// reader with the TagLib back end installed: what other tools (ffmpeg,
// mutagen: scripts/make-tag-fixtures) wrote, and damaged copies of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "library/container_tags.h"
#include "library/media_file_reader.h"
#include "platform/container_tags.h"
#include "platform/taglib/taglib_container_reader.h"
#include "platform/text_codec.h"
#include "tests/support/backends.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

using platform::ContainerFormat;
using platform::fromNativePath;
using Bytes = std::string;

using RealContainerTags =
    test::RealBackend<platform::ContainerTagReader, &platform::makeTagLibContainerReader>;

// The fixtures, made once for the whole binary.
class Fixtures {
 public:
  static const std::string& dir() {
    static Fixtures f;
    return f.dir_.path();
  }

 private:
  Fixtures() {
    const std::string cmd = std::string(LUMO_SOURCE_DIR) + "/scripts/make-tag-fixtures '" +
                            dir_.path() + "' 0.5 64";
    made_ = std::system(cmd.c_str()) == 0;
  }
  test::TempDir dir_;
  bool made_ = false;
};

// The front cover the fixture script writes: 64 bytes, JPEG start and end.
Bytes frontCover() {
  Bytes b = "\xFF\xD8\xFF\xE0";
  for (int i = 0; b.size() < 62; ++i) b += char(i);
  return b + "\xFF\xD9";
}

class ContainerFilesTest : public ::testing::Test {
 protected:
  std::u16string fixture(const std::string& name) {
    return fromNativePath(Fixtures::dir() + "/" + name);
  }
  std::u16string write(const std::string& name, const Bytes& bytes) {
    test::writeFile(dir_.file(name), bytes);
    return fromNativePath(dir_.file(name));
  }

  RealContainerTags tags_;
  test::TempDir dir_;
  MediaFileReader reader_;
};

struct FileCase {
  const char* file;
  ContainerFormat format;
  std::u16string title, artist, album;
  int32_t track;
  uint32_t ms;
  bool picture;  // the front cover
};

TEST_F(ContainerFilesTest, EachFormatGivesItsTagsPictureAndLength) {
  const FileCase cases[] = {
      {"flac.flac", ContainerFormat::Flac, u"Флак – заглавие", u"Артист flac", u"Album flac", 3,
       500, true},
      {"vorbis.ogg", ContainerFormat::OggVorbis, u"Vorbis ヴォルビス", u"Артист vorbis",
       u"Album vorbis", 3, 500, true},
      {"opus.opus", ContainerFormat::OggOpus, u"Opus \U0001F600 Ωμέγα", u"Артист opus",
       u"Album opus", 3, 500, true},
      {"oggflac.oga", ContainerFormat::OggFlac, u"Ogg FLAC ქართული", u"Артист oggflac",
       u"Album oggflac", 3, 500, true},
      // The edit list's length, not the media header's 628 ms with the
      // encoder's priming.
      {"aac.m4a", ContainerFormat::Mp4, u"AAC – 中文标题", u"Артист aac", u"Album aac", 3, 500,
       true},
      // Two whole WMA frames of 2048 samples at 8 kHz.
      {"wma.wma", ContainerFormat::Asf, u"WMA Überschrift", u"Артист wma", u"Album wma", 3, 512,
       true},
      {"plain.flac", ContainerFormat::Flac, u"", u"", u"", 0, 500, false},
      // The Vorbis comment of the FLAC stream, not the ID3v2 tag in front.
      {"upper.FLAC", ContainerFormat::Flac, u"Upper", u"", u"", 0, 500, false},
  };
  const std::u16string picturePath = fromNativePath(dir_.file("picture.bmp"));
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    test::writeFile(dir_.file("picture.bmp"), "stale");
    std::remove(dir_.file("picture.bmp").c_str());
    ASSERT_TRUE(reader_.openFile(fixture(c.file))) << reader_.probeReport().faultText;
    EXPECT_EQ(reader_.kind(), MediaFileReader::KindContainer);
    EXPECT_EQ(reader_.containerFormat(), c.format);
    EXPECT_EQ(reader_.durationMs(), c.ms);
    TrackTags tags;
    const TagReport report = reader_.readTags(tags, picturePath);
    EXPECT_EQ(report.found, c.picture || !c.title.empty()) << report.faultText;
    EXPECT_EQ(tags.title, c.title);
    EXPECT_EQ(tags.artist, c.artist);
    EXPECT_EQ(tags.album, c.album);
    EXPECT_EQ(tags.trackNumber, c.track);
    EXPECT_EQ(test::exists(dir_.file("picture.bmp")), c.picture);
    if (c.picture) {
      EXPECT_EQ(test::readFile(dir_.file("picture.bmp")), frontCover());
    }
    // The list rows' title: the tag's, else the file name.
    EXPECT_EQ(reader_.trackTitle(fixture(c.file)),
              c.title.empty() ? fileNameTitle(fixture(c.file)) : c.title);
    reader_.closeFile();
    EXPECT_EQ(reader_.durationMs(), 0u);
  }
}

TEST_F(ContainerFilesTest, LongTextsAreCutTo254UnitsWithoutSplittingAPair) {
  platform::ContainerFacts facts;
  facts.hasTag = true;
  facts.title = std::u16string(253, u'a') + u"\U0001F600";
  facts.album = std::u16string(300, u'b');
  TrackTags tags;
  ASSERT_TRUE(containerTags(facts, ContainerFormat::Flac, tags, nullptr).found);
  EXPECT_EQ(tags.title, std::u16string(253, u'a'));
  EXPECT_EQ(tags.album.size(), kTagTextUnits);
}

// --- damaged files -------------------------------------------------------

uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}
uint64_t le64(const Bytes& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}

// The offsets where the header structures of each format begin and end:
// FLAC metadata blocks up to the first audio frame; Ogg pages up to the
// first page of audio; MP4 top-level boxes and those inside "moov"; ASF
// objects inside the header object (whose end, where the audio begins, is
// left out: a file cut there still holds its whole header).
std::vector<size_t> flacBlocks(const Bytes& f) {
  std::vector<size_t> at{0, 4};
  for (size_t p = 4; p + 4 <= f.size();) {
    const bool last = uint8_t(f[p]) & 0x80;
    p += 4 + (be32(f, p) & 0xFFFFFF);
    at.push_back(p);
    if (last) break;
  }
  return at;
}
std::vector<size_t> oggHeaderPages(const Bytes& f) {
  std::vector<size_t> at;
  for (size_t p = 0; p + 27 <= f.size();) {
    at.push_back(p);
    const uint64_t granule = le64(f, p + 6);
    if (p > 0 && granule != 0 && granule != UINT64_MAX) break;
    const uint8_t n = uint8_t(f[p + 26]);
    size_t body = 0;
    for (uint8_t i = 0; i < n; ++i) body += uint8_t(f[p + 27 + i]);
    p += 27 + n + body;
  }
  return at;
}
std::vector<size_t> mp4Boxes(const Bytes& f) {
  std::vector<size_t> at;
  for (size_t p = 0; p + 8 <= f.size();) {
    at.push_back(p);
    const size_t size = be32(f, p);
    if (f.compare(p + 4, 4, "moov") == 0) {
      for (size_t q = p + 8; q + 8 <= p + size; q += be32(f, q)) at.push_back(q);
    }
    if (size < 8) break;
    p += size;
  }
  return at;
}
std::vector<size_t> asfHeaderObjects(const Bytes& f) {
  std::vector<size_t> at{0, 16, 30};
  const size_t end = size_t(le64(f, 16));
  for (size_t p = 30; p + 24 <= end; p += size_t(le64(f, p + 16))) at.push_back(p);
  at.pop_back();  // the last object runs to the end of the header
  return at;
}

// The first byte of the Ogg page that holds the comment packet's body.
size_t secondOggPageBody(const Bytes& f) {
  const size_t second = oggHeaderPages(f).at(1);
  return second + 27 + uint8_t(f[second + 26]) + 10;
}

// The block of type `type` in a FLAC file: its header's offset.
size_t flacBlockOfType(const Bytes& f, uint8_t type) {
  for (size_t p = 4; p + 4 <= f.size(); p += 4 + (be32(f, p) & 0xFFFFFF)) {
    if ((uint8_t(f[p]) & 0x7F) == type) return p;
  }
  return Bytes::npos;
}

struct HostileCase {
  std::string name;
  std::string extension;
  Bytes file;
};

TEST_F(ContainerFilesTest, DamagedFilesGiveAnEmptyResult) {
  std::vector<HostileCase> cases;
  const struct {
    const char* file;
    std::vector<size_t> (*cuts)(const Bytes&);
  } formats[] = {
      {"flac.flac", flacBlocks},       {"vorbis.ogg", oggHeaderPages},
      {"opus.opus", oggHeaderPages},   {"oggflac.oga", oggHeaderPages},
      {"aac.m4a", mp4Boxes},
      {"wma.wma", asfHeaderObjects},
  };
  for (const auto& f : formats) {
    const Bytes whole = test::readFile(Fixtures::dir() + "/" + f.file);
    const std::string ext = std::string(f.file).substr(std::string(f.file).find('.'));
    for (size_t cut : f.cuts(whole)) {
      cases.push_back({std::string(f.file) + " cut at " + std::to_string(cut), ext,
                       whole.substr(0, cut)});
      // Half-way into the structure that begins there, too.
      cases.push_back({std::string(f.file) + " cut at " + std::to_string(cut + 5), ext,
                       whole.substr(0, cut + 5)});
    }
    // Garbage behind the format's leading bytes.
    Bytes garbage = whole.substr(0, 32);
    for (int i = 0; i < 2000; ++i) garbage += char((i * 7919) >> 3);
    cases.push_back({std::string(f.file) + " then garbage", ext, garbage});
  }
  const Bytes flac = test::readFile(Fixtures::dir() + "/flac.flac");
  {
    // A PICTURE block whose length runs past the end of the file.
    Bytes b = flac;
    const size_t at = flacBlockOfType(b, 6);
    b[at + 1] = '\x7F';
    cases.push_back({"FLAC picture block past the file", ".flac", b});
  }
  for (const char* name : {"vorbis.ogg", "opus.opus"}) {
    Bytes b = test::readFile(Fixtures::dir() + "/" + name);
    b[secondOggPageBody(b)] ^= 0x01;  // the comment page no longer matches its CRC
    cases.push_back({std::string(name) + " comment page with a bad CRC", ".ogg", b});
  }
  {
    // An MP4 "moov" box that claims more bytes than the file holds.
    Bytes b = test::readFile(Fixtures::dir() + "/aac.m4a");
    for (size_t p : mp4Boxes(b)) {
      if (b.compare(p + 4, 4, "moov") == 0) b[p] = '\x7F';
    }
    cases.push_back({"MP4 moov past the file", ".m4a", b});
  }
  for (const char* ext : {".flac", ".ogg", ".opus", ".m4a", ".wma"}) {
    cases.push_back({std::string("empty ") + ext, ext, Bytes()});
  }

  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = write("hostile" + c.extension, c.file);
    EXPECT_FALSE(reader_.openFile(path));
    EXPECT_EQ(reader_.durationMs(), 0u);
    EXPECT_FALSE(reader_.probeReport().faultText.empty());
    TrackTags tags;
    static_cast<void>(reader_.readTags(tags, u""));
    EXPECT_EQ(tags.title, u"");
    EXPECT_EQ(tags.album, u"");
    reader_.closeFile();
  }
}

// --- the leading bytes ---------------------------------------------------

TEST(ContainerFormatTest, LeadingBytesNameTheFormat) {
  const Bytes oggPage = Bytes("OggS\0\x02", 6) + Bytes(20, '\0') + Bytes("\x01\x1E", 2);
  const struct {
    const char* name;
    Bytes head;
    ContainerFormat format;
  } cases[] = {
      {"FLAC", "fLaC\0\0\0\x22", ContainerFormat::Flac},
      {"MP4", Bytes("\0\0\0\x20" "ftypM4A ", 12), ContainerFormat::Mp4},
      {"ASF", Bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16),
       ContainerFormat::Asf},
      {"Ogg Vorbis", oggPage + "\x01vorbis", ContainerFormat::OggVorbis},
      {"Opus", oggPage + "OpusHead", ContainerFormat::OggOpus},
      {"Ogg FLAC", oggPage + "\x7F" "FLAC", ContainerFormat::OggFlac},
      {"Ogg Speex: not read here", oggPage + "Speex   ", ContainerFormat::None},
      {"Ogg page cut before its packet", oggPage, ContainerFormat::None},
      {"Ogg with a segment count past the bytes",
       Bytes("OggS\0\x02", 6) + Bytes(20, '\0') + "\xFF", ContainerFormat::None},
      {"ASF cut short", Bytes("\x30\x26\xB2\x75\x8E\x66", 6), ContainerFormat::None},
      {"MPEG audio", "\xFF\xFB\x90\x64", ContainerFormat::None},
      {"RIFF WAVE", "RIFF\x24\0\0\0WAVEfmt ", ContainerFormat::None},
      {"nothing", "", ContainerFormat::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::sniffContainerFormat(reinterpret_cast<const uint8_t*>(c.head.data()),
                                             c.head.size()),
              c.format);
  }
}

// Without the TagLib reader installed, a container file is refused with a
// fault that says why, and its length is 0.
TEST(ContainerFallbackTest, WithoutTheTagLibraryNothingIsRead) {
  test::TempDir dir;
  test::writeFile(dir.file("a.flac"), test::readFile(Fixtures::dir() + "/flac.flac"));
  MediaFileReader reader;
  EXPECT_FALSE(reader.openFile(fromNativePath(dir.file("a.flac"))));
  EXPECT_EQ(reader.probeReport().fault, ProbeFault::BadContainer);
  EXPECT_NE(reader.probeReport().faultText.find("no tag library"), std::string::npos);
  EXPECT_EQ(reader.durationMs(), 0u);
}

}  // namespace
}  // namespace lumo
