/*
 * Builds small MPEG and WAVE files byte by byte, opens them with one reader and checks the kind,
 * length, tags and fault it reports. A test writes bytes into a temporary folder, passes the
 * resulting path to openFile, queries the reader and then usually calls closeFile before the next
 * file. Tables of cases hold the file bytes beside the expected length and fault, so each length
 * can be worked out from the numbers in its row. Further tests count the reads that reach the file
 * system, read back the log, and compare lengths with real encoder output where the tools exist.
 */
#include "library/media_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/log.h"
#include "core/player_state.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "tests/library/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

using platform::fromNativePath;
using platform::WAVE_FORMAT_PCM;
using test::Bytes;
using test::chunk;
using test::le32;
using test::mpegFrames;
using test::riffWave;
using test::waveFormat;

class MediaFileReaderTest : public ::testing::Test {
 protected:
  // Returns the path in the program's own UTF-16 form, which is what openFile takes. Cases that
  // keep the default name share one path, so a case must finish with the file before the next one
  // writes it.
  std::u16string write(const Bytes& bytes, const std::string& name = "t.mp3") {
    test::writeFile(dir_.file(name), bytes);
    return fromNativePath(dir_.file(name));
  }

  // Members are destroyed in reverse order, so the reader goes before the folder that holds its
  // file. Keep this order.
  test::TempDir dir_;
  MediaFileReader reader_;
};

// An ID3v2.3 tag of 20054 bytes: a 10-byte header, a 17-byte title frame and a 20027-byte picture
// frame. The zero before each text is the encoding byte. The three zeros after the MIME type end
// that string, give the picture type and end an empty description. The large picture puts the
// first MPEG frame far from the start of the file.
const Bytes kTitleTag =
    test::id3Tag(3, test::id3Frame(3, "TIT2", Bytes(1, '\0') + "Tagged") +
                        test::id3Frame(3, "APIC", Bytes(1, '\0') + "image/png" + Bytes(3, '\0') +
                                                      "\x89PNG" + Bytes(20000, '\x42')));

// MPEG 2.5 layer 3, 64 kbit/s, 8000 Hz, single channel: 576-byte frames.
constexpr uint32_t kMpeg25L3Mono = 0xFFE388C0;

// One row of the MPEG table. A recognised file leaves the fault at None, so only the refused rows
// name one, and those expect a length of 0.
struct MpegCase {
  const char* name;
  Bytes file;
  bool recognised;
  uint32_t durationMs;
  ProbeFault fault = ProbeFault::None;
};

