// The run-time errors the core raises, numbered as the toolbar reports them.
#include "platform/Errors.h"

#include <cerrno>
#include <string_view>
#include <utility>

namespace kerfline {

namespace {
constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kDeviceIoError = 57;
// Shared by FileAccessError, NotRegularFileError and FileTooLargeError, so the number alone
// doesn't tell them apart; the description does.
constexpr int32_t kPathFileAccessError = 75;
}  // namespace

RunTimeError OverflowError(const std::string& what) {
  return RunTimeError(kOverflow, "Overflow: " + what);
}
RunTimeError IndexOutOfRangeError(const std::string& what) {
  return RunTimeError(kSubscriptOutOfRange, "Subscript out of range: " + what);
}
// Call it right after the failing call, before anything else that may set errno, such as building
// a message string.
std::error_code LastSystemError() noexcept {
  return std::error_code(errno, std::generic_category());
}

// The path goes into the text and also into Path(), while the cause is only carried alongside, so
// the text doesn't depend on it.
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

// Takes no system reason, so Cause() stays empty.
RunTimeError NotRegularFileError(const std::string& path, const std::string& what) {
  return RunTimeError(kPathFileAccessError,
                      "Path/File access error: " + path + " is " + what + ", not a regular file",
                      path);
}
// The limit is the reader's own, with no failed system call behind it, so the cause is set here to
// file_too_large rather than taken from errno.
RunTimeError FileTooLargeError(const std::string& path, uint64_t size, uint64_t limit) {
  return RunTimeError(kPathFileAccessError,
                      "Path/File access error: " + path + " is " + std::to_string(size) +
                          " bytes, larger than the limit of " + std::to_string(limit) + " bytes",
                      path, std::make_error_code(std::errc::file_too_large));
}

RunTimeError OutOfMemoryError(const std::string& what) {
  return RunTimeError(kOutOfMemory, "Out of memory: " + what);
}

namespace {
// A local static is built on first use, so a listener can be set even while other files' globals
// are still being initialised.
SkippedStepListener& Listener() {
  static SkippedStepListener listener;
  return listener;
}
}  // namespace

SkippedStepListener ListenToSkippedSteps(SkippedStepListener listener) {
  // After the swap the parameter holds the former listener, which goes back to the caller.
  // ScopedSkippedStepListener restores from it, so nested scopes have to end in reverse order.
  std::swap(Listener(), listener);
  return listener;
}

std::string StepPlaceText(StepPlace step) {
  // The folder and the file, however much of the path the compiler was given.
  std::string_view file = step.file ? step.file : "";
  const size_t last = file.find_last_of("/\\");
  // With two separators or more, all up to the last but one is cut: "/src/jobs/SharedSteps.cpp"
  // becomes "jobs/SharedSteps.cpp". A path with one separator stays whole. The test for last > 0
  // keeps last - 1 from wrapping round when the only separator comes first.
  if (last != std::string_view::npos && last > 0) {
    const size_t folder = file.find_last_of("/\\", last - 1);
    if (folder != std::string_view::npos) file.remove_prefix(folder + 1);
  }
  std::string text(file);
  text.push_back(':');
  text.append(std::to_string(step.line));
  return text;
}

void ReportSkippedStep(StepPlace step, const std::exception& failure) noexcept {
  const SkippedStepListener& listener = Listener();
  // An empty std::function throws when called, so having no listener must end here.
  if (!listener) return;
  // This function and SkipOnError are both noexcept, so an exception leaving the listener would
  // end the program instead of letting the next step run.
  try {
    listener(step, failure);
  } catch (...) {
    // Listening must never change what the step's procedure does next.
  }
}

}  // namespace kerfline
