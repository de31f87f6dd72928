#include "platform/taglib/taglib_container_reader.h"

#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/oggflacfile.h>
#include <taglib/oggpageheader.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/taglib/file_stream.h"
#include "platform/taglib/mp4_edit_list.h"
#include "platform/taglib/ogg_check.h"
#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

// The header pages of an Ogg file whose CRC is checked: enough for the
// comment packet with a large picture.
constexpr int kOggHeaderPages = 64;

// TagLib's own messages about damaged files would go to stderr; the
// reader's error says what went wrong instead.
class QuietListener : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

// Installed once, and kept for the life of the process (TagLib holds a
// plain pointer to it).
void silenceTagLib() {
  static QuietListener listener;
  static std::once_flag once;
  std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

std::u16string text(const TagLib::String& s) {
  return s.isEmpty() ? std::u16string() : utf8ToUtf16(s.to8Bit(true));
}

void keepPicture(const TagLib::ByteVector& data, ContainerFacts* out) {
  out->hasPicture = true;
  out->picture.assign(data.data(), data.data() + data.size());
}

// The front cover (type 3) of several pictures, else the first.
template <typename List, typename TypeOf, typename DataOf>
void choosePicture(const List& pictures, TypeOf typeOf, DataOf dataOf, ContainerFacts* out) {
  const auto* chosen = pictures.isEmpty() ? nullptr : &pictures.front();
  for (const auto& p : pictures) {
    if (typeOf(p) == 3) {
      chosen = &p;
      break;
    }
  }
  if (chosen) keepPicture(dataOf(*chosen), out);
}

void xiphPictures(TagLib::Ogg::XiphComment* comment, ContainerFacts* out) {
  if (!comment) return;
  choosePicture(
      comment->pictureList(), [](TagLib::FLAC::Picture* p) { return int(p->type()); },
      [](TagLib::FLAC::Picture* p) { return p->data(); }, out);
}

// Title, artist, album and track number through TagLib's common tag.
void commonTag(const TagLib::Tag* tag, ContainerFacts* out) {
  if (!tag) return;
  out->title = text(tag->title());
  out->artist = text(tag->artist());
  out->album = text(tag->album());
  out->trackNumber = static_cast<int32_t>(std::min<unsigned>(tag->track(), INT32_MAX));
  out->hasTag = !tag->isEmpty();
}

uint32_t lengthOf(const TagLib::AudioProperties* p) {
  return p && p->lengthInMilliseconds() > 0 ? static_cast<uint32_t>(p->lengthInMilliseconds()) : 0;
}

bool readFlac(TagLib::IOStream& s, ContainerFacts* out) {
  TagLib::FLAC::File f(&s, TagLib::ID3v2::FrameFactory::instance(), true);
  if (!f.isValid() || !f.audioProperties()) return false;
  commonTag(f.tag(), out);
  choosePicture(
      f.pictureList(), [](TagLib::FLAC::Picture* p) { return int(p->type()); },
      [](TagLib::FLAC::Picture* p) { return p->data(); }, out);
  // Pictures in the Vorbis comment, as some writers put them.
  if (!out->hasPicture) xiphPictures(f.xiphComment(), out);
  // The sample count, truncated to the ms as the other formats' lengths.
  const TagLib::FLAC::Properties* p = f.audioProperties();
  // No bytes behind the metadata: no audio.
  if (p->bitrate() == 0) return true;
  if (p->sampleRate() > 0) {
    const uint64_t ms = p->sampleFrames() * 1000 / uint64_t(p->sampleRate());
    out->lengthMs = static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
  }
  return true;
}

template <typename OggFile>
bool readOgg(TagLib::IOStream& s, ContainerFacts* out) {
  OggFile f(&s, true);
  if (!f.isValid() || !f.audioProperties()) return false;
  commonTag(f.tag(), out);
  xiphPictures(f.tag(), out);
  out->lengthMs = lengthOf(f.audioProperties());
  // Ogg FLAC written by a muxer that could not go back to its STREAMINFO
  // counts no samples there; its last granule position is the count.
  const TagLib::Ogg::PageHeader* last = f.lastPageHeader();
  const int rate = f.audioProperties()->sampleRate();
  if (out->lengthMs == 0 && std::is_same_v<OggFile, TagLib::Ogg::FLAC::File> && last &&
      last->absoluteGranularPosition() > 0 && rate > 0) {
    const uint64_t ms = uint64_t(last->absoluteGranularPosition()) * 1000 / uint64_t(rate);
    out->lengthMs = static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
  }
  return true;
}

bool readMp4(TagLib::IOStream& s, ContainerFacts* out) {
  TagLib::MP4::File f(&s, true);
  // TagLib reads what it can of a cut "moov"; a cut header is refused here.
  if (!f.isValid() || !f.audioProperties()) return false;
  const Mp4Movie movie = readMp4Movie(f);
  if (!movie.whole) return false;
  commonTag(f.tag(), out);
  if (f.tag() && f.tag()->contains("covr")) {
    // MP4 covers carry no picture type: the first one is taken.
    const TagLib::MP4::CoverArtList covers = f.tag()->item("covr").toCoverArtList();
    if (!covers.isEmpty()) keepPicture(covers.front().data(), out);
  }
  // The played part, where an edit list names it; else the media header's.
  out->lengthMs = movie.editedMs > 0 && movie.editedMs <= INT32_MAX
                      ? static_cast<uint32_t>(movie.editedMs)
                      : lengthOf(f.audioProperties());
  return true;
}

bool readAsf(TagLib::IOStream& s, ContainerFacts* out) {
  TagLib::ASF::File f(&s, true);
  if (!f.isValid() || !f.audioProperties()) return false;
  commonTag(f.tag(), out);
  if (f.tag() && f.tag()->contains("WM/Picture")) {
    TagLib::List<TagLib::ASF::Picture> pictures;
    for (const TagLib::ASF::Attribute& a : f.tag()->attribute("WM/Picture")) {
      const TagLib::ASF::Picture p = a.toPicture();
      if (p.isValid()) pictures.append(p);
    }
    choosePicture(
        pictures, [](const TagLib::ASF::Picture& p) { return int(p.type()); },
        [](const TagLib::ASF::Picture& p) { return p.picture(); }, out);
  }
  out->lengthMs = lengthOf(f.audioProperties());
  return true;
}

class TagLibContainerReader : public ContainerTagReader {
 public:
  TagLibContainerReader() { silenceTagLib(); }

  bool read(File& file, ContainerFormat format, ContainerFacts* out, std::string* error) override {
    *out = ContainerFacts{};
    const std::string name = containerFormatName(format);
    const bool ogg = format == ContainerFormat::OggVorbis || format == ContainerFormat::OggOpus ||
                     format == ContainerFormat::OggFlac;
    std::string why;
    if (ogg && !checkOggHeaderPages(file, kOggHeaderPages, &why)) {
      *error = name + ": " + why;
      return false;
    }
    FileStream stream(file);
    bool ok = false;
    switch (format) {
      case ContainerFormat::Flac: ok = readFlac(stream, out); break;
      case ContainerFormat::OggVorbis: ok = readOgg<TagLib::Ogg::Vorbis::File>(stream, out); break;
      case ContainerFormat::OggOpus: ok = readOgg<TagLib::Ogg::Opus::File>(stream, out); break;
      case ContainerFormat::OggFlac: ok = readOgg<TagLib::Ogg::FLAC::File>(stream, out); break;
      case ContainerFormat::Mp4: ok = readMp4(stream, out); break;
      case ContainerFormat::Asf: ok = readAsf(stream, out); break;
      case ContainerFormat::None: break;
    }
    if (!ok) {
      *out = ContainerFacts{};
      *error = format == ContainerFormat::None ? "not a known container"
                                               : name + ": the file is damaged or cut short";
      return false;
    }
    // Headers without audio behind them (a file cut where its audio
    // begins) are not a track.
    if (out->lengthMs == 0) {
      *out = ContainerFacts{};
      *error = name + ": the file holds no audio";
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ContainerTagReader> makeTagLibContainerReader() {
  return std::make_unique<TagLibContainerReader>();
}

}  // namespace lumo::platform
