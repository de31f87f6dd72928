#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/text_codec.h"

namespace lumo::platform {

namespace {

// Windows-1252 for the bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the control character of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::u16string decode1252(const uint8_t* bytes, size_t length, size_t maxUnits) {
  std::u16string out;
  for (size_t i = 0; i < length && out.size() < maxUnits && bytes[i] != 0; ++i) {
    const uint8_t b = bytes[i];
    out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
  }
  return out;
}

std::string iconvName(uint32_t codePage) {
  if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage == 20866) return "KOI8-R";
  if (codePage == 21866) return "KOI8-U";
  return "CP" + std::to_string(codePage);
}

// The converter of one thread for its last code page.
class Converter {
 public:
  ~Converter() { close(); }
  // The converter to UTF-16LE from `codePage`, reset; (iconv_t)-1 when
  // iconv does not know it.
  iconv_t forPage(uint32_t codePage) {
    if (codePage != page_) {
      close();
      page_ = codePage;
      cd_ = ::iconv_open("UTF-16LE", iconvName(codePage).c_str());
    }
    if (cd_ != iconv_t(-1)) ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  void close() {
    if (cd_ != iconv_t(-1)) ::iconv_close(cd_);
    cd_ = iconv_t(-1);
  }
  uint32_t page_ = 0;
  iconv_t cd_ = iconv_t(-1);
};

thread_local Converter tConverter;

}  // namespace

std::u16string decodeCodePage(uint32_t codePage, const uint8_t* bytes, size_t length,
                              size_t maxUnits, bool* known) {
  if (known) *known = true;
  const void* nul = std::memchr(bytes, 0, length);
  if (nul) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
  if (codePage == 65001) {
    std::u16string out = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), length));
    for (char16_t& c : out) {
      if (c >= 0xDC80 && c <= 0xDCFF) c = 0xFFFD;  // a byte that is not UTF-8
    }
    if (out.size() > maxUnits) out.resize(maxUnits);
    return out;
  }
  iconv_t cd = codePage == kDefaultCodePage ? iconv_t(-1) : tConverter.forPage(codePage);
  if (cd == iconv_t(-1)) {
    if (known && codePage != kDefaultCodePage) *known = false;
    return decode1252(bytes, length, maxUnits);
  }
  std::u16string out;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = length;
  char16_t buffer[256];
  while (inLeft > 0 && out.size() < maxUnits) {
    char* o = reinterpret_cast<char*>(buffer);
    size_t oLeft = sizeof buffer;
    const size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
    const int error = r == size_t(-1) ? errno : 0;
    const size_t units = (sizeof buffer - oLeft) / 2;
    for (size_t i = 0; i < units; ++i) {
      // iconv gives little-endian units; this program runs little-endian
      // or big-endian alike by reading them byte by byte.
      const auto* b = reinterpret_cast<const uint8_t*>(buffer + i);
      out.push_back(static_cast<char16_t>(b[0] | b[1] << 8));
    }
    if (error == EILSEQ || error == EINVAL) {
      // A byte the code page does not define, or a sequence cut by the end.
      out.push_back(0xFFFD);
      ++in;
      --inLeft;
      if (error == EINVAL) break;
    } else if (error != 0 && error != E2BIG) {
      break;
    }
  }
  if (out.size() > maxUnits) {
    size_t n = maxUnits;
    if (out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF) --n;
    out.resize(n);
  }
  return out;
}

}  // namespace lumo::platform
