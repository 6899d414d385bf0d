// The send loop: pieces that end where a command can be closed, a clean stop, and only files that reached the cutter removed.
#include "sender/Send.h"

#include <algorithm>

#include "platform/FileIdentity.h"

namespace kerfline::sender {

std::vector<SentPart> WriteJob(const Job& job, const SendOptions& options) {
  std::vector<SentPart> parts;
  for (const PlannedPart& part : PlanJob(job, options)) parts.push_back(WritePart(part, options));
  return parts;
}

LineSend::LineSend(const std::vector<SentPart>& parts, Transport& transport)
    : parts_(parts), transport_(transport) {
  for (const SentPart& part : parts_) report_.bytesTotal += part.bytes.size();
}

// Ends the cutter's command where sending stopped and lifts the pen, within the grace a held
// line gets. Data stopped inside a number: the pair is finished first, so that no truncated
// coordinate is moved to. Nothing of a part not begun is sent but the pen-up.
void LineSend::StopCleanly(const SentPart& part, size_t at) {
  stopped_ = true;
  const auto next = std::lower_bound(part.stops.begin(), part.stops.end(), at);
  const size_t stop = at == 0 ? 0 : next == part.stops.end() ? part.bytes.size() : *next;
  std::string last(std::string_view(part.bytes).substr(at, stop - at));
  last += part.StopsInsideCommand(stop) ? ";PU;" : "PU;";
  const size_t taken = transport_.WriteLast(last, kCancelGrace);
  report_.bytesSent += taken;
  report_.penLifted = taken == last.size();
}

void LineSend::Deliver(CancelToken* cancel) {
  if (transport_.Deliver(cancel)) report_.partsDelivered = report_.partsSent;
}

SendOutcome LineSend::SendPart(size_t index, CancelToken& cancel, const SendProgress& progress) {
  const SentPart& part = parts_[index];
  size_t at = 0;
  auto stop = part.stops.begin();
  try {
    while (at < part.bytes.size()) {
      if (cancel.Cancelled()) {
        StopCleanly(part, at);
        report_.outcome = SendOutcome::kCancelled;
        return report_.outcome;
      }
      // The last stop within a piece's reach, or the next one when the first is farther.
      auto end = std::upper_bound(stop, part.stops.end(), at + kPieceBytes);
      if (end == stop) ++end;
      const size_t until = *(end - 1);
      stop = end;
      const uint64_t before = transport_.BytesTaken();
      size_t taken = 0;
      try {
        taken = transport_.Write(std::string_view(part.bytes).substr(at, until - at), &cancel);
      } catch (...) {
        // The line took part of the piece before it failed: the clean stop starts from there.
        at += static_cast<size_t>(transport_.BytesTaken() - before);
        report_.bytesSent += transport_.BytesTaken() - before;
        throw;
      }
      at += taken;
      report_.bytesSent += taken;
      if (progress) progress(report_.bytesSent, report_.bytesTotal);
      if (at < until) {
        StopCleanly(part, at);
        report_.outcome = SendOutcome::kCancelled;
        return report_.outcome;
      }
    }
    ++report_.partsSent;
    Deliver(&cancel);
  } catch (const RunTimeError& failure) {
    report_.failure = failure;
    report_.outcome = SendOutcome::kFailed;
    if (at < part.bytes.size()) {
      StopCleanly(part, at);
    } else {
      stopped_ = true;
    }
  }
  return report_.outcome;
}

void LineSend::StopBetweenParts(SendOutcome why) {
  if (report_.outcome != SendOutcome::kSent) return;
  report_.outcome = why;
  // A cancel does not wait for the cutter to confirm: it gets the grace, as a stop mid-part.
  if (why == SendOutcome::kCancelled) stopped_ = true;
}

SendReport LineSend::End(CancelToken* cancel) {
  // Nothing went: there is nothing to wait for.
  if (stopped_ || report_.bytesSent == 0) {
    if (transport_.Abandon(kCancelGrace)) report_.partsDelivered = report_.partsSent;
    return report_;
  }
  try {
    if (!transport_.Finish(cancel)) {
      report_.outcome = SendOutcome::kCancelled;
      return report_;
    }
    report_.partsDelivered = report_.partsSent;
  } catch (const RunTimeError& failure) {
    report_.failure = failure;
    report_.outcome = SendOutcome::kFailed;
  }
  return report_;
}

std::vector<FileFate> DeleteDelivered(const Job& job, int32_t partsDelivered) {
  std::vector<FileFate> fates;
  if (job.workFolder.empty()) return fates;
  const auto remove = [&](const std::string& path, const FileIdentity& identity) {
    FileFate fate{path, false, {}};
    std::error_code error;
    switch (RemoveIfSame(path, identity, error)) {
      case RemoveOutcome::kRemoved: fate.deleted = true; break;
      case RemoveOutcome::kReplaced:
        fate.reason = "another file took its place while the job was sent; it stays";
        break;
      case RemoveOutcome::kGone: fate.reason = "it was gone already"; break;
      case RemoveOutcome::kFailed: fate.reason = "cannot delete it: " + error.message(); break;
    }
    fates.push_back(std::move(fate));
  };
  const int32_t count = static_cast<int32_t>(job.parts.size());
  for (int32_t k = 0; k < std::min(partsDelivered, count); ++k) {
    const JobPart& part = job.parts[static_cast<size_t>(k)];
    remove(part.path, part.identity);
  }
  // The whole job goes with its last strip.
  if (!job.wholeJobPath.empty() && partsDelivered == count && count > 0 &&
      job.parts.back().strip == job.stripCount) {
    remove(job.wholeJobPath, job.wholeJobIdentity);
  }
  return fates;
}

SendReport SendJob(Platform&, const Job& job, const SendOptions& options, Transport& transport,
                   CancelToken& cancel, const SendEvents& events, bool deleteSent) {
  const std::vector<SentPart> parts = WriteJob(job, options);
  LineSend send(parts, transport);
  for (size_t k = 0; k < parts.size(); ++k) {
    const JobPart& part = job.parts[k];
    if (job.kind == Job::Kind::kMultiSegment && events.confirmStrip &&
        !events.confirmStrip(part.strip, job.stripCount)) {
      send.StopBetweenParts(cancel.Cancelled() ? SendOutcome::kCancelled : SendOutcome::kRefused);
      break;
    }
    if (send.SendPart(k, cancel, events.progress) != SendOutcome::kSent) break;
  }
  SendReport report = send.End(&cancel);
  for (const JobPart& part : job.parts) report.exportBytes += part.size;
  if (deleteSent) report.files = DeleteDelivered(job, report.partsDelivered);
  if (report.failure) throw *report.failure;
  return report;
}

}  // namespace kerfline::sender