TEST_F(MediaFileReaderTest, MpegLengths) {
  using test::kMpeg1L3;
  // 4170 bytes. With 416 more the file has 4586, and 4586 / 417 is still 10 whole frames, which is
  // why the partial frame adds no time.
  const Bytes cbr = mpegFrames(kMpeg1L3, 417, 10);
  // 10 frames × 1152 samples / 44100 Hz.
  const uint32_t cbrMs = 261;
  // Lengths drop the fraction of a millisecond. The Xing, Info and VBRI rows hold three real
  // frames but announce 9000, so 9000 × 1152 / 44100 = 235102 ms can come only from the announced
  // count. An announcement at the wrong offset must be ignored: ten MPEG-2 frames then give 10 ×
  // 576 / 22050 = 261 ms, not the 2612 ms of the announced 100. Without any usable frame the fault
  // depends on what stands in front: NoFrames after a tag, NotAudio otherwise. The RIFF row must
  // still come out as MPEG.
  const MpegCase cases[] = {
      {"constant bit rate", cbr, true, cbrMs},
      {"padded first frame", mpegFrames(test::kMpeg1L3Padded, 418, 10), true, cbrMs},
      {"part of a frame counts nothing", cbr + Bytes(416, '\0'), true, cbrMs},
      {"Xing with 9000 frames", mpegFrames(kMpeg1L3, 417, 3, test::xing("Xing", 9000), 32), true,
       235102},
      {"Info as Xing", mpegFrames(kMpeg1L3, 417, 3, test::xing("Info", 9000), 32), true, 235102},
      {"VBRI", mpegFrames(kMpeg1L3, 417, 3, test::vbri(9000), 32), true, 235102},
      // MPEG-2 single channel: side information of 9 bytes; 100 × 576 / 22050.
      {"MPEG-2 mono Xing", mpegFrames(test::kMpeg2L3Mono, 208, 3, test::xing("Xing", 100), 9),
       true, 2612},
      {"MPEG-2 mono Xing at the stereo offset is not seen",
       mpegFrames(test::kMpeg2L3Mono, 208, 10, test::xing("Xing", 100), 17), true, 261},
      {"garbage before the frames", Bytes(100, '\x11') + cbr, true, cbrMs},
      {"tags leave the length alone", kTitleTag + cbr + test::id3v1("T", "A", "B"), true, cbrMs},
      {"APE tag before ID3v1",
       cbr + "APETAGEX" + le32(2000) + le32(40) + le32(1) + le32(0xA0000000u) + Bytes(8, '\0') +
           Bytes(8, 'i') + "APETAGEX" + le32(2000) + le32(40) + le32(1) + le32(0x80000000u) +
           Bytes(8, '\0') + test::id3v1("T", "A", "B"),
       true, cbrMs},
      // MPEG 2.5 shares the MPEG-2 side information: 9 bytes for one
      // channel. 8000 Hz, 64 kbit/s: 576-byte frames; 100 × 576 / 8000.
      {"MPEG 2.5 mono Xing", mpegFrames(kMpeg25L3Mono, 576, 3, test::xing("Xing", 100), 9), true,
       7200},
      {"MPEG 2.5 mono Xing at the MPEG-1 offset is not seen",
       mpegFrames(kMpeg25L3Mono, 576, 10, test::xing("Xing", 100), 17), true, 720},
      // A tag header that claims 64 MiB: the frames are searched from just
      // after the header.
      {"ID3 size past the file",
       Bytes("ID3\x03\0\0", 6) + test::synchsafe(1u << 26) +
           test::id3Frame(3, "TIT2", Bytes(1, '\0') + "T") + cbr,
       true, cbrMs},
      {"ID3 without a frame", kTitleTag + Bytes(3000, '\0'), false, 0, ProbeFault::NoFrames},
      {"a lone header", test::be32(kMpeg1L3) + Bytes(100, '\0'), false, 0, ProbeFault::NotAudio},
      {"text", Bytes(5000, 'a'), false, 0, ProbeFault::NotAudio},
      {"empty", Bytes(), false, 0, ProbeFault::NotAudio},
      {"MPEG inside RIFF",
       riffWave(chunk("fmt ", waveFormat(0x55, 2, 44100, 16000, 1, 0)) + chunk("data", cbr)), true,
       cbrMs},
  };
  // One reader serves the whole table, so closeFile runs after refused files too and each row
  // starts from a closed reader. Without it, a length or kind could carry over and hide a failure.
  for (const MpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = write(c.file);
    EXPECT_EQ(reader_.openFile(path), c.recognised);
    EXPECT_EQ(reader_.kind(), c.recognised ? MediaFileReader::KindMpeg : MediaFileReader::KindNone);
    EXPECT_EQ(reader_.durationMs(), c.durationMs);
    EXPECT_EQ(reader_.probeReport().fault, c.fault) << reader_.probeReport().faultText;
    // The text and the code of a fault must agree: a refusal needs words for the log, and success
    // must leave none behind.
    EXPECT_EQ(reader_.probeReport().faultText.empty(), c.fault == ProbeFault::None);
    reader_.closeFile();
  }
}

// Mono MPEG-2 differs from the usual stereo MPEG-1 in version, channels and rate, so values that
// were merely defaults would show up. Closing must then clear the length and the path.
TEST_F(MediaFileReaderTest, KeepsTheFirstFrameFacts) {
  ASSERT_TRUE(reader_.openFile(write(mpegFrames(test::kMpeg2L3Mono, 208, 10))));
  EXPECT_EQ(reader_.version(), 2);
  EXPECT_EQ(reader_.layer(), 3);
  EXPECT_EQ(reader_.channels(), 1);
  EXPECT_EQ(reader_.sampleRate(), 22050);
  reader_.closeFile();
  EXPECT_EQ(reader_.durationMs(), 0u);
  EXPECT_TRUE(reader_.path().empty());
}

