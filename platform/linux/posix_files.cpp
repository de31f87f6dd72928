#include "platform/linux/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text_codec.h"

namespace lumo::platform {

// Several errno values share one code, and unlisted ones also become ERROR_ACCESS_DENIED. ELOOP is
// what open gets when O_NOFOLLOW meets a symbolic link.
LONG errnoToError(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

namespace {

void setError(LONG* error, LONG value) {
  if (error) *error = value;
}

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }  // also releases the flock

  // Reads on until size bytes are there or the file ends, so true with a smaller *got means end of
  // file. On an error it returns false and *got still counts the bytes read before it.
  bool read(void* buffer, uint32_t size, uint32_t* got) override {
    uint32_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < size) {
      const ssize_t n = ::read(fd_, p + total, size - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (got) *got = total;
        return false;
      }
      if (n == 0) break;
      total += static_cast<uint32_t>(n);
    }
    if (got) *got = total;
    return true;
  }

  // One write call may take only part of the data, hence the loop. When it returns false, some of
  // the data may already be in the file.
  bool write(const void* buffer, uint32_t size) override {
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
      const ssize_t n = ::write(fd_, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += n;
      size -= static_cast<uint32_t>(n);
    }
    return true;
  }

  int64_t seek(int64_t offset, SeekOrigin origin) override {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
  }

  int64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
  }

  // write has no buffer of its own in this class, so fsync is all that is needed to push the data
  // to the device.
  bool flush() override { return ::fsync(fd_) == 0; }

 private:
  int fd_;
};

// Reads the folder's entries straight from the kernel (getdents64) on a
// descriptor of its own: one open and, when its identity is asked for, one
// fstat per folder, and entries whose type the listing does not give (or
// links) are looked at relative to the folder, never by a path built anew.
class PosixFolderEnum : public FolderEnum {
 public:
  explicit PosixFolderEnum(int fd) : fd_(fd) {}
  ~PosixFolderEnum() override { ::close(fd_); }

