// The run-time errors the core raises, numbered as the toolbar reports them.
#include "platform/Errors.h"

#include <system_error>

namespace kerfline {

namespace {
constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kDeviceIoError = 57;
constexpr int32_t kPathFileAccessError = 75;

std::string SystemReason(int systemError) {
  return systemError == 0 ? std::string() : std::generic_category().message(systemError);
}
}  // namespace

RunTimeError OverflowError(const std::string& what) {
  return RunTimeError(kOverflow, "Overflow: " + what);
}
RunTimeError IndexOutOfRangeError(const std::string& what) {
  return RunTimeError(kSubscriptOutOfRange, "Subscript out of range: " + what);
}
RunTimeError FileNotFoundError(const std::string& path, int systemError) {
  return RunTimeError(kFileNotFound, "File not found: " + path, SystemReason(systemError));
}
RunTimeError FileAccessError(const std::string& call, const std::string& path, int systemError) {
  return RunTimeError(kPathFileAccessError, "Path/File access error: " + call + " " + path,
                      SystemReason(systemError));
}
RunTimeError WriteFailedError(const std::string& path, int systemError) {
  return RunTimeError(kDeviceIoError, "Device I/O error: write to " + path + " failed",
                      SystemReason(systemError));
}

RunTimeError OutOfMemoryError(const std::string& what) {
  return RunTimeError(kOutOfMemory, "Out of memory: " + what);
}

}  // namespace kerfline
