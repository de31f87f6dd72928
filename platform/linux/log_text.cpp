/*
 * Prints the log file, stored as little-endian UTF-16, as UTF-8 text. printLogFile reads the whole
 * file into memory through readRegularFile, converts it with logText and writes it in one go; it
 * returns 0 on success and 1 on failure, with the reason on err.
 */
#include "platform/log_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

constexpr char16_t kEscapedBackslash = 0xDC5C;  // a '\' inside a file name
constexpr char32_t kReplacement = 0xFFFD;

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The whole of a regular file. The open takes no lock (see the header) and
// does not wait on a FIFO. On failure returns false with *error set (empty
// when the file does not exist).
bool readRegularFile(const std::string& path, std::string* bytes, std::string* error) {
  error->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = errno == ENOENT ? "" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) *error = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) *error = "not a regular file";
  bytes->clear();
  char buf[65536];
  // *error carries the state: a failed fstat or a file of the wrong kind skips the loop yet still
  // reaches the close below. EINTR leaves it empty, so the read is tried again.
  while (error->empty()) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n > 0) bytes->append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) *error = std::strerror(errno);
  }
  ::close(fd);
  return error->empty();
}

}  // namespace

std::string logText(std::string_view bytes) {
  const size_t units = bytes.size() / 2;
  // Puts the low byte first: the bytes 41 00 give u'A'. The casts to unsigned char keep bytes from
  // 0x80 up from being sign-extended over the other half.
  auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  };
  std::string out;
  out.reserve(units + units / 8);
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = unit(i);
    if (c == u'\r' && i + 1 < units && unit(i + 1) == u'\n') {
      continue;  // the '\n' that follows ends the line
    } else if (c == u'\\') {
      out.push_back('/');
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c == kEscapedBackslash) {
      // This value lies in the low surrogate range, so it must be tested before the lone surrogate
      // branch. As the second half of a pair it does not get here, because the pair branch skips
      // it.
      out.push_back('\\');
    } else if (isHigh(c) && i + 1 < units && isLow(unit(i + 1))) {
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                          (static_cast<char32_t>(unit(i + 1)) - 0xDC00));
      ++i;
    } else if (isHigh(c) || isLow(c)) {
      // A surrogate without its partner has no valid UTF-8 form.
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, c);
    }
  }
  // An odd size leaves half a unit at the end: 5 bytes make two units and one replacement
  // character.
  if (bytes.size() % 2 != 0) appendUtf8(out, kReplacement);
  return out;
}

int printLogFile(const std::string& nativePath, std::FILE* out, std::FILE* err) {
  std::string bytes, error;
  if (!readRegularFile(nativePath, &bytes, &error)) {
    if (error.empty()) {
      std::fprintf(err, "lumo: there is no log %s yet; the player writes it when it runs\n",
                   nativePath.c_str());
    } else {
      std::fprintf(err, "lumo: the log %s cannot be read: %s\n", nativePath.c_str(), error.c_str());
    }
    return 1;
  }
  const std::string text = logText(bytes);
  // The flush brings out errors, such as a full disk, that buffering would hide until after the
  // return.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    std::fprintf(err, "lumo: the log could not be written out: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace lumo::platform
