// The send loop: pieces that end where a command can be closed, a clean stop, and only files that reached the cutter removed.
#include "sender/Send.h"

#include <algorithm>

#include "platform/FileIdentity.h"

namespace kerfline::sender {

void JobBytes::Clear() {
  writer_.reset();
  sizes_.clear();
  window_ = SentPart{};
  whole_ = false;
}

void JobBytes::Measure(const Job& job, const SendOptions& options, const CancelToken* cancel) {
  Clear();
  writer_ = std::make_unique<JobWriter>(job, options, cancel);
  for (size_t k = 0; k < writer_->PartCount(); ++k) {
    writer_->Start(k, window_, cancel);
    while (writer_->More()) {
      // Only the count is kept.
      if (window_.bytes.size() >= size_t{1} << 16) {
        window_.first = window_.End();
        window_.bytes.clear();
        window_.stops.erase(window_.stops.begin(), window_.stops.end() - 1);
      }
    }
    sizes_.push_back(window_.End());
  }
  window_ = SentPart{};
}

const SentPart& JobBytes::Start(size_t part) {
  writer_->Start(part, window_);
  whole_ = false;
  return window_;
}

bool JobBytes::MakeMore() {
  if (!whole_ && !writer_->More()) whole_ = true;
  return !whole_;
}

size_t JobBytes::StopFrom(size_t at) {
  while (true) {
    const auto next = std::lower_bound(window_.stops.begin(), window_.stops.end(), at);
    if (next != window_.stops.end() && Final(*next)) return *next;
    if (whole_) return window_.End();
    MakeMore();
  }
}

size_t JobBytes::PieceEnd(size_t at, size_t reach) {
  // Every stop up to at + reach is final once a byte lies past it.
  while (window_.End() <= at + reach && MakeMore()) {
  }
  const auto end = std::upper_bound(window_.stops.begin(), window_.stops.end(), at + reach);
  if (end != window_.stops.begin() && *(end - 1) > at) return *(end - 1);
  return StopFrom(at + 1);
}

void JobBytes::SentUpTo(size_t at) {
  // The byte before the place sending stops at tells whether a command is open there.
  if (at < window_.first + 1 + (size_t{1} << 16)) return;
  const size_t drop = at - 1 - window_.first;
  window_.bytes.erase(0, drop);
  window_.first += drop;
  const auto keep = std::lower_bound(window_.stops.begin(), window_.stops.end() - 1, at);
  window_.stops.erase(window_.stops.begin(), keep);
}

namespace {

// The bytes are made again as the line takes them, by the same steps as when they were counted;
// should they ever come out otherwise, the part stops there, never counted as sent short or long.
RunTimeError BytesOtherThanPlanned() {
  return RunTimeError(51, "the job's bytes came out otherwise than planned; the part stopped there");
}

}  // namespace

LineSend::LineSend(JobBytes& parts, Transport& transport) : parts_(parts), transport_(transport) {
  for (size_t k = 0; k < parts_.Measured(); ++k) report_.bytesTotal += parts_.Size(k);
}

// Ends the cutter's command where sending stopped and lifts the pen, within the grace a held
// line gets. Data stopped inside a number: the pair is finished first, so that no truncated
// coordinate is moved to. Nothing of a part not begun is sent but the pen-up.
void LineSend::StopCleanly(size_t at) {
  stopped_ = true;
  const size_t stop = at == 0 ? 0 : parts_.StopFrom(at);
  const SentPart& part = parts_.Window();
  std::string last(std::string_view(part.bytes).substr(at - part.first, stop - at));
  last += part.StopsInsideCommand(stop) ? ";PU;" : "PU;";
  const size_t taken = transport_.WriteLast(last, kCancelGrace);
  report_.bytesSent += taken;
  report_.penLifted = taken == last.size();
}

void LineSend::Deliver(CancelToken* cancel) {
  if (transport_.Deliver(cancel)) report_.partsDelivered = report_.partsSent;
}

SendOutcome LineSend::SendPart(size_t index, CancelToken& cancel, const SendProgress& progress) {
  const SentPart& part = parts_.Start(index);
  const uint64_t size = parts_.Size(index);
  size_t at = 0;
  try {
    while (at < size) {
      if (cancel.Cancelled()) {
        StopCleanly(at);
        report_.outcome = SendOutcome::kCancelled;
        return report_.outcome;
      }
      const size_t until = parts_.PieceEnd(at, kPieceBytes);
      if (until <= at || until > size) throw BytesOtherThanPlanned();
      const uint64_t before = transport_.BytesTaken();
      size_t taken = 0;
      try {
        taken = transport_.Write(std::string_view(part.bytes).substr(at - part.first, until - at),
                                 &cancel);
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
        StopCleanly(at);
        report_.outcome = SendOutcome::kCancelled;
        return report_.outcome;
      }
      parts_.SentUpTo(at);
    }
    if (!parts_.EndsAsMeasured(index)) throw BytesOtherThanPlanned();
    ++report_.partsSent;
    Deliver(&cancel);
  } catch (const RunTimeError& failure) {
    report_.failure = failure;
    report_.outcome = SendOutcome::kFailed;
    if (at < size) {
      StopCleanly(at);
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
  JobBytes parts;
  parts.Measure(job, options);
  LineSend send(parts, transport);
  for (size_t k = 0; k < parts.Measured(); ++k) {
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
