// Run-time errors with a number and a description, and the silent skip-and-go-on step.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kerfline {

// A failure that travels up to the nearest handler, numbered the way the program reports it.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int32_t number, std::string description, std::string reason = {})
      : std::runtime_error(description),
        number_(number),
        description_(std::move(description)),
        reason_(std::move(reason)) {}
  int32_t Number() const noexcept { return number_; }
  const std::string& Description() const noexcept { return description_; }
  // The system's own words for the failure ("Permission denied"), when it gave any. The
  // toolbar's texts never show it; the command line adds it after the file's name.
  const std::string& Reason() const noexcept { return reason_; }

 private:
  int32_t number_;
  std::string description_;
  std::string reason_;
};

// The failures the core raises itself; each names what went wrong.
RunTimeError OverflowError(const std::string& what);
RunTimeError IndexOutOfRangeError(const std::string& what);
// systemError is an errno value, 0 when the system gave none.
RunTimeError FileNotFoundError(const std::string& path, int systemError = 0);
RunTimeError FileAccessError(const std::string& call, const std::string& path,
                             int systemError = 0);
RunTimeError WriteFailedError(const std::string& path, int systemError = 0);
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
