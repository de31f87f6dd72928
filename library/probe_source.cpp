/*
 * Serves byte-offset reads from one block in memory or, on a miss, from the file. File reads go
 * through directRead, which takes the non-recursive lock, so its callers must not hold it.
 * ProbeSourceFile keeps its own position over the same source.
 */
#include "library/probe_source.h"

#include <cstring>

namespace lumo {

using namespace lumo::platform;

ProbeSource::ProbeSource(std::unique_ptr<File> file) : file_(std::move(file)) {
  if (file_) size_ = file_->size();
}

void ProbeSource::close() {
  std::lock_guard<std::mutex> hold(lock_);
  file_.reset();
  size_ = -1;
  blockBytes_ = 0;
}

int64_t ProbeSource::directRead(int64_t offset, void* out, uint32_t n) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!file_ || offset < 0) return -1;
  if (file_->seek(offset, SeekOrigin::Begin) != offset) return -1;
  uint32_t got = 0;
  if (!file_->read(out, n, &got)) return -1;
  return got;
}

int64_t ProbeSource::readUpTo(int64_t offset, void* out, uint32_t n) {
  // A partial overlap is a miss: with 100 bytes held from 4096, 10 bytes at 4190 come wholly from
  // the file.
  if (offset >= blockStart_ && offset + n <= blockStart_ + blockBytes_) {
    std::memcpy(out, block_ + (offset - blockStart_), n);
    return n;
  }
  return directRead(offset, out, n);
}

bool ProbeSource::readAt(int64_t offset, void* out, uint32_t n) {
  return readUpTo(offset, out, n) == int64_t(n);
}

int64_t ProbeSource::loadBlock(int64_t offset) {
  // Emptied first because directRead writes into block_; after a failed read no stale bytes can be
  // served.
  blockBytes_ = 0;
  const int64_t got = directRead(offset, block_, kBlockBytes);
  if (got < 0) return -1;
  blockStart_ = offset;
  blockBytes_ = static_cast<uint32_t>(got);
  return got;
}

int ProbeSource::byteAt(int64_t offset) {
  if (offset < blockStart_ || offset >= blockStart_ + blockBytes_) {
    if (size_ >= 0 && offset >= size_) return -1;
    if (loadBlock(offset) <= 0) return -1;
  }
  return block_[offset - blockStart_];
}

bool ProbeSourceFile::read(void* buffer, uint32_t size, uint32_t* got) {
  *got = 0;
  // With size -1 (closed source) this fails; at the end of a file of known size it succeeds with 0
  // bytes.
  if (size == 0 || pos_ >= src_.size()) return src_.size() >= 0;
  const int64_t n = src_.readUpTo(pos_, buffer, size);
  if (n < 0) return false;
  *got = static_cast<uint32_t>(n);
  pos_ += n;
  return true;
}

int64_t ProbeSourceFile::seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : src_.size();
  if (base + offset < 0) return -1;
  pos_ = base + offset;
  return pos_;
}

}  // namespace lumo
