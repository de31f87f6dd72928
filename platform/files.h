// File and folder services.
//
// Paths are program paths: UTF-16, absolute, '\' as separator (see
// text_codec.h). The back end converts them at the boundary.
//
// Share rules follow the platform's: a file opened without sharing cannot be
// opened again, by this process or another, until it is closed. The POSIX
// back end enforces this with flock() on the open file: share-none takes an
// exclusive lock, any sharing a shared one, each without waiting, and the
// open fails with ERROR_SHARING_VIOLATION when the lock is held. A
// create-always open takes its lock before it truncates, so a refused open
// never destroys the other holder's file.
//
// Only regular files open, and an open never waits: a folder, a FIFO or a
// device fails with ERROR_ACCESS_DENIED. An open that may create or
// truncate (every disposition but OpenExisting) does not follow a symbolic
// link at the last component of the path and fails on one.
//
// Thread safety: a FileSystem may be used from any thread; one File object
// must be used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/service.h"
#include "platform/win_types.h"

namespace lumo::platform {

inline constexpr size_t kMaxPath = 260;  // units, terminator included

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
// Share modes.
inline constexpr DWORD FILE_SHARE_NONE = 0;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
// Attributes reported by enumeration.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
// Neither a regular file nor a directory: a FIFO, a socket or a device (or
// a link to one). Reading one may block or never end.
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// Set together with DIRECTORY for a symbolic link to a directory, so that a
// scan can take the folders behind links after the others.
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

enum class Disposition {
  CreateNew,         // fails with ERROR_FILE_EXISTS when the file exists
  CreateAlways,      // creates, or truncates an existing file
  OpenExisting,      // fails with ERROR_FILE_NOT_FOUND when it does not exist
  OpenAlways,        // opens, or creates when missing
  TruncateExisting,  // opens an existing file and truncates it
};

enum class SeekOrigin { Begin, Current, End };

// One open file. Destroying it closes it and releases its share lock.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes; returns false on an I/O error. `*got` receives
  // the count read (0 at the end of the file).
  [[nodiscard]] virtual bool read(void* buffer, uint32_t size, uint32_t* got) = 0;
  // Writes all `size` bytes; false on error (a short write is an error).
  virtual bool write(const void* buffer, uint32_t size) = 0;
  // Moves the file pointer; returns the new position, or -1 on error.
  virtual int64_t seek(int64_t offset, SeekOrigin origin) = 0;
  // Size in bytes, or -1 on error.
  virtual int64_t size() = 0;
  // Pushes written data to the storage device (fsync).
  virtual bool flush() = 0;
};

// One entry of a folder listing.
struct FindData {
  DWORD attributes = 0;
  std::u16string name;   // the entry's own name, no folder
  int64_t size = 0;      // bytes; 0 for folders
};

// The identity of an open folder: the same folder has the same identity
// however its path was reached (through links, bind mounts).
struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// What tells one version of a file from another: rewriting a file changes
// its change time (which no tool sets back), replacing it changes its
// identity, so an equal stamp means the same bytes as before.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // last write of the data
  int64_t changedNs = 0;   // last change of the data or the entry
  bool operator==(const FileStamp&) const = default;
};

// An open folder enumeration ("%s\*"). next() yields the entries one by one,
// without "." and ".."; it returns false at the end or on error.
class FolderEnum {
 public:
  virtual ~FolderEnum() = default;
  [[nodiscard]] virtual bool next(FindData* out) = 0;
  // The identity of the folder being listed; false when the file system
  // can't tell (a test double), and the folder scan then follows no link.
  virtual bool identity(FolderIdentity* /*out*/) { return false; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens or creates a file. Returns null on failure; *error (when given)
  // receives the platform error code. Only regular files are opened: a
  // folder, FIFO, socket or device is refused with ERROR_ACCESS_DENIED,
  // and the open never waits for one.
  [[nodiscard]] virtual std::unique_ptr<File> open(std::u16string_view path, DWORD access, DWORD share,
                                     Disposition disposition, LONG* error = nullptr) = 0;

  // Lists a folder. `pattern` is "<folder>\*" (or "<folder>\*.*"); the only
  // wildcard forms understood are a trailing "*" or "*.*", as the program
  // uses. The root is "\*". Returns null when the folder cannot be read.
  [[nodiscard]] virtual std::unique_ptr<FolderEnum> findFirst(std::u16string_view pattern,
                                                LONG* error = nullptr) = 0;

  // Renames a file; fails when the target exists (the platform's MoveFile).
  virtual bool moveFile(std::u16string_view from, std::u16string_view to) = 0;
  virtual bool deleteFile(std::u16string_view path) = 0;
  virtual bool createDirectory(std::u16string_view path) = 0;

  // Attributes of a path, or false when it does not exist.
  [[nodiscard]] virtual bool attributes(std::u16string_view path, DWORD* out) = 0;

  // The stamp of the regular file at path (links followed). False when
  // there is none there, or when this file system cannot tell (a test
  // double): callers then treat the file as new each time.
  [[nodiscard]] virtual bool stamp(std::u16string_view /*path*/, FileStamp* /*out*/) { return false; }
};

// The existence test the program uses everywhere: open for reading with full
// sharing and close again.
bool fileExists(FileSystem& fs, std::u16string_view path);

// The process-wide file system (the POSIX one unless another is installed).
template <>
FileSystem& fallbackService<FileSystem>();
inline FileSystem& fileSystem() { return Service<FileSystem>::get(); }

}  // namespace lumo::platform