TEST_F(MediaFileReaderTest, ConstantBitRateWithoutTagsUsesTheFileSize) {
  // F = file size / 417, whatever the size.
  const Bytes file = mpegFrames(test::kMpeg1L3, 417, 100) + Bytes(300, '\0');
  // 100 frames and 300 stray bytes make 42000 bytes. 42000 / 417 gives 100 whole frames and so
  // 115200 samples. The division comes before the multiplication, so the partial frame is dropped
  // instead of adding a share of its samples.
  ASSERT_TRUE(reader_.openFile(write(file)));
  EXPECT_EQ(reader_.totalSamples(), file.size() / 417 * 1152);
}

// One row of the WAVE table, with the same meaning as in MpegCase: a fault other than None goes
// with a refused file and a length of 0.
struct WaveCase {
  const char* name;
  Bytes file;
  bool recognised;
  uint32_t durationMs;
  ProbeFault fault = ProbeFault::None;
};

TEST_F(MediaFileReaderTest, WaveLengths) {
  // 44100 samples a second × 4 bytes for each stereo sample = 176400 bytes a second, so the block
  // called second lasts exactly 1000 ms in this format. Rows with other formats use it merely as
  // filler.
  const Bytes pcm = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16);
  const Bytes second(176400, '\0');
  // After the RIFF header this chunk ends at byte 12 + 8 + 5 = 25, and the next one begins there.
  // Rounding the size up to an even number without a further look would land one byte inside the
  // next chunk's id.
  const Bytes list = chunk("LIST", Bytes(5, 'x'));  // odd size, no pad byte
  // The subtype fills the first two bytes, low byte first, and the other 14 are fixed. The length
  // 14 must be given because the literal contains zeros, and a plain C string would end at the
  // first.
  auto guid = [](uint16_t sub) {
    return test::le16(sub) + Bytes("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
  };
  // Valid bits and speaker mask, 6 bytes in all. With the 16 bytes of guid they make 22 extra
  // bytes, so the format body grows from 18 to 40. The tag 0xFFFE then says that the real format
  // is in the subtype.
  const Bytes extensibleExtra = test::le16(16) + le32(3);
  // PCM lengths come from the data size, cut to what the file really holds: 176400 bytes claimed
  // but 88200 present give 500 ms. Other formats use the sample count of the fact chunk, or the
  // byte rate when there is none: 16000 / 8000 = 2 s. A count of 0xFFFFFFFF at 1 Hz exceeds a
  // 32-bit millisecond value and must stop at UINT32_MAX instead of wrapping. 2.94 s must stay
  // 2940 and not shrink to whole seconds. The refused rows each break one thing, so that each
  // reaches its own fault.
  const WaveCase cases[] = {
      {"PCM, one second", riffWave(chunk("fmt ", pcm) + chunk("data", second)), true, 1000},
      {"16-byte format chunk", riffWave(chunk("fmt ", pcm.substr(0, 16)) + chunk("data", second)),
       true, 1000},
      {"chunks before the format", riffWave(list + chunk("fmt ", pcm) + chunk("data", second)), true,
       1000},
      {"bytes between format and data",
       riffWave(chunk("fmt ", pcm) + list + chunk("data", second)), true, 1000},
      {"empty data chunk is passed over",
       riffWave(chunk("fmt ", pcm) + chunk("data", Bytes()) + chunk("data", second)), true, 1000},
      {"data larger than the file",
       riffWave(chunk("fmt ", pcm) + "data" + le32(176400) + Bytes(88200, '\0')), true, 500},
      {"A-law without fact",
       riffWave(chunk("fmt ", waveFormat(6, 1, 8000, 8000, 1, 8)) + chunk("data", Bytes(16000, 'a'))),
       true, 2000},
      {"IMA ADPCM with fact",
       riffWave(chunk("fmt ", waveFormat(0x11, 1, 22050, 11100, 512, 4, test::le16(1017))) +
                chunk("fact", le32(22050)) + chunk("data", Bytes(11100, 'a'))),
       true, 1000},
      {"a length past the millisecond counter",
       riffWave(chunk("fmt ", waveFormat(0x11, 1, 1, 1, 512, 4)) + chunk("fact", le32(0xFFFFFFFF)) +
                chunk("data", Bytes(64, 'a'))),
       true, UINT32_MAX},
      // 2.94 s at 44100 Hz, 16-bit stereo: 518616 bytes.
      {"extensible PCM counts its samples",
       riffWave(chunk("fmt ", waveFormat(0xFFFE, 2, 44100, 176400, 4, 16, extensibleExtra + guid(1))) +
                chunk("data", Bytes(518616, '\0'))),
       true, 2940},
      {"a length from the byte rate keeps its milliseconds",
       riffWave(chunk("fmt ", waveFormat(6, 1, 8000, 8000, 1, 8)) + chunk("data", Bytes(23520, 'a'))),
       true, 2940},
      {"extensible float",
       riffWave(chunk("fmt ", waveFormat(0xFFFE, 2, 48000, 384000, 8, 32,
                                         extensibleExtra + guid(3))) +
                chunk("fact", le32(4800)) + chunk("data", Bytes(38400, '\0'))),
       true, 100},
      {"extensible of an unknown subtype",
       riffWave(chunk("fmt ", waveFormat(0xFFFE, 2, 48000, 384000, 8, 32,
                                         extensibleExtra + guid(0x161))) +
                chunk("data", Bytes(38400, '\0'))),
       false, 0, ProbeFault::NotDecodable},
      {"Windows Media audio",
       riffWave(chunk("fmt ", waveFormat(0x161, 2, 44100, 16000, 2973, 16)) + chunk("data", second)),
       false, 0, ProbeFault::NotDecodable},
      {"PCM without sample size",
       riffWave(chunk("fmt ", waveFormat(1, 2, 44100, 176400, 0, 0)) + chunk("data", second)), false,
       0, ProbeFault::NotDecodable},
      {"no bytes per second, no fact",
       riffWave(chunk("fmt ", waveFormat(6, 1, 8000, 0, 1, 8)) + chunk("data", second)), false, 0,
       ProbeFault::NoByteRate},
      {"sample rate 0",
       riffWave(chunk("fmt ", waveFormat(1, 2, 0, 0, 4, 16)) + chunk("data", second)), false, 0,
       ProbeFault::NotDecodable},
      {"no channels",
       riffWave(chunk("fmt ", waveFormat(1, 0, 44100, 0, 0, 16)) + chunk("data", second)), false, 0,
       ProbeFault::NotDecodable},
      {"format chunk of 12 bytes", riffWave(chunk("fmt ", pcm.substr(0, 12)) + chunk("data", second)),
       false, 0, ProbeFault::BadFormatChunk},
      {"format chunk past the end", riffWave("fmt " + le32(4000) + pcm), false, 0,
       ProbeFault::BadFormatChunk},
      {"block alignment above 4096",
       riffWave(chunk("fmt ", waveFormat(1, 2, 44100, 176400, 8192, 16)) + chunk("data", second)),
       false, 0, ProbeFault::BlockAlignTooLarge},
      {"fact of the wrong size",
       riffWave(chunk("fmt ", waveFormat(6, 1, 8000, 8000, 1, 8)) + chunk("fact", Bytes(8, '\0')) +
                chunk("data", second)),
       false, 0, ProbeFault::BadFactChunk},
      {"no data chunk", riffWave(chunk("fmt ", pcm) + list), false, 0, ProbeFault::NoDataChunk},
      {"no format chunk", riffWave(list), false, 0, ProbeFault::NoFormatChunk},
      {"RIFF of another kind", "RIFF" + le32(4) + "AVI ", false, 0, ProbeFault::NotWave},
  };
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = write(c.file, "t.wav");
    EXPECT_EQ(reader_.openFile(path), c.recognised);
    EXPECT_EQ(reader_.kind(), c.recognised ? MediaFileReader::KindWave : MediaFileReader::KindNone);
    EXPECT_EQ(reader_.durationMs(), c.durationMs);
    EXPECT_EQ(reader_.probeReport().fault, c.fault) << reader_.probeReport().faultText;
    // Closing also after a refusal keeps the next row from seeing this row's state.
    reader_.closeFile();
  }
}

