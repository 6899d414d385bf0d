// libFuzzer target: any job file through the send session with any transforms, onto a line in memory, and what the line got read back.
//
// The first 4 bytes choose the transforms (kOptionBytes below; the first byte's top bits the
// cut order, passes and weeding, the fourth's copies and the weed spacing), the rest is the job
// file. The
// file is written into a folder in shared memory and sent as the command line sends a job file
// named by the user: open, choose, plan, the parts one by one, end. A job that is no whole job or
// leaves the cutter's range is refused (SenderError), choices that do not go together are a
// ChoiceError; anything else thrown is a finding. A job that went must have reached the line
// whole, as HPGL the cutter takes: only pen moves with whole 32-bit coordinates and the job's own
// commands, ending with ";".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "sender/SendSession.h"
#include "tests/sender/SenderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace kerfline;
using namespace kerfline::sender;

constexpr size_t kOptionBytes = 4;
// Far more than the seeds; a larger job only makes each run slower.
constexpr size_t kMostJobBytes = size_t{64} << 10;
// The knife offset plans about 25 s per megabyte: beyond this many coordinate separators it is
// left off, so that a run stays within milliseconds.
constexpr size_t kMostKnifeSeparators = 600;
// Units per inch the cutters are set to: the files' own, a metric cutter's, a coarse one and a
// very fine one, whose coordinates reach 32 bits soonest.
constexpr double kUnitsPerInch[] = {1016, 1000, 40, 100000};

// One folder for every run of this process, in shared memory where the system has it.
struct World {
  World() {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kerfline-send-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    root = pattern;
    jobPath = (root / "job.plt").string();
  }
  ~World() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  std::string jobPath;
};

[[noreturn]] void Finding(const std::string& what, std::string_view job, std::string_view sent) {
  std::fprintf(stderr, "%s\njob (%zu bytes):\n%.*s\nsent (%zu bytes):\n%.*s\n", what.c_str(),
               job.size(), static_cast<int>(std::min<size_t>(job.size(), 2000)), job.data(),
               sent.size(), static_cast<int>(std::min<size_t>(sent.size(), 2000)), sent.data());
  std::abort();
}

SendChoices ChooseFrom(const uint8_t* data, std::string_view job) {
  SendChoices choices;
  const uint8_t flags = data[0];
  choices.rotate = (flags & 1) != 0;
  choices.advance = (flags & 2) != 0;
  choices.tcpEndOnAcknowledge = false;
  choices.overcutMm = (flags & 4) ? data[1] / 127.5 : 0.0;  // 0 .. 2 mm
  size_t separators = 0;
  for (const char c : job) {
    separators += c == ',' || c == ' ';
    // An arc or a circle (AA, AR, CI) may become thousands of chords once flattened.
    if ((c & ~0x20) == 'A' || (c & ~0x20) == 'C') separators += kMostKnifeSeparators / 2;
  }
  if ((flags & 8) && separators <= kMostKnifeSeparators) {
    choices.knifeOffsetMm = data[2] / 255.0;  // 0 .. 1 mm; 0 is off
    choices.turnKnife = (flags & 16) != 0;    // with no offset: a ChoiceError
  }
  choices.unitsPerInchX = kUnitsPerInch[data[3] & 3];
  choices.unitsPerInchY = kUnitsPerInch[(data[3] >> 2) & 3];
  choices.cutOrder = (flags & 32) != 0;
  choices.passes = (flags & 64) ? 2 : 1;
  choices.copies = 1 + ((data[3] >> 4) & 1);  // of a job with marks: a ChoiceError
  if (flags & 128) {
    choices.weedBox = choices.weedLines = true;
    choices.weedSpacingMm = 1 + 7 * ((data[3] >> 5) & 7);  // too many lines: a SenderError
  }
  return choices;
}

// The commands that are neither pen moves nor dropped, and the job's own lines, by text.
std::map<std::string, size_t> CommandsOf(std::string_view text, bool withHeader) {
  std::vector<JobLine> lines;
  std::vector<Element> drawing;
  ReadDrawing(text, lines, drawing);
  std::map<std::string, size_t> commands;
  for (const Element& element : drawing) {
    if (element.kind == Element::Kind::kCommand) ++commands[element.command];
  }
  for (const JobLine& line : lines) {
    if (withHeader || line.Kind() != "DB") ++commands[line.text];
  }
  return commands;
}

bool IsWholeInt32(std::string_view number) {
  size_t at = number.size() > 1 && number[0] == '-' ? 1 : 0;
  if (at == number.size() || number.size() - at > 10) return false;
  int64_t value = 0;
  for (; at < number.size(); ++at) {
    if (number[at] < '0' || number[at] > '9') return false;
    value = value * 10 + (number[at] - '0');
  }
  if (number[0] == '-') value = -value;
  return value >= INT32_MIN && value <= INT32_MAX;
}

