// What SendSession sends for a work folder as it stands, onto a line in memory: the bytes a sender's test compares the cutter's with.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "jobs/WorkFolderJob.h"
#include "platform/Platform.h"
#include "sender/SendSession.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {

// A line to a memory the caller reads after the session has let go of the line.
class LineTo : public Transport {
 public:
  explicit LineTo(MemoryTransport& memory) : memory_(memory) {}
  size_t Write(std::string_view bytes, CancelToken* cancel) override {
    return memory_.Write(bytes, cancel);
  }
  size_t WriteLast(std::string_view bytes, std::chrono::milliseconds grace) override {
    return memory_.WriteLast(bytes, grace);
  }
  bool Deliver(CancelToken* cancel) override { return memory_.Deliver(cancel); }
  bool Finish(CancelToken* cancel) override { return memory_.Finish(cancel); }
  bool Abandon(std::chrono::milliseconds grace) noexcept override { return memory_.Abandon(grace); }
  uint64_t BytesTaken() const override { return memory_.BytesTaken(); }
  const std::string& Name() const override { return memory_.Name(); }

 private:
  MemoryTransport& memory_;
};

// The folder's job with its saved settings: the first `parts` parts (all when -1), the rest
// refused. The line in memory confirms nothing, so nothing is deleted: the folder stays as it
// was.
inline std::string SessionBytes(const std::string& folder, JobChoice choice, int32_t parts = -1) {
  auto session = SendSession::OpenWorkFolder(SystemPlatform(), folder, choice);
  session->Choose({});
  session->Plan();
  MemoryTransport memory;
  session->UseLine(std::make_unique<LineTo>(memory));
  CancelToken cancel;
  const int32_t count = parts < 0 ? session->PartCount() : parts;
  for (int32_t k = 0; k < count; ++k) session->SendPart(k, cancel);
  if (count < session->PartCount()) session->StopBefore(count, SendOutcome::kRefused);
  session->End(true);
  return memory.received;
}

}  // namespace kerfline::sender
