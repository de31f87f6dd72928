#include "platform/taglib/file_stream.h"

#include <algorithm>

namespace lumo::platform {

FileStream::FileStream(File& file) : file_(file), size_(file.size()) {}

// Reads at most what the file holds from the position on: a length that a
// hostile file states is never allocated beyond the file's own size.
TagLib::ByteVector FileStream::readBlock(unsigned long length) {
  if (size_ < 0 || pos_ >= size_ || length == 0) return TagLib::ByteVector();
  const uint64_t want = std::min<uint64_t>(length, uint64_t(size_ - pos_));
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(want, UINT32_MAX));
  if (n <= kBlockBytes) {
    if (pos_ < blockStart_ || pos_ + n > blockStart_ + blockBytes_) {
      blockBytes_ = 0;
      uint32_t got = 0;
      if (file_.seek(pos_, SeekOrigin::Begin) != pos_ || !file_.read(block_, kBlockBytes, &got)) {
        return TagLib::ByteVector();
      }
      blockStart_ = pos_;
      blockBytes_ = got;
    }
    const uint32_t have = static_cast<uint32_t>(
        std::min<int64_t>(n, blockStart_ + blockBytes_ - pos_));
    TagLib::ByteVector out(block_ + (pos_ - blockStart_), have);
    pos_ += have;
    return out;
  }
  TagLib::ByteVector out(n, '\0');
  uint32_t got = 0;
  if (file_.seek(pos_, SeekOrigin::Begin) != pos_ || !file_.read(out.data(), n, &got)) got = 0;
  out.resize(got);
  pos_ += got;
  return out;
}

// As a C stream does: a position past the end is kept (reads there give
// nothing), one before the start is refused and the position stays.
void FileStream::seek(long offset, Position p) {
  const int64_t base = p == Beginning ? 0 : p == Current ? pos_ : size_;
  if (base + int64_t(offset) >= 0) pos_ = base + int64_t(offset);
}

}  // namespace lumo::platform