// Read on its own, as a cutter would: each command up to ";", CR and LF aside, a label up to
// its terminator (ETX, or what DT chose); in every PU, PD and PA each coordinate must be a whole
// 32-bit number, in pairs, separated by commas or spaces. Empty when it is so, else the command
// at fault.
std::string BadPenMove(std::string_view sent) {
  size_t start = 0;
  char terminator = '\x03';
  while (start < sent.size()) {
    while (start < sent.size() && (sent[start] == ' ' || sent[start] == '\r' ||
                                   sent[start] == '\n' || sent[start] == '\t')) {
      ++start;
    }
    const std::string_view rest = sent.substr(start);
    const auto head = [&](const char* two) {
      return rest.size() >= 2 && (rest[0] & ~0x20) == two[0] && (rest[1] & ~0x20) == two[1];
    };
    if (head("LB")) {
      const size_t end = sent.find(terminator, start + 2);
      if (end == std::string_view::npos) return std::string(rest);
      start = end + 1;
      continue;
    }
    if (head("DT")) {
      terminator = rest.size() > 2 && rest[2] != ';' ? rest[2] : '\x03';
      start += rest.size() > 2 && rest[2] != ';' ? 3 : 2;
      continue;
    }
    size_t end = sent.find(';', start);
    if (end == std::string_view::npos) end = sent.size();
    std::string command;
    for (const char c : sent.substr(start, end - start)) {
      if (c != '\r' && c != '\n') command.push_back(c);
    }
    start = end + 1;
    if (command.size() < 2 || command[0] != 'P' ||
        (command[1] != 'U' && command[1] != 'D' && command[1] != 'A')) {
      continue;
    }
    const std::string_view list = std::string_view(command).substr(2);
    if (list.empty()) continue;
    size_t count = 0;
    size_t from = 0;
    while (true) {
      const size_t next = list.find_first_of(", ", from);
      const std::string_view number = list.substr(from, next - from);
      if (!IsWholeInt32(number)) return command;
      ++count;
      if (next == std::string_view::npos) break;
      from = next + 1;
    }
    if (count % 2 != 0) return command;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < kOptionBytes || size - kOptionBytes > kMostJobBytes) return 0;
  const std::string_view job(reinterpret_cast<const char*>(data + kOptionBytes),
                             size - kOptionBytes);
  const SendChoices choices = ChooseFrom(data, job);
  WriteNewFile(world.jobPath, job);

  // Outside the try: a failure's report shows what the line got so far.
  std::unique_ptr<SendSession> session;
  MemoryTransport* line = nullptr;
  try {
    session = SendSession::OpenFiles({world.jobPath});
    session->Choose(choices);
    session->Plan();
    auto memory = std::make_unique<MemoryTransport>();
    line = memory.get();
    session->UseLine(std::move(memory));
    const int32_t partCount = session->PartCount();
    CancelToken cancel;
    for (int32_t k = 0; k < partCount; ++k) {
      if (session->SendPart(k, cancel) != SendOutcome::kSent) {
        Finding("part " + std::to_string(k) + " did not go to a line that takes everything", job,
                line->received);
      }
    }
    const SendReport report = session->End(true);
    const std::string& received = line->received;

    if (report.outcome != SendOutcome::kSent) {
      Finding("the report's outcome is not kSent", job, received);
    }
    if (report.bytesSent != report.bytesTotal || report.bytesTotal != received.size()) {
      Finding("bytes sent " + std::to_string(report.bytesSent) + ", total " +
                  std::to_string(report.bytesTotal) + ", received " +
                  std::to_string(received.size()),
              job, received);
    }
    if (report.partsSent != partCount) {
      Finding("parts sent " + std::to_string(report.partsSent) + " of " + std::to_string(partCount),
              job, received);
    }
    // A job of no pen moves and no commands sends nothing at all.
    if (!received.empty()) {
      if (const std::string problem = JobTextProblem(received); !problem.empty()) {
        Finding("what was sent is no whole job: " + problem, job, received);
      }
    }
    if (const std::string bad = BadPenMove(received); !bad.empty()) {
      Finding("a pen move the cutter cannot take: " + bad, job, received);
    }
    // Copies repeat the job's commands with its drawing, each after a DT back to the default
    // terminator when the job chooses one.
    std::map<std::string, size_t> own = CommandsOf(job, false);
    const auto copies = static_cast<size_t>(choices.copies.value_or(1));
    if (copies > 1) own["DT"] += copies - 1;
    for (const auto& [command, count] : CommandsOf(received, true)) {
      const auto found = own.find(command);
      if (found == own.end() || found->second * copies < count) {
        Finding("a command the job does not hold, " + std::to_string(count) + " times: \"" +
                    command + "\"",
                job, received);
      }
    }
  } catch (const SenderError&) {
  } catch (const ChoiceError&) {
  } catch (const std::exception& failure) {
    Finding(std::string("thrown: ") + failure.what(), job, line ? line->received : "");
  }
  return 0;
}
