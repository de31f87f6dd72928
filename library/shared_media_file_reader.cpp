#include "library/shared_media_file_reader.h"

#include <memory>
#include <new>

namespace lumo {
namespace {
std::unique_ptr<MediaFileReader> gReader;
}

MediaFileReader* sharedMediaFileReader() { return gReader.get(); }

bool createSharedMediaFileReader() {
  if (!gReader) gReader.reset(new (std::nothrow) MediaFileReader);
  return gReader != nullptr;
}

void destroySharedMediaFileReader() {
  if (gReader) gReader->closeFile();
  gReader.reset();
}

}  // namespace lumo
