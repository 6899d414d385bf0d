// Opening and replacing files on Windows: the C runtime's modes, MoveFileEx for the swap.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/FileOpen.h"

namespace kerfline {

std::FILE* OpenForWriting(const std::string& path, WriteMode mode) {
  switch (mode) {
    case WriteMode::kUpdate: return std::fopen(path.c_str(), "r+b");
    case WriteMode::kTruncate: return std::fopen(path.c_str(), "wb");
    case WriteMode::kAppend: return std::fopen(path.c_str(), "ab");
    case WriteMode::kExclusive: break;
  }
  const int fd =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) _close(fd);
  return file;
}

bool MoveOver(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = EACCES;
  return false;
}

bool SyncToDisk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

// The C runtime's streams: 512 unless a program asks for more.
int64_t MostOpenFiles() { return 512; }

}  // namespace kerfline
