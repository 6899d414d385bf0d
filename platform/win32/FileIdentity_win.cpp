// Regular-file reads and same-file removal on Windows: one handle reads, identifies and deletes, so nothing can take the name in between.
#include <windows.h>

#include <cstddef>

#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "platform/win32/Win32Failure.h"

namespace kerfline {

namespace {

constexpr DWORD kReadPiece = 64 * 1024;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{
      .volume = information.dwVolumeSerialNumber,
      .file = Join(information.nFileIndexHigh, information.nFileIndexLow),
      .size = Join(information.nFileSizeHigh, information.nFileSizeLow),
      .modified = static_cast<int64_t>(Join(information.ftLastWriteTime.dwHighDateTime,
                                            information.ftLastWriteTime.dwLowDateTime)),
  };
}

const char* KindOf(DWORD fileType) {
  switch (fileType) {
    case FILE_TYPE_CHAR: return "a device";
    case FILE_TYPE_PIPE: return "a pipe";
    default: return "a special file";
  }
}

}  // namespace

FileContents ReadRegularFile(const std::string& path, uint64_t maxBytes) {
  // Others may read, rewrite, rename or delete the file while it is read: a change shows in its
  // identity. Backup semantics open a folder too, so that it is refused as one, not as missing.
  const Handle file(CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) {
    const std::error_code cause = win32::LastWin32Error("CreateFileA").Cause();
    throw FileNotFoundError(path, cause);
  }
  const DWORD fileType = GetFileType(file.Get());
  if (fileType != FILE_TYPE_DISK) {
    if (fileType == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
      const std::error_code cause = win32::LastWin32Error("GetFileType").Cause();
      throw FileAccessError("GetFileType", path, cause);
    }
    throw NotRegularFileError(path, KindOf(fileType));
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.Get(), &information)) {
    const std::error_code cause = win32::LastWin32Error("GetFileInformationByHandle").Cause();
    throw FileAccessError("GetFileInformationByHandle", path, cause);
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw NotRegularFileError(path, "a folder");
  }
  FileContents contents{.bytes = {}, .identity = IdentityOf(information)};
  if (contents.identity.size > maxBytes) {
    throw FileTooLargeError(path, contents.identity.size, maxBytes);
  }

  contents.bytes.reserve(static_cast<size_t>(contents.identity.size));
  // To the end, not to the size told: a file that grew since is read whole all the same, up to
  // one byte past the limit.
  char piece[kReadPiece];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file.Get(), piece, kReadPiece, &count, nullptr)) {
      const std::error_code cause = win32::LastWin32Error("ReadFile").Cause();
      throw FileAccessError("ReadFile", path, cause);
    }
    if (count == 0) break;
    contents.bytes.append(piece, count);
    if (contents.bytes.size() > maxBytes) {
      throw FileTooLargeError(path, contents.bytes.size(), maxBytes);
    }
  }
  return contents;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  // Attributes only, so that a file held open without sharing by another program still tells.
  const Handle file(CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
  return IdentityOf(information);
}

RemoveOutcome RemoveIfSame(const std::string& path, const FileIdentity& identity,
                           std::error_code& error) {
  error.clear();
  // The handle is the file itself (a reparse point is opened as itself, never followed), and the
  // delete below marks that handle's file: a file that takes the name after the open is another
  // file and stays. Write sharing is refused, so that nobody rewrites the file in place between
  // the comparison and the delete; a writer that holds it already makes the open fail.
  // (Wine 8 shows a Unix symbolic link as its target, not as a reparse point: there the target
  // is what is compared and removed.)
  const Handle file(CreateFileA(
      path.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return RemoveOutcome::kGone;
    error = win32::Win32ErrorCode(code);
    return RemoveOutcome::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.Get(), &information)) {
    error = win32::LastWin32Error("GetFileInformationByHandle").Cause();
    return RemoveOutcome::kFailed;
  }
  constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (GetFileType(file.Get()) != FILE_TYPE_DISK || (information.dwFileAttributes & kNotRegular) ||
      IdentityOf(information) != identity) {
    return RemoveOutcome::kReplaced;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                  sizeof disposition)) {
    error = win32::LastWin32Error("SetFileInformationByHandle").Cause();
    return RemoveOutcome::kFailed;
  }
  // The file goes when the handle closes, at the end of this scope.
  return RemoveOutcome::kRemoved;
}

}  // namespace kerfline
