#include "platform/snapshot/png_snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumo::platform {

namespace {

// libpng reports errors by longjmp; the writer keeps no C++ objects with
// destructors alive across the png calls that can jump.
bool writeRows(FILE* f, const ViewFrame& frame, const std::vector<png_bytep>& rows,
               std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    *error = "the PNG writer cannot be made";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "writing the PNG image failed";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// What stands at a path, in words, for a refusal.
const char* kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// A new file beside `path`, created exclusively (a name someone planted,
// or a link, is never opened), mode 0666 less the umask. -1 with errno on
// failure; *temp is its name.
int createTemporaryBeside(const std::string& path, std::string* temp) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = path + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool snapshotTargetUsable(const std::string& path, std::string* reason) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *reason = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *reason = std::string("it is ") + kindOf(st.st_mode) + ", not a regular file";
  return false;
}

bool writePngSnapshot(const std::string& path, const ViewFrame& frame, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    *error = "no frame to write";
    return false;
  }
  if (!snapshotTargetUsable(path, error)) return false;
  const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
  std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(frame.height));
  for (size_t i = 0; i < frame.pixels.size(); ++i) rgb565ToRgb8(frame.pixels[i], &rgb[i * 3]);
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = rgb.data() + y * rowBytes;

  std::string temp;
  const int fd = createTemporaryBeside(path, &temp);
  if (fd < 0) {
    *error = std::string("cannot create a file beside it: ") + std::strerror(errno);
    return false;
  }
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = writeRows(f, frame, rows, error);
  if (std::fclose(f) != 0 && ok) {
    *error = std::strerror(errno);
    ok = false;
  }
  // Looked at again just before the rename: what appeared there meanwhile
  // is not replaced either.
  if (ok && !snapshotTargetUsable(path, error)) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    *error = std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace lumo::platform
