// Run-time errors with a number and a description, and the silent skip-and-go-on step.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kerfline {

// A failure that travels up to the nearest handler, numbered the way the program reports it.
// A failure of a file also keeps the file and the system's reason, which the toolbar's text
// leaves out and a command line adds.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int32_t number, std::string description, std::string path = {},
               std::error_code cause = {})
      : std::runtime_error(description),
        number_(number),
        description_(std::move(description)),
        path_(std::move(path)),
        cause_(cause) {}
  int32_t Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }
  // The file it concerns, or empty; the system's reason, or none.
  const std::string& Path() const noexcept { return path_; }
  std::error_code Cause() const noexcept { return cause_; }

 private:
  int32_t number_;
  std::string description_;
  std::string path_;
  std::error_code cause_;
};

// The C library's reason for the call that just failed (errno).
std::error_code LastSystemError() noexcept;

// The failures the core raises itself; each names what went wrong. A file failure takes the
// system's reason when there is one; the description stays the same either way.
RunTimeError OverflowError(const std::string& what);
RunTimeError IndexOutOfRangeError(const std::string& what);
RunTimeError FileNotFoundError(const std::string& path, std::error_code cause = {});
RunTimeError FileAccessError(const std::string& call, const std::string& path,
                             std::error_code cause = {});
RunTimeError WriteFailedError(const std::string& path, std::error_code cause = {});
RunTimeError OutOfMemoryError(const std::string& what);

// Preparation steps: a step that fails is skipped in silence and the next one runs.
template <class Step>
void SkipOnError(Step&& step) noexcept {
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace kerfline
