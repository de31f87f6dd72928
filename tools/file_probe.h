// The facts lumo-probe prints for one file, read with one open: the
// player's own probes and tag reader on a descriptor opened without
// waiting (a FIFO or device is refused, never read), positioned reads, and
// the embedded picture kept in a buffer the caller reuses instead of a
// picture file. FLAC, Ogg, MP4 and ASF files go to the container tag reader
// that the caller installed (platform/container_tags.h). The player itself reads through MediaFileReader; this is
// the tools' (and the benchmark's) path over the same parsers.
//
// Header-only, for the tools and bench/; one thread per PictureBuffer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "library/container_tags.h"
#include "library/media_file_reader.h"
#include "library/media_probes.h"
#include "library/probe_source.h"
#include "library/tag_reader.h"
#include "platform/files.h"

namespace lumo::tools {

// A read-only file on a descriptor the tool opened: positioned reads, the
// size from the open's fstat. `owner` closes the descriptor.
class DescriptorFile : public platform::File {
 public:
  DescriptorFile(int fd, int64_t size, bool owner) : fd_(fd), size_(size), owner_(owner) {}
  ~DescriptorFile() override {
    if (owner_) ::close(fd_);
  }
  bool read(void* buffer, uint32_t size, uint32_t* got) override {
    uint32_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < size) {
      const ssize_t n = ::pread(fd_, p + total, size - total, static_cast<off_t>(pos_ + total));
      if (n < 0) {
        if (errno == EINTR) continue;
        *got = total;
        return false;
      }
      if (n == 0) break;
      total += static_cast<uint32_t>(n);
    }
    pos_ += total;
    *got = total;
    return true;
  }
  bool write(const void*, uint32_t) override { return false; }
  int64_t seek(int64_t offset, platform::SeekOrigin origin) override {
    const int64_t base = origin == platform::SeekOrigin::Begin ? 0 : origin == platform::SeekOrigin::Current ? pos_ : size_;
    if (base + offset < 0) return -1;
    pos_ = base + offset;
    return pos_;
  }
  int64_t size() override { return size_; }
  bool flush() override { return true; }

 private:
  int fd_;
  int64_t size_;
  bool owner_;
  int64_t pos_ = 0;
};

// Keeps the last picture handed over, in one buffer reused for every file.
class PictureBuffer : public PictureSink {
 public:
  bool put(const uint8_t* data, size_t size) override {
    bytes.assign(data, data + size);
    present = true;
    return true;
  }
  void reset() {
    bytes.clear();
    present = false;
  }
  std::vector<uint8_t> bytes;
  bool present = false;
};

struct FileFacts {
  const char* error = nullptr;  // why the file was not read (probeFile false)
  int32_t kind = 0;             // MediaFileReader::Kind
  platform::ContainerFormat container = platform::ContainerFormat::None;
  uint32_t durationMs = 0;
  ProbeReport probe;
  TagReport tag;
  TrackTags tags;
};

inline const char* openFailure(int error) {
  switch (error) {
    case ENOENT: return "file not found";
    case ENOTDIR: return "path not found";
    case EACCES:
    case EPERM: return "access denied";
    case ENAMETOOLONG: return "name too long";
    case ELOOP: return "too many links";
    default: return "cannot open";
  }
}

// Reads `path` (a native path); false with `out->error` set when it can't
// be opened or is not a regular file. The picture, if any, is left in
// `picture`.
inline bool probeFile(const char* path, PictureBuffer& picture, FileFacts* out) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out->error = openFailure(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    out->error = openFailure(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    out->error = S_ISDIR(st.st_mode) ? "a folder" : "not a regular file";
    ::close(fd);
    return false;
  }
  const int64_t size = static_cast<int64_t>(st.st_size);

  // The probes own the open file; the tag reader borrows the descriptor.
  ProbeSource source(std::make_unique<DescriptorFile>(fd, size, true));
  ProbedFile probed;
  out->probe = probeMediaFile(source, &probed);
  out->kind = probed.kind;
  if (probed.kind == MediaFileReader::KindMpeg) {
    out->durationMs = durationMsOf(probed.mpeg.totalSamples, probed.mpeg.sampleRate);
  } else if (probed.kind == MediaFileReader::KindWave) {
    out->durationMs = durationMsOf(probed.wave.totalSamples, probed.wave.sampleRate);
  }
  out->container = probed.containerFormat;
  picture.reset();
  if (probed.kind == MediaFileReader::KindContainer) {
    out->durationMs = probed.container.lengthMs;
    out->tag = containerTags(probed.container, probed.containerFormat, out->tags, &picture);
    return true;
  }
  DescriptorFile borrowed(fd, size, false);
  out->tag = readId3Tags(borrowed, out->tags, &picture);
  return true;
}

}  // namespace lumo::tools
