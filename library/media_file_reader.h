// The media file reader: the one long-lived object that opens an audio
// file and tells its length and tags.
//
// Callers work in one pattern: openFile(path), then durationMs and/or
// readTags (or trackTitle / trackInfo), then closeFile. Opening probes the
// file: MPEG audio (with or without ID3 tags, also inside a RIFF file) and
// RIFF WAVE files whose format decodes to PCM (platform/audio_format.h);
// FLAC, Ogg Vorbis, Opus, MP4 and ASF (WMA) files are read whole by the
// container tag reader (platform/container_tags.h), whose tags, picture and
// length the reader keeps until closeFile.
//
// A file the probes refuse leaves its fault in probeReport(); a tag read
// gives its own (TagReport). With "DebugOn" set both are logged.
//
// The probe reads little: the ID3v2 tag header, one block of 4096 bytes and
// a few small reads for an ordinary file, and no file is ever read whole.
//
// Threads: every caller runs on the UI thread. openFile and closeFile hold
// the reader's re-entrant lock for their whole run; every read, seek and
// close of the file handle holds the handle's own lock (ProbeSource).
// durationMs, readTags and the lookups take no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "library/media_probes.h"
#include "library/tag_reader.h"

namespace lumo {

class MediaFileReader {
 public:
  enum Kind : int32_t { KindNone = 0, KindMpeg = 1, KindWave = 3, KindContainer = 4 };

  MediaFileReader() = default;
  MediaFileReader(const MediaFileReader&) = delete;
  MediaFileReader& operator=(const MediaFileReader&) = delete;

  // Closes what was open, then opens and probes `path`. True when the file
  // is MPEG audio, WAVE or a container format. The path is kept whenever the file itself could
  // be opened, so readTags still finds the tag of a file of another kind.
  bool openFile(std::u16string_view path);
  // Closes the file, frees the WAVE buffers and the conversion stream,
  // clears the kind, the path and all facts.
  void closeFile();

  // Why the last openFile refused its file (ok when it was recognised).
  const ProbeReport& probeReport() const { return report_; }

  // The length: 0 when nothing is open; the container's own length for a
  // container format; otherwise totalSamples / sampleRate in milliseconds,
  // truncated.
  uint32_t durationMs() const;
  // The tags the container reader kept for a container format; otherwise
  // readId3Tags on the stored path; false with no stored path.
  [[nodiscard]] TagReport readTags(TrackTags& tags, std::u16string_view picturePath) const;

  // The title a list row shows: the tag's title, else the file name without
  // its extension. Expects the reader to be open on `path`.
  std::u16string trackTitle(std::u16string_view path) const;
  // The now-playing facts: deletes the picture file "lumo.bmp" in the
  // write folder, then reads the tags into the caller's cleared `tags` with
  // the picture extracted there. True with a title; otherwise the file
  // name goes into `title` and the result is true only when album or
  // artist is known.
  bool trackInfo(std::u16string_view path, TrackTags& tags) const;

  Kind kind() const { return kind_; }
  const std::u16string& path() const { return path_; }
  uint32_t totalSamples() const { return totalSamples_; }
  int32_t sampleRate() const { return sampleRate_; }
  int32_t version() const { return version_; }
  int32_t layer() const { return layer_; }
  int32_t channels() const { return channels_; }
  uint32_t dataSize() const { return wave_.dataSize; }
  int64_t dataStart() const { return wave_.dataStart; }
  const platform::WaveFormat& pcmFormat() const { return wave_.pcmFormat; }
  platform::ContainerFormat containerFormat() const { return containerFormat_; }
  // How deep the reader's lock is held now (0 outside openFile/closeFile).
  int lockDepth() const { return lockDepth_; }

 private:
  class Hold;

  Kind kind_ = KindNone;
  std::u16string path_;
  std::unique_ptr<ProbeSource> source_;
  uint32_t totalSamples_ = 0;
  int32_t sampleRate_ = 0;
  int32_t version_ = 0, layer_ = 0, channels_ = 0;
  WaveFacts wave_;
  platform::ContainerFormat containerFormat_ = platform::ContainerFormat::None;
  platform::ContainerFacts container_;
  ProbeReport report_;
  std::recursive_mutex lock_;
  int lockDepth_ = 0;  // guarded by lock_
};

// totalSamples / sampleRate in milliseconds, truncated; 0 without a sample
// rate, and held at the largest count when it would pass it.
uint32_t durationMsOf(uint32_t totalSamples, int32_t sampleRate);

// The file-name fallback for a title: the text after the last '\' (one at
// index 0 or 1 doesn't count) without its last four characters (five for
// ".flac" and ".opus", the dot included); empty without such a separator.
std::u16string fileNameTitle(std::u16string_view path);

// The now-playing picture file: "lumo.bmp" in the program's write folder.
std::u16string nowPlayingPicturePath();

}  // namespace lumo
