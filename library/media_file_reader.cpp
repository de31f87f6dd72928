#include "library/media_file_reader.h"

#include <cstdint>

#include "core/log.h"
#include "core/player_state.h"
#include "platform/folders.h"

namespace lumo {

using namespace lumo::platform;

class MediaFileReader::Hold {
 public:
  explicit Hold(MediaFileReader& r) : r_(r) {
    r_.lock_.lock();
    ++r_.lockDepth_;
  }
  ~Hold() {
    --r_.lockDepth_;
    r_.lock_.unlock();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  MediaFileReader& r_;
};

bool MediaFileReader::openFile(std::u16string_view path) {
  Hold hold(*this);
  closeFile();
  std::unique_ptr<File> file =
      fileSystem().open(path, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting);
  if (!file) return false;
  path_.assign(path);
  source_ = std::make_unique<ProbeSource>(std::move(file));

  const LeadingTag lead = readLeadingTag(*source_);
  if (looksLikeMpeg(*source_, lead)) {
    MpegFacts mpeg;
    if (probeMpeg(*source_, lead, &mpeg)) {
      kind_ = KindMpeg;
      totalSamples_ = mpeg.totalSamples;
      sampleRate_ = mpeg.sampleRate;
      version_ = mpeg.version;
      layer_ = mpeg.layer;
      channels_ = mpeg.channels;
      return true;
    }
  }
  WaveFacts wave;
  if (probeWave(*source_, &wave)) {
    kind_ = KindWave;
    totalSamples_ = wave.totalSamples;
    sampleRate_ = wave.sampleRate;
    channels_ = wave.channels;
    wave_ = std::move(wave);
    return true;
  }
  source_->close();
  source_.reset();
  return false;
}

void MediaFileReader::closeFile() {
  Hold hold(*this);
  if (source_) source_->close();
  source_.reset();
  wave_ = WaveFacts();
  kind_ = KindNone;
  path_.clear();
  totalSamples_ = 0;
  sampleRate_ = 0;
  version_ = layer_ = channels_ = 0;
}

uint32_t MediaFileReader::durationMs() const {
  if (kind_ == KindNone || sampleRate_ <= 0) return 0;
  // A tiny sample rate (a WAVE header may claim 1 Hz) would overflow the
  // millisecond count; such a length is held at the largest one.
  const double ms = double(totalSamples_) / double(sampleRate_) * 1000.0;
  return ms >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(ms);
}

bool MediaFileReader::readTags(TrackTags& tags, std::u16string_view picturePath) const {
  if (path_.empty()) return false;
  return readId3Tags(path_, tags, picturePath);
}

std::u16string MediaFileReader::trackTitle(std::u16string_view path) const {
  TrackTags tags;
  readTags(tags, u"");
  if (!tags.title.empty()) return tags.title;
  return fileNameTitle(path);
}

bool MediaFileReader::trackInfo(std::u16string_view path, TrackTags& tags) const {
  if (debugLog) logLine(u"GetMInfo: %s", std::u16string(path).c_str());
  const std::u16string picture = nowPlayingPicturePath();
  fileSystem().deleteFile(picture);
  readTags(tags, picture);
  if (!tags.title.empty()) return true;
  tags.title = fileNameTitle(path);
  return !tags.album.empty() || !tags.artist.empty();
}

std::u16string fileNameTitle(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos || slash <= 1) return std::u16string();
  std::u16string_view name = path.substr(slash + 1);
  if (name.size() < 4) return std::u16string();
  name.remove_suffix(4);
  return std::u16string(name);
}

std::u16string nowPlayingPicturePath() {
  std::u16string p = folders().write;
  p.append(u"\\lumo.bmp");
  return p;
}

}  // namespace lumo