TEST_F(MediaFileReaderTest, WaveFacts) {
  const Bytes pcm = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16);
  // The data chunk claims 1000000 bytes, but 4000 follow. The reported size must be the 4000
  // present, or playback positions would run past the end. At 4 bytes a sample that is 1000
  // samples.
  const Bytes file = riffWave(chunk("fmt ", pcm) + "data" + le32(1000000) + Bytes(4000, '\0'));
  ASSERT_TRUE(reader_.openFile(write(file, "t.wav")));
  EXPECT_EQ(reader_.dataStart(), 46);  // 12 + 8 + 18 + 8
  EXPECT_EQ(reader_.dataSize(), 4000u);
  EXPECT_EQ(reader_.totalSamples(), 1000u);
  EXPECT_EQ(reader_.pcmFormat().channels, 2);
  EXPECT_EQ(reader_.pcmFormat().samplesPerSec, 44100u);
}

// Being unrecognised is not the same as failing to open: openFile returns false, yet the path
// stays set and the tags remain readable. The name starts with a two-byte UTF-8 letter, so the
// path comparison also covers text outside ASCII.
TEST_F(MediaFileReaderTest, OtherKindsStillGiveTheirTags) {
  const std::u16string path = write(kTitleTag + Bytes(3000, '\x30'), "\xC3\xA9tude.wma");
  EXPECT_FALSE(reader_.openFile(path));
  EXPECT_EQ(reader_.durationMs(), 0u);
  EXPECT_EQ(reader_.path(), path);
  TrackTags tags;
  EXPECT_TRUE(reader_.readTags(tags, u""));
  EXPECT_EQ(tags.title, u"Tagged");
  EXPECT_EQ(reader_.trackTitle(path), u"Tagged");
}

