// The CRC check of an Ogg stream's header pages. TagLib takes pages as they
// come; a page whose checksum fails is damaged, and a decoder drops it, so
// the headers it carries are not believed either.
//
// Pure over the file; any thread, one call per file at a time.
#pragma once

#include <string>

#include "platform/files.h"

namespace lumo::platform {

// Walks the pages from offset 0 while they carry header packets (granule
// position 0 or -1 after the first page), at most `maxPages`; the audio
// pages behind them are not read. True when each
// is whole and its CRC holds; false with `*error` ("page 2 fails its CRC",
// "page 1 is cut short", "no Ogg page at byte 0").
[[nodiscard]] bool checkOggHeaderPages(File& file, int maxPages, std::string* error);

}  // namespace lumo::platform
