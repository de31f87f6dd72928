/*
 * Opens one audio file at a time, has it probed, and keeps the facts for the length and tag
 * queries that follow. openFile first clears the previous file through closeFile, then copies the
 * probe's results into the members according to the kind found. For MPEG and WAVE the source stays
 * open until closeFile; a container's facts are already in memory, so its source is closed at
 * once. Tag queries use those facts or read the file again by its stored path.
 */
#include "library/media_file_reader.h"

#include <cstdint>

#include "core/log.h"
#include "core/player_state.h"
#include "library/container_tags.h"
#include "library/paths.h"
#include "platform/folders.h"

namespace lumo {

using namespace lumo::platform;

// Takes the lock for one scope and counts the depth only while holding it. openFile calls
// closeFile with its own Hold alive, so the depth reaches 2 there and the mutex has to be
// recursive.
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
  if (!file) {
    report_ = ProbeReport::failure(ProbeFault::CannotOpen, "cannot open the file");
    if (debugLog) logLine(u"probe %s: cannot open", std::u16string(path).c_str());
    return false;
  }
  // Stored once the file has opened but before the probe, so a file the probe refuses can still
  // have its tags read by path. When opening fails the path stays empty, and readTags reports
  // CannotOpen.
  path_.assign(path);
  source_ = std::make_unique<ProbeSource>(std::move(file));

  ProbedFile probed;
  report_ = probeMediaFile(*source_, &probed);
  if (probed.kind == KindMpeg) {
    kind_ = KindMpeg;
    totalSamples_ = probed.mpeg.totalSamples;
    sampleRate_ = probed.mpeg.sampleRate;
    version_ = probed.mpeg.version;
    layer_ = probed.mpeg.layer;
    channels_ = probed.mpeg.channels;
    return true;
  }
  if (probed.kind == KindWave) {
    kind_ = KindWave;
    totalSamples_ = probed.wave.totalSamples;
    sampleRate_ = probed.wave.sampleRate;
    channels_ = probed.wave.channels;
    wave_ = std::move(probed.wave);
    return true;
  }
  if (probed.kind == KindContainer) {
    kind_ = KindContainer;
    containerFormat_ = probed.containerFormat;
    container_ = std::move(probed.container);
    // Everything was read: the file is not needed again.
    source_->close();
    source_.reset();
    return true;
  }
  if (debugLog) {
    logLine(u"probe %s: %hs", path_.c_str(), report_.faultText.c_str());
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
  containerFormat_ = ContainerFormat::None;
  container_ = ContainerFacts();
  report_ = ProbeReport();
  kind_ = KindNone;
  path_.clear();
  totalSamples_ = 0;
  sampleRate_ = 0;
  version_ = layer_ = channels_ = 0;
}

uint32_t MediaFileReader::durationMs() const {
  if (kind_ == KindNone) return 0;
  if (kind_ == KindContainer) return container_.lengthMs;
  return durationMsOf(totalSamples_, sampleRate_);
}

uint32_t durationMsOf(uint32_t totalSamples, int32_t sampleRate) {
  if (sampleRate <= 0) return 0;
  // A tiny sample rate (a WAVE header may claim 1 Hz) would overflow the
  // millisecond count; such a length is held at the largest one.
  const double ms = double(totalSamples) / double(sampleRate) * 1000.0;
  // 441,000 samples at 44,100 Hz give 10,000 ms. 5,000,000 samples at 1 Hz would be 5,000,000,000
  // ms, more than 32 bits hold, and come back as UINT32_MAX.
  return ms >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(ms);
}

TagReport MediaFileReader::readTags(TrackTags& tags, std::u16string_view picturePath) const {
  if (path_.empty()) {
    TagReport none;
    none.fault = TagFault::CannotOpen;
    none.faultText = "no file open";
    return none;
  }
  PictureFile picture(picturePath);
  TagReport report =
      kind_ == KindContainer
          ? containerTags(container_, containerFormat_, tags, picturePath.empty() ? nullptr : &picture)
          : readId3Tags(path_, tags, picturePath);
  if (debugLog && report.fault != TagFault::None) {
    logLine(u"tags %s: %hs", path_.c_str(), report.faultText.c_str());
  }
  return report;
}

std::u16string MediaFileReader::trackTitle(std::u16string_view path) const {
  TrackTags tags;
  // Without a tag the title falls back to the file name; the fault, if
  // any, is logged by readTags.
  static_cast<void>(readTags(tags, u""));
  if (!tags.title.empty()) return tags.title;
  return fileNameTitle(path);
}

bool MediaFileReader::trackInfo(std::u16string_view path, TrackTags& tags) const {
  if (debugLog) logLine(u"GetMInfo: %s", std::u16string(path).c_str());
  const std::u16string picture = nowPlayingPicturePath();
  // Removed before the tags are read, so that a track without a picture doesn't show the one left
  // by the track before it.
  fileSystem().deleteFile(picture);
  static_cast<void>(readTags(tags, picture));
  if (!tags.title.empty()) return true;
  tags.title = fileNameTitle(path);
  return !tags.album.empty() || !tags.artist.empty();
}

// "\Music\Song.flac" has its last '\' at index 6 and gives "Song", as does "\Music\Song.mp3".
// "\Song.mp3" gives an empty title because its only '\' is at index 0, and so does a name shorter
// than four characters.
std::u16string fileNameTitle(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos || slash <= 1) return std::u16string();
  std::u16string_view name = path.substr(slash + 1);
  if (name.size() < 4) return std::u16string();
  // The four-letter music extensions (".flac", ".opus") go whole, not
  // leaving their dot; any other name loses its last four characters.
  const bool fourLetters = name.size() >= 5 && name[name.size() - 5] == u'.' && isMusicFile(name);
  name.remove_suffix(fourLetters ? 5 : 4);
  return std::u16string(name);
}

std::u16string nowPlayingPicturePath() {
  std::u16string p = folders().write;
  p.append(u"\\lumo.bmp");
  return p;
}

}  // namespace lumo
