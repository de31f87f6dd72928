// The language file on arbitrary bytes: it must never crash, and every text
// it gives keeps to its key's length limit and holds no carriage return or
// zero character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/language.h"

using namespace lumo;

namespace {
void check(const std::u16string& value, size_t limit) {
  if (value.size() > limit) std::abort();
  if (value.find(u'\r') != std::u16string::npos || value.find(u'\0') != std::u16string::npos) {
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = languageTextFromBytes(data, size);
  if (text.size() > kLanguageFileBytes / 2) std::abort();
  applyLanguageText(text);
  const LanguageTexts& t = languageTexts;
  check(t.ok, 10);
  check(t.noService, 30);
  check(t.flightMode, 30);
  check(t.cancel, 30);
  check(t.quit, 30);
  check(t.nowPlaying, 30);
  return 0;
}
