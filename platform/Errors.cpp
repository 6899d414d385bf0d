// The run-time errors the core raises, numbered as the toolbar reports them.
#include "platform/Errors.h"

#include <cerrno>

namespace kerfline {

namespace {
constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kDeviceIoError = 57;
constexpr int32_t kPathFileAccessError = 75;
}  // namespace

RunTimeError OverflowError(const std::string& what) {
  return RunTimeError(kOverflow, "Overflow: " + what);
}
RunTimeError IndexOutOfRangeError(const std::string& what) {
  return RunTimeError(kSubscriptOutOfRange, "Subscript out of range: " + what);
}
std::error_code LastSystemError() noexcept {
  return std::error_code(errno, std::generic_category());
}

RunTimeError FileNotFoundError(const std::string& path, std::error_code cause) {
  return RunTimeError(kFileNotFound, "File not found: " + path, path, cause);
}
RunTimeError FileAccessError(const std::string& call, const std::string& path,
                             std::error_code cause) {
  return RunTimeError(kPathFileAccessError, "Path/File access error: " + call + " " + path, path,
                      cause);
}
RunTimeError WriteFailedError(const std::string& path, std::error_code cause) {
  return RunTimeError(kDeviceIoError, "Device I/O error: write to " + path + " failed", path,
                      cause);
}

RunTimeError OutOfMemoryError(const std::string& what) {
  return RunTimeError(kOutOfMemory, "Out of memory: " + what);
}

}  // namespace kerfline