  bool next(FindData* out) override {
    for (;;) {
      if (at_ >= filled_) {
        const ssize_t n = ::getdents64(fd_, buffer_, sizeof buffer_);
        if (n <= 0) return false;
        filled_ = static_cast<size_t>(n);
        at_ = 0;
      }
      const auto* e = reinterpret_cast<const dirent64*>(buffer_ + at_);
      at_ += e->d_reclen;
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      DWORD attrs = 0;
      int64_t size = 0;
      unsigned char type = e->d_type;
      bool isLink = type == DT_LNK;
      if (type == DT_UNKNOWN || isLink) {
        struct stat st;
        if (::fstatat(fd_, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // vanished meanwhile
        isLink = S_ISLNK(st.st_mode);
        if (isLink && ::fstatat(fd_, n, &st, 0) != 0) {
          type = DT_UNKNOWN;  // dangling link: report as a plain file
          st.st_mode = S_IFREG;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
      }
      if (type == DT_DIR) attrs |= FILE_ATTRIBUTE_DIRECTORY;
      if (type == DT_DIR && isLink) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
      if (type != DT_DIR && type != DT_REG) attrs |= FILE_ATTRIBUTE_DEVICE;
      if (n[0] == '.') attrs |= FILE_ATTRIBUTE_HIDDEN;
      if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
      out->attributes = attrs;
      assignFromNativePath(n, &out->name);  // a '\' inside the name stays escaped
      out->size = size;
      return true;
    }
  }

  bool identity(FolderIdentity* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    return true;
  }

 private:
  int fd_;
  // As large as the C library's own directory buffer.
  alignas(dirent64) char buffer_[32768];
  size_t filled_ = 0, at_ = 0;
};

}  // namespace

// Returns a regular file, locked and truncated if asked, or null with *error set. The steps run in
// a fixed order: open, check the kind, lock, truncate; each failure after the open closes the
// descriptor.
std::unique_ptr<File> PosixFileSystem::open(std::u16string_view path, DWORD access, DWORD share,
                                            Disposition disposition, LONG* error) {
  const std::string native = toNativePath(path);
  // Without O_NONBLOCK an open of a FIFO would wait for a writer; the
  // flag changes nothing for the regular files that are kept.
  int flags = O_CLOEXEC | O_NONBLOCK;
  const bool wantRead = access & GENERIC_READ;
  const bool wantWrite = access & GENERIC_WRITE;
  flags |= wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
  bool truncate = false;
  switch (disposition) {
    case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case Disposition::CreateAlways: flags |= O_CREAT; truncate = true; break;
    case Disposition::OpenExisting: break;
    case Disposition::OpenAlways: flags |= O_CREAT; break;
    case Disposition::TruncateExisting: truncate = true; break;
  }
  // ftruncate needs a writable descriptor. Testing this before the open keeps CreateAlways without
  // write access from leaving a new empty file behind.
  if (truncate && !wantWrite) {
    setError(error, ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A file the program creates or replaces is never reached through a
  // symbolic link (which could point at any file of the user). No open
  // waits (a FIFO has no writer, a device is slow): only regular files are
  // kept, and those never block.
  if (disposition != Disposition::OpenExisting) flags |= O_NOFOLLOW;
  // O_NOCTTY keeps a terminal device from becoming the controlling terminal in the moment before
  // the check below rejects it.
  flags |= O_NONBLOCK | O_NOCTTY;
  const int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    setError(error, errnoToError(errno));
    return nullptr;
  }
  struct stat st;
  // This turns away folders as well, since a folder can be opened for reading.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    setError(error, ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Share rules: no sharing = exclusive lock, any sharing = shared lock. The
  // lock is taken before truncation so a refused open destroys nothing.
  const int lockOp = (share == FILE_SHARE_NONE ? LOCK_EX : LOCK_SH) | LOCK_NB;
  // LOCK_NB makes a conflict fail at once instead of waiting. flock belongs to each open, so two
  // opens inside this process conflict just as two programs do.
  if (::flock(fd, lockOp) != 0) {
    ::close(fd);
    setError(error, ERROR_SHARING_VIOLATION);
    return nullptr;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    // Saved first because close may change errno.
    const int e = errno;
    ::close(fd);
    setError(error, errnoToError(e));
    return nullptr;
  }
  setError(error, ERROR_SUCCESS);
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<FolderEnum> PosixFileSystem::findFirst(std::u16string_view pattern, LONG* error) {
  std::u16string_view folder = pattern;
  if (folder.ends_with(u"\\*.*")) {
    folder.remove_suffix(4);
  } else if (folder.ends_with(u"\\*")) {
    folder.remove_suffix(2);
  } else {
    setError(error, ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string native = folder.empty() ? std::string("/") : toNativePath(folder);
  // O_NONBLOCK: a FIFO of that name is refused (O_DIRECTORY), never waited on.
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    setError(error, errnoToError(errno));
    return nullptr;
  }
  setError(error, ERROR_SUCCESS);
  return std::make_unique<PosixFolderEnum>(fd);
}

bool PosixFileSystem::moveFile(std::u16string_view from, std::u16string_view to) {
  const std::string a = toNativePath(from);
  const std::string b = toNativePath(to);
  struct stat st;
  // rename would silently replace an existing file. lstat also notices a dangling link under the
  // target name, which stat would miss.
  if (::lstat(b.c_str(), &st) == 0) return false;  // the platform refuses to replace
  return ::rename(a.c_str(), b.c_str()) == 0;
}

// unlink removes a symbolic link itself and not its target, and it fails on folders.
bool PosixFileSystem::deleteFile(std::u16string_view path) {
  return ::unlink(toNativePath(path).c_str()) == 0;
}

// Creates a single level: the parent must exist, and a name already in use gives false.
bool PosixFileSystem::createDirectory(std::u16string_view path) {
  return ::mkdir(toNativePath(path).c_str(), 0755) == 0;
}

// Follows links, so a link to a folder is reported as a folder and a dangling link gives false.
bool PosixFileSystem::attributes(std::u16string_view path, DWORD* out) {
  const std::string native = toNativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return false;
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  const size_t slash = native.rfind('/');
  // First character of the last path component: in "/a/.cache" the last slash is at 2, so this is
  // the '.' at 3.
  const char first = native[slash == std::string::npos ? 0 : slash + 1];
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is dropped here: a hidden file gets just
  // HIDDEN, a hidden folder DIRECTORY and HIDDEN.
  if (first == '.') a = (a == FILE_ATTRIBUTE_NORMAL ? 0 : a) | FILE_ATTRIBUTE_HIDDEN;
  struct stat lst;
  if (S_ISDIR(st.st_mode) && ::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    a |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  *out = a;
  return true;
}

bool PosixFileSystem::stamp(std::u16string_view path, FileStamp* out) {
  struct stat st;
  if (::stat(toNativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  constexpr int64_t kNs = 1000000000;
  *out = FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
                   static_cast<int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec};
  return true;
}

// Really opens the file and closes it again, so the answer is also false for a folder, for a file
// that may not be read, and for one held open with FILE_SHARE_NONE.
bool fileExists(FileSystem& fs, std::u16string_view path) {
  return fs.open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, Disposition::OpenExisting) !=
         nullptr;
}

template <>
FileSystem& fallbackService<FileSystem>() {
  // Not deleted at exit, so the reference stays valid even while static objects are being
  // destroyed.
  static FileSystem* const fallback = new PosixFileSystem;
  return *fallback;
}

}  // namespace lumo::platform