// Here nothing was opened, so in contrast to an unrecognised kind no path is kept and readTags has
// nothing to read. The lock depth must be back at 0, since a lock left held on this early exit
// would outlast the call.
TEST_F(MediaFileReaderTest, MissingFileHasNoPathAndNoTags) {
  EXPECT_FALSE(reader_.openFile(fromNativePath(dir_.file("absent.mp3"))));
  EXPECT_TRUE(reader_.path().empty());
  TrackTags tags;
  EXPECT_FALSE(reader_.readTags(tags, u""));
  EXPECT_EQ(reader_.lockDepth(), 0);
}

// Opening must never wait: a FIFO (which would block until a writer came)
// and a device are refused at once.
TEST_F(MediaFileReaderTest, OnlyRegularFilesAreOpened) {
  const std::string fifo = dir_.file("fifo.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(reader_.openFile(fromNativePath(path)));
    EXPECT_EQ(reader_.probeReport().fault, ProbeFault::CannotOpen);
    TrackTags tags;
    // readId3Tags takes a path of its own rather than the reader's open file, so it has to refuse
    // these paths separately.
    EXPECT_EQ(readId3Tags(fromNativePath(path), tags, u"").fault, TagFault::CannotOpen);
  }
}

// With diagnostics on, a refused file and a faulty tag are logged with the
// fault's own words; with them off, nothing is.
TEST_F(MediaFileReaderTest, FaultsAreLoggedWithDiagnostics) {
  // The sandbox has to exist before the folders are reset and the log is opened, because the log
  // is read back from the sandbox below.
  test::XdgSandbox sandbox;
  platform::resetFolders();
  const std::u16string text = write(Bytes(500, 'a'), "notes.mp3");
  // The picture frame claims 5000 bytes, but the tag body ends right after the 10-byte frame
  // header. The MPEG frames behind it are intact, so the file still opens and only its tag is
  // faulty; the title then falls back to the file name, "cut".
  const std::u16string cut = write(
      test::id3Tag(3, Bytes("APIC", 4) + test::be32(5000) + Bytes(2, '\0')) +
          mpegFrames(test::kMpeg1L3, 417, 10),
      "cut.mp3");
  // The pass with diagnostics off comes first, so its check for missing lines cannot meet lines
  // written by the other pass.
  for (bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics);
    ASSERT_TRUE(diagnosticLog.openLog(u"lumo.log"));
    debugLog = diagnostics;
    EXPECT_FALSE(reader_.openFile(text));
    ASSERT_TRUE(reader_.openFile(cut));
    EXPECT_EQ(reader_.trackTitle(cut), u"cut");
    reader_.closeFile();
    // debugLog is shared by the whole program, so it is switched off again before later tests run.
    // The log is closed before it is read, so that its text is complete.
    debugLog = false;
    diagnosticLog.closeLog();
    const std::string log = test::readUtf16File(sandbox.logFile());
    // The log names program paths.
    auto logged = [](std::string p) {
      std::replace(p.begin(), p.end(), '/', '\\');
      return p;
    };
    const bool probeLine = log.find("probe " + logged(dir_.file("notes.mp3")) +
                                    ": neither MPEG audio nor a RIFF file") != std::string::npos;
    const bool tagLine = log.find("tags " + logged(dir_.file("cut.mp3")) +
                                  ": ID3v2.3 frame 'APIC' runs past the tag") != std::string::npos;
    // One check covers both passes: the line must be there with diagnostics on and absent with
    // them off.
    EXPECT_EQ(probeLine, diagnostics) << log;
    EXPECT_EQ(tagLine, diagnostics) << log;
  }
  platform::resetFolders();
}

