// The send loop: pieces that end where a command can be closed, a clean stop, and the files sent in full removed.
#include "sender/Send.h"

#include <algorithm>

namespace kerfline::sender {

std::vector<SentPart> WriteJob(const Job& job, const SendOptions& options) {
  std::vector<SentPart> parts;
  for (const PlannedPart& part : PlanJob(job, options)) parts.push_back(WritePart(part, options));
  return parts;
}

namespace {

// Ends the cutter's command where sending stopped and lifts the pen.
void StopCleanly(const SentPart& part, size_t at, Transport& transport, SendReport& report) {
  // Data stopped inside a number: finish the pair, so that no truncated coordinate is moved to.
  // Nothing of a part not begun is sent.
  const auto next = std::lower_bound(part.stops.begin(), part.stops.end(), at);
  const size_t stop = at == 0 ? 0 : next == part.stops.end() ? part.bytes.size() : *next;
  std::string last(std::string_view(part.bytes).substr(at, stop - at));
  last += part.StopsInsideCommand(stop) ? ";PU;" : "PU;";
  report.bytesSent += transport.WriteLast(last, kCancelGrace);
}

}  // namespace

SendReport SendJob(Platform& platform, const Job& job, const SendOptions& options,
                   Transport& transport, CancelToken& cancel, const SendEvents& events,
                   bool deleteSent) {
  SendReport report;
  const std::vector<SentPart> parts = WriteJob(job, options);
  for (const SentPart& part : parts) report.bytesTotal += part.bytes.size();
  for (const JobPart& part : job.parts) report.exportBytes += part.size;

  const int32_t count = static_cast<int32_t>(parts.size());
  for (int32_t k = 0; k < count && report.outcome == SendOutcome::kSent; ++k) {
    if (job.kind == Job::Kind::kMultiSegment && events.confirmStrip &&
        !events.confirmStrip(k + 1, count)) {
      report.outcome = cancel.Cancelled() ? SendOutcome::kCancelled : SendOutcome::kRefused;
      break;
    }
    const SentPart& part = parts[static_cast<size_t>(k)];
    size_t at = 0;
    auto stop = part.stops.begin();
    while (at < part.bytes.size()) {
      if (cancel.Cancelled()) {
        StopCleanly(part, at, transport, report);
        report.outcome = SendOutcome::kCancelled;
        break;
      }
      // The last stop within a piece's reach, or the next one when the first is farther.
      auto end = std::upper_bound(stop, part.stops.end(), at + kPieceBytes);
      if (end == stop) ++end;
      const size_t until = *(end - 1);
      stop = end;
      const size_t taken =
          transport.Write(std::string_view(part.bytes).substr(at, until - at), &cancel);
      at += taken;
      report.bytesSent += taken;
      if (events.progress) events.progress(report.bytesSent, report.bytesTotal);
      if (at < until) {
        StopCleanly(part, at, transport, report);
        report.outcome = SendOutcome::kCancelled;
        break;
      }
    }
    if (report.outcome == SendOutcome::kSent) ++report.partsSent;
  }
  if (report.outcome == SendOutcome::kCancelled) {
    transport.Abandon(kCancelGrace);
  } else {
    transport.Finish();
  }

  if (deleteSent && !job.workFolder.empty()) {
    std::vector<std::string> sent;
    for (int32_t k = 0; k < report.partsSent; ++k)
      sent.push_back(job.parts[static_cast<size_t>(k)].path);
    if (!job.wholeJobPath.empty() && report.partsSent == count) sent.push_back(job.wholeJobPath);
    for (const std::string& path : sent) {
      if (platform.RemoveFile(path)) {
        report.deleted.push_back(path);
      } else {
        report.notDeleted.push_back(path);
      }
    }
  }
  return report;
}

}  // namespace kerfline::sender
