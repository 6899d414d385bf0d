// Run-time errors with a number and a description, and the silent skip-and-go-on step.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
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
// What path names is not a file to read as a job: what says what it is ("a folder", "a FIFO").
RunTimeError NotRegularFileError(const std::string& path, const std::string& what);
// The file at path holds size bytes, more than the limit a reader takes.
RunTimeError FileTooLargeError(const std::string& path, uint64_t size, uint64_t limit);
RunTimeError OutOfMemoryError(const std::string& what);

// Where a skipped step is in the source: the file as the compiler was given it, and the line.
struct StepPlace {
  const char* file;
  int line;
};

// Hears of every step skipped in silence. The toolbar keeps no log, so nothing listens unless
// asked: `kerfline cut|contour --trace` and the tests do.
using SkippedStepListener = std::function<void(StepPlace step, const std::exception& failure)>;

// Makes listener the program's one listener (an empty one: none) and returns the one before.
SkippedStepListener ListenToSkippedSteps(SkippedStepListener listener);

// Listens for as long as it lives, then gives the place back to the listener before it.
class ScopedSkippedStepListener {
 public:
  explicit ScopedSkippedStepListener(SkippedStepListener listener)
      : before_(ListenToSkippedSteps(std::move(listener))) {}
  ~ScopedSkippedStepListener() { ListenToSkippedSteps(std::move(before_)); }
  ScopedSkippedStepListener(const ScopedSkippedStepListener&) = delete;
  ScopedSkippedStepListener& operator=(const ScopedSkippedStepListener&) = delete;

 private:
  SkippedStepListener before_;
};

// "jobs/SharedSteps.cpp:45": the step's folder, file and line.
std::string StepPlaceText(StepPlace step);

// Tells the listener, if there is one, of a skipped step; a listener's own failure is dropped.
void ReportSkippedStep(StepPlace step, const std::exception& failure) noexcept;

// Preparation steps: a step that fails is skipped in silence and the next one runs. The place
// is the caller's, filled in by the compiler.
template <class Step>
void SkipOnError(Step&& step, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) noexcept {
  try {
    step();
  } catch (const std::exception& failure) {
    ReportSkippedStep({file, line}, failure);
  }
}

}  // namespace kerfline
