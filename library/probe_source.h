// Bounded reads of one open audio file for the media probes.
//
// The source keeps one block of up to 4096 bytes in memory. A read that the
// block holds costs nothing; a small read outside it goes to the file
// directly; a byte scan (frame sync, chunk-id search) moves the block. So a
// probe of an ordinary file reads the tag header, one block and a few small
// pieces, whatever the size of the tags.
//
// Every read, seek and close holds the handle's own lock. One probe at a
// time uses a source (the media file reader's lock sees to that).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/files.h"

namespace lumo {

class ProbeSource {
 public:
  static constexpr uint32_t kBlockBytes = 4096;

  explicit ProbeSource(std::unique_ptr<platform::File> file);

  bool isOpen() const { return file_ != nullptr; }
  void close();
  // File size in bytes; -1 when it can't be had (or the source is closed).
  int64_t size() const { return size_; }

  // Reads all `n` bytes at `offset`; false on a short read or an error.
  [[nodiscard]] bool readAt(int64_t offset, void* out, uint32_t n);
  // Reads up to `n` bytes at `offset`; the count read, or -1 on an error.
  [[nodiscard]] int64_t readUpTo(int64_t offset, void* out, uint32_t n);
  // Loads the block at `offset`; the bytes it holds (0 at the end, -1 on error).
  int64_t loadBlock(int64_t offset);
  // The byte at `offset` for scanning (moves the block when needed), or -1
  // at the end of the file or on an error.
  int byteAt(int64_t offset);

  const uint8_t* block() const { return block_; }
  int64_t blockStart() const { return blockStart_; }
  uint32_t blockBytes() const { return blockBytes_; }

 private:
  int64_t directRead(int64_t offset, void* out, uint32_t n);

  std::mutex lock_;  // the handle's own lock
  std::unique_ptr<platform::File> file_;
  int64_t size_ = -1;
  uint8_t block_[kBlockBytes];
  int64_t blockStart_ = 0;
  uint32_t blockBytes_ = 0;
};

// The source seen as a read-only platform::File, for a reader that wants
// one (the container tag reader): reads go through the source and its lock,
// writes fail. The source outlives it.
class ProbeSourceFile : public platform::File {
 public:
  explicit ProbeSourceFile(ProbeSource& src) : src_(src) {}
  bool read(void* buffer, uint32_t size, uint32_t* got) override;
  bool write(const void*, uint32_t) override { return false; }
  int64_t seek(int64_t offset, platform::SeekOrigin origin) override;
  int64_t size() override { return src_.size(); }
  bool flush() override { return true; }

 private:
  ProbeSource& src_;
  int64_t pos_ = 0;
};

}  // namespace lumo
