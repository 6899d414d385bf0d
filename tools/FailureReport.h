// How a command of the kerfline tool tells of failures, and the exit code that follows from them.
#pragma once

#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace kerfline::tools {

// The system's reason for a failure of a file, or its description when the system gave none.
std::string Reason(const RunTimeError& failure);

// Every line on standard error that is the tool's own, "kerfline COMMAND: ...". While it lives it
// hears of every write that could not be done in full, so that each such file is named with the
// system's reason even where the toolbar skips the step in silence or the splitter shows only its
// own message; any of them, or a failure report of the splitter, makes the command's run fail.
class FailureReport final : public WriteFailureListener {
 public:
  explicit FailureReport(std::string command);

  // Names the files whose writes failed since the last call: "cannot write PATH: REASON".
  void Flush();
  // After a message of the toolbar or the splitter: the files that failed before it follow it.
  void AfterMessage(std::string_view text);
  // A failure the command reports: a file with the system's reason, once; else its text.
  void Failure(const std::exception& failure);
  void Failure(std::string_view problem);

  // Some output file is incomplete: a write failed or a strip writer reported a failure.
  bool OutputIncomplete() const { return incomplete_; }

  void WriteFailed(const RunTimeError& failure) override;

 private:
  struct FailedWrite {
    std::string path;
    std::string reason;
  };

  void Line(std::string_view text) const;

  std::string command_;
  std::vector<FailedWrite> pending_;
  std::set<std::string> named_;  // the files named so far
  bool incomplete_ = false;
  ListenForWriteFailures listening_{this};
};

}  // namespace kerfline::tools
