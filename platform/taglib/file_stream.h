// A read-only TagLib stream over a platform::File the caller owns: TagLib
// reads through the program's own file (a descriptor of the tools, a file
// of the media file reader) and never opens one of its own. TagLib reads
// in many small pieces (box and block headers); those come from one block
// of kBlockBytes read ahead, as a C stream's buffer would give them.
//
// One thread at a time; the file outlives the stream.
#pragma once

#include <taglib/tiostream.h>

#include <cstdint>

#include "platform/files.h"

namespace lumo::platform {

class FileStream : public TagLib::IOStream {
 public:
  static constexpr uint32_t kBlockBytes = 4096;

  explicit FileStream(File& file);

  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return size_ >= 0; }
  void seek(long offset, Position p) override;
  void clear() override {}
  long tell() const override { return static_cast<long>(pos_); }
  long length() override { return static_cast<long>(size_); }
  void truncate(long) override {}

 private:
  File& file_;
  int64_t size_;
  int64_t pos_ = 0;
  char block_[kBlockBytes];
  int64_t blockStart_ = 0;
  uint32_t blockBytes_ = 0;
};

}  // namespace lumo::platform