// The title runs from the last separator to the extension. A music extension is cut at its real
// length, so ".flac" loses five characters; other names lose four. A name shorter than that, such
// as "ab", gives an empty title, and so does a path without a separator.
TEST(FileNameTitleTest, CutsFolderAndExtension) {
  EXPECT_EQ(fileNameTitle(u"\\Music\\Artist - Song.mp3"), u"Artist - Song");
  EXPECT_EQ(fileNameTitle(u"\\x.mp3"), u"");  // a separator at index 0 doesn't count
  EXPECT_EQ(fileNameTitle(u"no separator.mp3"), u"");
  EXPECT_EQ(fileNameTitle(u"\\Music\\ab"), u"");
  EXPECT_EQ(fileNameTitle(u"\\Music\\Song.flac"), u"Song");
  EXPECT_EQ(fileNameTitle(u"\\Music\\Song.OPUS"), u"Song");
  EXPECT_EQ(fileNameTitle(u"\\Music\\Song.m4a"), u"Song");
  EXPECT_EQ(fileNameTitle(u"\\Music\\Song.text"), u"Song.");  // not music: four characters
}

TEST_F(MediaFileReaderTest, TrackInfoFallsBackToTheFileName) {
  test::XdgSandbox sandbox;
  platform::resetFolders();
  // The test puts a picture into this folder itself, before trackInfo has had a reason to write
  // there, so the folder must exist first.
  test::makeDirs(sandbox.state());
  const std::string picture = sandbox.state() + "/lumo.bmp";
  const Bytes cbr = mpegFrames(test::kMpeg1L3, 417, 10);
  auto frame = [](const char* id, const char* text) {
    return test::id3Frame(3, id, Bytes(1, '\0') + text);
  };
  // The result is true when the tag has a title, an album or an artist; a track number alone is
  // not enough. The title is filled from the file name even when the result is false, so callers
  // have something to show either way.
  const struct {
    const char* name;
    Bytes tag;
    bool result;
    std::u16string title;
  } cases[] = {
      {"title", test::id3Tag(3, frame("TIT2", "Named")), true, u"Named"},
      {"album only", test::id3Tag(3, frame("TALB", "LP")), true, u"Some Song"},
      {"artist only", test::id3Tag(3, frame("TPE1", "Band")), true, u"Some Song"},
      {"neither", test::id3Tag(3, frame("TRCK", "1")), false, u"Some Song"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale picture is laid down afresh for each case. If trackInfo did not remove it, a track
    // without a cover would show the cover of the track before.
    test::writeFile(picture, "stale");
    const std::u16string path = write(c.tag + cbr, "Some Song.mp3");
    ASSERT_TRUE(reader_.openFile(path));
    TrackTags tags;
    EXPECT_EQ(reader_.trackInfo(path, tags), c.result);
    EXPECT_EQ(tags.title, c.title);
    EXPECT_FALSE(test::exists(picture));  // the old picture is gone, no new one
    reader_.closeFile();
  }
  // A picture in the tag lands in the write folder.
  const std::u16string path = write(kTitleTag + cbr, "p.mp3");
  ASSERT_TRUE(reader_.openFile(path));
  TrackTags tags;
  EXPECT_TRUE(reader_.trackInfo(path, tags));
  // The file begins with the picture's own bytes, so the encoding, MIME type and description in
  // front of them have been stripped. The fixed .bmp name says nothing about the format inside.
  EXPECT_EQ(test::readFile(picture).substr(0, 4), "\x89PNG");
  reader_.closeFile();
  platform::resetFolders();
}

// Counts the reads that pass through to the real file system.
class CountingFileSystem : public platform::FileSystem {
 public:
  // Keeps a reference to the wrapped file system, which must therefore outlive this object.
  explicit CountingFileSystem(platform::FileSystem& inner) : inner_(inner) {}
  int reads = 0;
  uint64_t bytes = 0;
  int opens = 0;

  // A failed open hands back the null pointer and is not counted. A successful one is wrapped, so
  // that reads made later through the file still reach the counters.
  std::unique_ptr<platform::File> open(std::u16string_view path, platform::DWORD access,
                                       platform::DWORD share, platform::Disposition d,
                                       platform::LONG* error) override {
    std::unique_ptr<platform::File> f = inner_.open(path, access, share, d, error);
    if (!f) return f;
    ++opens;
    return std::make_unique<CountingFile>(std::move(f), *this);
  }
  std::unique_ptr<platform::FolderEnum> findFirst(std::u16string_view p, platform::LONG* e) override {
    return inner_.findFirst(p, e);
  }
  bool moveFile(std::u16string_view a, std::u16string_view b) override { return inner_.moveFile(a, b); }
  bool deleteFile(std::u16string_view p) override { return inner_.deleteFile(p); }
  bool createDirectory(std::u16string_view p) override { return inner_.createDirectory(p); }
  bool attributes(std::u16string_view p, platform::DWORD* out) override {
    return inner_.attributes(p, out);
  }

 private:
  // Owns the real file but only refers to the counting file system, so every such file must be
  // gone before that object is destroyed.
  class CountingFile : public platform::File {
   public:
    CountingFile(std::unique_ptr<platform::File> f, CountingFileSystem& fs)
        : f_(std::move(f)), fs_(fs) {}
    bool read(void* b, uint32_t n, uint32_t* got) override {
      const bool ok = f_->read(b, n, got);
      // Counted after the call, whether or not it succeeded. The caller may pass no place for the
      // byte count, in which case the read adds 0 bytes.
      ++fs_.reads;
      fs_.bytes += got ? *got : 0;
      return ok;
    }
    bool write(const void* b, uint32_t n) override { return f_->write(b, n); }
    int64_t seek(int64_t o, platform::SeekOrigin w) override { return f_->seek(o, w); }
    int64_t size() override { return f_->size(); }
    bool flush() override { return f_->flush(); }

   private:
    std::unique_ptr<platform::File> f_;
    CountingFileSystem& fs_;
  };
  platform::FileSystem& inner_;
};

TEST_F(MediaFileReaderTest, AProbeReadsLittle) {
  // A large cover in front, frames, an ID3v1 tag behind.
  const Bytes bigTag = test::id3Tag(
      3, test::id3Frame(3, "APIC", Bytes(1, '\0') + "image/jpeg" + Bytes(3, '\0') + "\xFF\xD8" +
                                       Bytes(200000, '\x42')));
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"tagged CBR", bigTag + mpegFrames(test::kMpeg1L3, 417, 300) + test::id3v1("T", "A", "B")},
      {"tagged Xing", bigTag + mpegFrames(test::kMpeg1L3, 417, 300, test::xing("Xing", 300), 32)},
      {"WAVE", riffWave(chunk("fmt ", waveFormat(1, 2, 44100, 176400, 4, 16)) +
                        chunk("data", Bytes(400000, '\0')))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is stored as t.mp3, the WAVE file too, so the contents and not the extension must
    // decide the kind.
    const std::u16string path = write(c.file);
    // A new counter for each case, so the limits below apply to one probe and not to the running
    // total.
    CountingFileSystem counting(platform::fileSystem());
    bool ok;
    {
      // The override lasts until the end of this inner block. The reader is closed inside it, so
      // its wrapped file is gone while the counters still exist, and the checks below run with the
      // usual file system back in place.
      platform::Service<platform::FileSystem>::Override installed(counting);
      ok = reader_.openFile(path);
      reader_.closeFile();
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(counting.opens, 1);
    EXPECT_LE(counting.reads, 5);
    // 4306 bytes at most, against a picture of 200000 bytes and 400000 bytes of samples. The probe
    // can stay within this only by seeking past the tag and taking the data size from the chunk
    // header.
    EXPECT_LE(counting.bytes, 10u + 4096u + 200u);
  }
}

// Real encodings, when the encoders are installed.
bool haveTool(const char* name) {
  // The shell's own lookup is used: exit status 0 means the tool was found. Its output is
  // discarded to keep the test log quiet.
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

TEST_F(MediaFileReaderTest, EncodedFiles) {
  if (!haveTool("sox") || !haveTool("lame")) GTEST_SKIP() << "sox or lame missing";
  const std::string wav = dir_.file("tone.wav");
  // With -n there is no input file; sox generates a 2-second 440 Hz tone as 16-bit stereo PCM. Its
  // length is exact, which is why the WAVE check below allows no slack.
  ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 2 sine 440 2>/dev/null")
                            .c_str()),
            0);
  // At 44100 Hz a frame lasts 1152 / 44100 = 26.1 ms, and at 22050 Hz 576 / 22050 gives the same,
  // so 120 ms allows about four and a half frames. At 8000 Hz a frame lasts 72 ms, so three of
  // them need 216 ms.
  const struct {
    const char* name;
    std::string lameArgs;
    double slackMs;  // the encoder pads the start and the end by a few frames
  } cases[] = {{"CBR", "-b 128", 120},
               {"VBR", "-V 4", 120},
               {"mono MPEG-2", "-m m --resample 22.05 -V 6", 120},
               // Three frames of 576 samples at 8000 Hz.
               {"mono MPEG 2.5", "-m m --resample 8 -V 4", 216}};
  ASSERT_TRUE(reader_.openFile(fromNativePath(wav)));
  EXPECT_EQ(reader_.durationMs(), 2000u);
  reader_.closeFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mp3 = dir_.file("tone.mp3");
    // --tt and --ta set the title and the artist, which are read back below, so this also checks
    // tags that the fixtures did not build. Each pass writes the same output name, so the reader
    // is closed at the end of the loop body.
    const std::string cmd = "lame --quiet " + c.lameArgs + " --tt Tone --ta Synth " + wav + " " + mp3;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(reader_.openFile(fromNativePath(mp3)));
    EXPECT_NEAR(double(reader_.durationMs()), 2000.0, c.slackMs);
    TrackTags tags;
    EXPECT_TRUE(reader_.readTags(tags, u""));
    EXPECT_EQ(tags.title, u"Tone");
    EXPECT_EQ(tags.artist, u"Synth");
    reader_.closeFile();
  }
}

}  // namespace
}  // namespace lumo
