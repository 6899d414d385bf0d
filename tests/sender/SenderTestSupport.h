// What the sender's tests share: jobs in a work folder, a transport in memory, a large drawing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Numbers.h"
#include "sender/Send.h"
#include "tests/support/TestFolder.h"

namespace kerfline::sender {

// A job of one part read from text, as the sender reads a job file.
inline Job JobOf(std::string_view text, std::optional<int64_t> length = std::nullopt) {
  Job job;
  JobPart part;
  part.size = text.size();
  ReadDrawing(text, part.lines, part.drawing);
  job.parts.push_back(std::move(part));
  job.length = length;
  return job;
}

// A drawing of about `bytes` bytes: one long zigzag stroke.
inline std::string LargeDrawing(size_t bytes) {
  std::string text = "IN;PU0,0;PD";
  for (int64_t i = 1; text.size() < bytes; ++i) {
    AppendDecimal(text, i * 3 % 40000);
    text += ',';
    AppendDecimal(text, (i % 2) * 4000 + i % 7);
    text += ',';
  }
  text.back() = ';';
  text += "SP0;";
  return text;
}

// Takes everything; can stand for a cancel that comes once `cancelAt` bytes have arrived, a
// line that fails once `failAt` bytes have arrived, a line that confirms each part as it ends
// (a serial line) or only at the end (TCP), and an end that is never confirmed.
class MemoryTransport final : public Transport {
 public:
  size_t Write(std::string_view bytes, CancelToken* cancel) override {
    if (cancel && cancel->Cancelled()) return 0;
    size_t take = bytes.size();
    if (received.size() + take > failAt) {
      received.append(bytes.substr(0, failAt - received.size()));
      throw RunTimeError(0, "memory: write: the line dropped", "memory");
    }
    if (cancel && received.size() + take > cancelAt) {
      take = cancelAt - received.size();
      cancel->Cancel();
    }
    received.append(bytes.substr(0, take));
    return take;
  }
  size_t WriteLast(std::string_view bytes, std::chrono::milliseconds) override {
    lastWords.append(bytes);
    received.append(bytes);
    return bytes.size();
  }
  bool Deliver(CancelToken*) override {
    ++deliveries;
    return confirmEachPart;
  }
  bool Finish(CancelToken*) override {
    if (finishStalls) throw StallError(name_, std::chrono::milliseconds(300));
    finished = true;
    return true;
  }
  bool Abandon(std::chrono::milliseconds) noexcept override {
    abandoned = true;
    return confirmEachPart;
  }
  uint64_t BytesTaken() const override { return received.size(); }
  const std::string& Name() const override { return name_; }

  std::string received;
  std::string lastWords;  // what WriteLast was given
  size_t cancelAt = SIZE_MAX;
  size_t failAt = SIZE_MAX;
  bool confirmEachPart = false;
  bool finishStalls = false;
  int deliveries = 0;
  bool finished = false;
  bool abandoned = false;

 private:
  std::string name_ = "memory";
};

constexpr std::string_view kStrip1 = "PU400,800;PD800,800;TB4000,2000,4400,800;\r\nSB0;\r\n";
constexpr std::string_view kStrip2 = "PU400,2800;PD800,2900;TB4000,2000,4400,2800;\r\nSB0;\r\n";
constexpr std::string_view kStrip3 = "PU400,4800;PD800,4700;VS5;TB4000,2000,4400,4800;\r\nSB0;\r\n";

// A work folder of the tests: files written into it, a three-strip job ready to send.
struct WorkFolder {
  TestFolder folder;
  std::string Path(std::string_view name) const { return folder.File(name); }
  void Write(std::string_view name, std::string_view bytes) const {
    TestFolder::Write(Path(name), bytes);
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(Path(name)); }

  void MultiSegmentJob() const {
    Write("Config.ini",
          "[SYS]\r\nLANG=EN\r\n[PLT]\r\nNUM=3\r\nDelete=3\r\n[ADVANCE]\r\nLENGTH=6000\r\nWIDTH="
          "4000\r\n");
    Write("MS.plt", "DB0,0,4400,6000;\r\n;;;;PU400,800;PD800,800;");
    Write("f1.plt", kStrip1);
    Write("f2.plt", kStrip2);
    Write("f3.plt", kStrip3);
  }
};

// The message of the SenderError that step throws; 0 when it throws none.
inline uint32_t MessageOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const SenderError& failure) {
    return failure.Message();
  }
  return 0;
}

// The bytes a job sends, all parts in a row.
inline std::string AllBytes(const Job& job, const SendOptions& options) {
  std::string bytes;
  for (const SentPart& part : WriteJob(job, options)) bytes += part.bytes;
  return bytes;
}

}  // namespace kerfline::sender
