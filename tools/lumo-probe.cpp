// lumo-probe FILE...: what the player reads from each file, one JSON
// object per line:
//   {"path": ..., "recognised": "mpeg"|"wave"|null, "durationMs": N,
//    "tagFound": bool, "title": ..., "artist": ..., "album": ..., "track": N,
//    "picture": {"format": "jpeg"|"png"|"other", "bytes": N} | null,
//    "probeFault": "<why the probes refused it>" | null,
//    "tagFault": "<why the tag was refused or cut short>" | null}
// A file that can't be opened, or is not a regular file, gets
// {"path": ..., "error": "<reason>"} and the next file follows. Exit status:
// 0 all files read, 1 some could not be, 2 bad arguments.
//
// The facts come from the player's own probes and tag reader, run on one
// open of each file. The embedded picture is kept in memory (the bytes the
// player would write to its picture file); nothing is written to disk.
// Opening never waits: a FIFO or device is refused, not read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/json_text.h"
#include "library/media_file_reader.h"
#include "library/media_probes.h"
#include "library/probe_source.h"
#include "library/tag_reader.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

using namespace lumo;
using namespace lumo::platform;

constexpr char kUsage[] =
    "usage: lumo-probe FILE...\n"
    "Prints the length, tags and embedded picture the player reads from each FILE.\n";

std::string quoted(const char* utf8) { return jsonString(utf8ToUtf16(utf8)); }

// A read-only file on a descriptor the tool opened: positioned reads, the
// size from the open's fstat. `owner` closes the descriptor.
class DescriptorFile : public File {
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
  int64_t seek(int64_t offset, SeekOrigin origin) override {
    const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : size_;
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

std::string pictureJson(const PictureBuffer& picture) {
  if (!picture.present) return "null";
  const std::vector<uint8_t>& b = picture.bytes;
  const char* format = "other";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) format = "jpeg";
  if (b.size() >= 4 && std::memcmp(b.data(), "\x89PNG", 4) == 0) format = "png";
  return std::string("{\"format\": \"") + format + "\", \"bytes\": " + std::to_string(b.size()) +
         "}";
}

std::string faultJson(const std::string& text) {
  return text.empty() ? "null" : jsonString(utf8ToUtf16(text));
}

const char* reasonFor(int error) {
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

bool fail(const char* arg, const char* reason) {
  std::printf("{\"path\": %s, \"error\": \"%s\"}\n", quoted(arg).c_str(), reason);
  return false;
}

bool probe(const char* arg, PictureBuffer& picture) {
  const int fd = ::open(arg, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(arg, reasonFor(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(arg, reasonFor(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(arg, S_ISDIR(st.st_mode) ? "a folder" : "not a regular file");
  }
  const int64_t size = static_cast<int64_t>(st.st_size);

  // The probes own the open file; the tag reader borrows the descriptor.
  ProbeSource source(std::make_unique<DescriptorFile>(fd, size, true));
  ProbedFile probed;
  const ProbeReport probeReport = probeMediaFile(source, &probed);
  uint32_t ms = 0;
  if (probed.kind == MediaFileReader::KindMpeg) {
    ms = durationMsOf(probed.mpeg.totalSamples, probed.mpeg.sampleRate);
  } else if (probed.kind == MediaFileReader::KindWave) {
    ms = durationMsOf(probed.wave.totalSamples, probed.wave.sampleRate);
  }

  picture.reset();
  TrackTags tags;
  DescriptorFile borrowed(fd, size, false);
  const TagReport tagReport = readId3Tags(borrowed, tags, &picture);

  const char* kindText = probed.kind == MediaFileReader::KindMpeg   ? "\"mpeg\""
                         : probed.kind == MediaFileReader::KindWave ? "\"wave\""
                                                                    : "null";
  std::printf(
      "{\"path\": %s, \"recognised\": %s, \"durationMs\": %u, \"tagFound\": %s, \"title\": %s, "
      "\"artist\": %s, \"album\": %s, \"track\": %d, \"picture\": %s, \"probeFault\": %s, "
      "\"tagFault\": %s}\n",
      quoted(arg).c_str(), kindText, ms, tagReport.found ? "true" : "false",
      jsonString(tags.title).c_str(), jsonString(tags.artist).c_str(),
      jsonString(tags.album).c_str(), tags.trackNumber, pictureJson(picture).c_str(),
      faultJson(probeReport.faultText).c_str(), faultJson(tagReport.faultText).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '\0' || (argv[i][0] == '-' && argv[i][1] == '-')) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  PictureBuffer picture;
  bool allRead = true;
  for (int i = 1; i < argc; ++i) allRead = probe(argv[i], picture) && allRead;
  return std::fflush(stdout) == 0 && allRead ? 0 : 1;
}
