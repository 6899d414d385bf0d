// The kerfline tool's failure lines: each failed file once, with the system's reason.
#include "tools/FailureReport.h"

#include <iostream>
#include <new>
#include <utility>

namespace kerfline::tools {

namespace {

// The splitter's writers report a failure as "Error <number> (<description>) in procedure
// <procedure> of Form frmMain" (ShowSplitterFailure); its other messages are plans and warnings.
bool IsSplitterFailure(std::string_view text) {
  return text.starts_with("Error ") && text.ends_with(" of Form frmMain");
}

}  // namespace

std::string Reason(const RunTimeError& failure) {
  return failure.Cause() ? failure.Cause().message() : failure.Description();
}

FailureReport::FailureReport(std::string command) : command_(std::move(command)) {}

void FailureReport::WriteFailed(const RunTimeError& failure) {
  incomplete_ = true;
  // Heard on the way to the failure's own handler: running out of memory here must not take
  // its place.
  try {
    pending_.push_back({failure.Path(), Reason(failure)});
  } catch (const std::bad_alloc&) {
  }
}

void FailureReport::Flush() {
  for (const FailedWrite& failed : pending_) {
    if (named_.insert(failed.path).second) {
      Line("cannot write " + failed.path + ": " + failed.reason);
    }
  }
  pending_.clear();
}

void FailureReport::AfterMessage(std::string_view text) {
  if (IsSplitterFailure(text)) incomplete_ = true;
  Flush();
}

void FailureReport::Failure(const std::exception& failure) {
  Flush();
  if (dynamic_cast<const std::bad_alloc*>(&failure)) {
    Line("out of memory");
    return;
  }
  if (const auto* error = dynamic_cast<const RunTimeError*>(&failure)) {
    if (!error->Path().empty() && named_.contains(error->Path())) return;
    if (!error->Path().empty() && error->Cause()) {
      Line(error->Path() + ": " + error->Cause().message());
      return;
    }
  }
  Line(failure.what());
}

void FailureReport::Failure(std::string_view problem) {
  Flush();
  Line(problem);
}

void FailureReport::Line(std::string_view text) const {
  std::cerr << "kerfline " << command_ << ": " << text << std::endl;
}

}  // namespace kerfline::tools
