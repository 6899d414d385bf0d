// Sending a job: its parts one after another, with confirmation, progress, cancel and clean-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "sender/SendPlan.h"
#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

struct SendEvents {
  // Before strip k of count of a multi-segment job (message 102); false refuses it and the rest.
  std::function<bool(int32_t k, int32_t count)> confirmStrip;
  // After every piece handed to the cutter.
  std::function<void(uint64_t sent, uint64_t total)> progress;
};

enum class SendOutcome : uint8_t { kSent, kCancelled, kRefused };

struct SendReport {
  SendOutcome outcome = SendOutcome::kSent;
  int32_t partsSent = 0;     // in full
  uint64_t bytesSent = 0;    // the pen-up after a cancel included
  uint64_t bytesTotal = 0;   // of the whole job as planned
  uint64_t exportBytes = 0;  // of the job's own files
  std::vector<std::string> deleted;
  std::vector<std::string> notDeleted;  // with the reason
};

// The bytes the job sends, part by part, and their sum.
std::vector<SentPart> WriteJob(const Job& job, const SendOptions& options);

// Sends job through transport. Parts of a work folder's job that went out in full are deleted
// afterwards when deleteSent (MS.plt too, once every strip went); nothing else is. A cancel
// stops at the next place a command can be ended (at most one coordinate pair on), closes that
// command and lifts the pen. Transport failures and stalls are thrown, as from Transport.
SendReport SendJob(Platform& platform, const Job& job, const SendOptions& options,
                   Transport& transport, CancelToken& cancel, const SendEvents& events,
                   bool deleteSent);

// How much of a part is handed over at once: progress and cancel come between pieces.
inline constexpr size_t kPieceBytes = 512;

}  // namespace kerfline::sender
