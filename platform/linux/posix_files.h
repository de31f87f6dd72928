// The POSIX back end of FileSystem (see platform/files.h for the contract).
#pragma once

#include "platform/files.h"

namespace lumo::platform {

class PosixFileSystem : public FileSystem {
 public:
  // Keeps regular files only and does not wait for a lock: one held elsewhere gives
  // ERROR_SHARING_VIOLATION.
  std::unique_ptr<File> open(std::u16string_view path, DWORD access, DWORD share,
                             Disposition disposition, LONG* error) override;
  // The pattern must end in "\*" or "\*.*"; others give ERROR_INVALID_PARAMETER.
  std::unique_ptr<FolderEnum> findFirst(std::u16string_view pattern, LONG* error) override;
  bool moveFile(std::u16string_view from, std::u16string_view to) override;
  bool deleteFile(std::u16string_view path) override;
  bool createDirectory(std::u16string_view path) override;
  bool attributes(std::u16string_view path, DWORD* out) override;
  bool stamp(std::u16string_view path, FileStamp* out) override;
};

// Codes without a case of their own become ERROR_ACCESS_DENIED.
LONG errnoToError(int e);

}  // namespace lumo::platform
