// Sending a job's parts over one line: each part whole or stopped cleanly, and which reached the cutter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "sender/SendPlan.h"
#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

enum class SendOutcome : uint8_t {
  kSent,       // every part asked for went and reached the cutter
  kCancelled,  // stopped by cancel: the command under way closed, the pen lifted
  kRefused,    // the user said no before a strip; it and the rest stay
  kFailed,     // the line failed or stalled; failure says how
};

// A file of the job after the send: deleted, or kept with the reason.
struct FileFate {
  std::string path;
  bool deleted = false;
  std::string reason;  // why it was kept
};

struct SendReport {
  SendOutcome outcome = SendOutcome::kSent;
  std::optional<RunTimeError> failure;  // kFailed
  int32_t partsSent = 0;                // handed to the line in full
  int32_t partsDelivered = 0;   // of those, known to be at the cutter: only these are deleted
  bool penLifted = true;        // after a cancel or a failure: the pen-up went out
  uint64_t bytesSent = 0;       // the pen-up after a cancel included
  uint64_t bytesTotal = 0;      // of the whole job as planned
  uint64_t exportBytes = 0;     // of the job's own files
  std::vector<FileFate> files;  // the work folder's files the send concerned
};

// After every piece handed to the cutter: bytes sent of the job's total.
using SendProgress = std::function<void(uint64_t sent, uint64_t total)>;

// How much of a part is handed over at once: progress and cancel come between pieces.
inline constexpr size_t kPieceBytes = 512;

// The bytes of a job's parts as the line takes them. Measure makes them once, to check every
// coordinate against the cutter's range and to count them, and keeps none of them; a part
// started then makes its bytes again as the line takes them, from the blade as the part before
// left it, so that the memory a send takes does not grow with the bytes the job sends.
class JobBytes {
 public:
  // A coordinate beyond the cutter's range is thrown (RunTimeError), Measured() then being the
  // part it lies in; a cancel ends it soon (CancelledBeforeSending). The job must outlive this.
  void Measure(const Job& job, const SendOptions& options, const CancelToken* cancel = nullptr);
  void Clear();
  size_t Measured() const { return sizes_.size(); }  // the parts measured whole
  uint64_t Size(size_t part) const { return sizes_[part]; }

  // Part `part` from its first byte; its window shows its bytes from window.first on.
  const SentPart& Start(size_t part);
  const SentPart& Window() const { return window_; }
  // Where a piece sent from `at` ends: the last stop within `reach` bytes, or the next stop when
  // the first is farther.
  size_t PieceEnd(size_t at, size_t reach);
  // The first stop at or after `at` (the part's end when there is none).
  size_t StopFrom(size_t at);
  // The bytes before `at` went: the window may let them go.
  void SentUpTo(size_t at);
  // Once a part went up to its measured size: whether it ends there, as measured.
  bool EndsAsMeasured(size_t part) { return !MakeMore() && window_.End() == sizes_[part]; }

 private:
  bool MakeMore();
  // A stop is final once a byte follows it or the part is whole: a command closed later moves
  // the stop at the end past its ";".
  bool Final(size_t stop) const { return whole_ || stop < window_.End(); }

  std::unique_ptr<JobWriter> writer_;
  std::vector<uint64_t> sizes_;
  SentPart window_;
  bool whole_ = false;
};

// The parts of one job going over one line. Each part goes whole, or stops where a command can
// be closed (at most one coordinate pair on), with that command closed and the pen lifted.
// What counts as at the cutter is the line's to say: a serial line once drained, TCP once the
// cutter closed its end after ours (or acknowledged every byte, when so set).
class LineSend {
 public:
  LineSend(JobBytes& parts, Transport& transport);

  // Sends part index; kSent, kCancelled or kFailed (the failure kept for End).
  SendOutcome SendPart(size_t index, CancelToken& cancel, const SendProgress& progress);
  // The job stops between two parts: the user refused the next strip, or cancelled.
  void StopBetweenParts(SendOutcome why);
  // Ends the job on the line: finished (waiting for the cutter, until cancel) unless a cancel or
  // a failure stopped it, then abandoned within the grace. The report's counts and outcome; the files are
  // the caller's to delete.
  SendReport End(CancelToken* cancel);

 private:
  void StopCleanly(size_t at);
  void Deliver(CancelToken* cancel);

  JobBytes& parts_;
  Transport& transport_;
  SendReport report_;
  bool stopped_ = false;  // cancelled or failed: the line is abandoned at End
};

struct SendEvents {
  // Before strip k of count of a multi-segment job (message 102); false refuses it and the rest.
  std::function<bool(int32_t k, int32_t count)> confirmStrip;
  SendProgress progress;
};

// The whole job over transport in one go, asking before each strip; then, when deleteSent, the
// work folder's parts that reached the cutter are deleted (MS.plt too once its last strip went),
// each only while it is still the file that was read. A line's failure is thrown after that.
SendReport SendJob(Platform& platform, const Job& job, const SendOptions& options,
                   Transport& transport, CancelToken& cancel, const SendEvents& events,
                   bool deleteSent);

// Deletes the work folder's parts that reached the cutter, as SendJob does.
std::vector<FileFate> DeleteDelivered(const Job& job, int32_t partsDelivered);

}  // namespace kerfline::sender
