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
  // Written as bytes, so that a NUL in either does not end what is shown.
  std::fprintf(stderr, "%s\njob (%zu bytes):\n", what.c_str(), job.size());
  std::fwrite(job.data(), 1, std::min<size_t>(job.size(), 2000), stderr);
  std::fprintf(stderr, "\nsent (%zu bytes):\n", sent.size());
  std::fwrite(sent.data(), 1, std::min<size_t>(sent.size(), 2000), stderr);
  std::fputc('\n', stderr);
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

// Reads on its own, as a cutter would: each command's two letters (CR and LF dropped between
// them), its parameters up to ";" or the next command's first letter, a label (LB, BL, WD) up to
// its terminator (ETX, or what DT chose, until IN, DF or DT alone set ETX again), SM's symbol.
// Calls visit(head, parameters) for each command, CR and LF dropped; a label without its
// terminator ends the reading with "" as the head and the rest as parameters. An escape sequence
// is passed over as a cutter's device control reads it: ESC E, ESC % digits and a letter, ESC .
// and a letter, the letters @HIMNST with parameters up to ":", a ";" among them its own; one
// whose parameters are more than numbers, or that never ends, each cutter ends its own way, and
// ends the reading as a label without its terminator does. What else starts with no two letters
// is passed over up to its ";".
template <class Visit>
void ForEachCutterCommand(std::string_view text, Visit visit) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto isBlank = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
  size_t start = 0;
  char terminator = '\x03';
  while (start < text.size()) {
    while (start < text.size() && (isBlank(text[start]) || text[start] == ';')) ++start;
    if (start >= text.size()) break;
    if (text[start] == '\x1b') {
      size_t end = start + 1;
      if (end < text.size() && text[end] == 'E') {
        ++end;
      } else if (end < text.size() && text[end] == '%') {
        end = text.find_first_not_of("0123456789-", end + 1);
        end = end == std::string_view::npos ? text.size() : end + 1;
      } else if (end < text.size() && text[end] == '.') {
        end += 2;
        if (end <= text.size() &&
            std::string_view("@HIMNST").find(text[end - 1]) != std::string_view::npos) {
          const size_t colon = text.find(':', end);
          const size_t numbersEnd = text.find_first_not_of("0123456789;", end);
          if (colon == std::string_view::npos || numbersEnd != colon) {
            visit(std::string(), std::string(text.substr(start)));
            return;
          }
          end = colon + 1;
        }
      }
      start = std::min(end, text.size());
      continue;
    }
    std::string head;
    size_t after = start;
    while (after < text.size() && head.size() < 2 && text[after] != ';') {
      if (text[after] != '\r' && text[after] != '\n') head.push_back(text[after] & ~0x20);
      ++after;
    }
    if (head.size() < 2 || !isLetter(head[0]) || !isLetter(head[1])) {
      const size_t end = text.find(';', start);
      start = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (head == "LB" || head == "BL" || head == "WD") {
      const size_t end = text.find(terminator, after);
      if (end == std::string_view::npos) {
        visit(std::string(), std::string(text.substr(start)));
        return;
      }
      visit(head, std::string(text.substr(after, end - after)));
      start = end + 1;
      continue;
    }
    if ((head == "DT" || head == "SM") && after < text.size() && text[after] != ';') {
      if (head == "DT") terminator = text[after];
      start = after + 1;
      // DT's mode, up to ";" or the next command.
      while (head == "DT" && start < text.size() && text[start] != ';' && !isLetter(text[start])) {
        ++start;
      }
      visit(head, std::string(text.substr(after, start - after)));
      continue;
    }
    bool quoted = false;
    size_t end = after;
    for (; end < text.size(); ++end) {
      if (text[end] == '"') quoted = !quoted;
      if (!quoted && (text[end] == ';' || isLetter(text[end]))) break;
    }
    std::string list;
    for (const char c : text.substr(after, end - after)) {
      if (c != '\r' && c != '\n') list.push_back(c);
    }
    start = end < text.size() && text[end] == ';' ? end + 1 : end;
    if (head == "IN" || head == "DF" || head == "DT") terminator = '\x03';
    visit(head, list);
  }
}

// In every PU, PD and PA of what was sent, each coordinate must be a whole 32-bit number, in
// pairs, separated by commas or spaces. Empty when it is so, else the command at fault.
std::string BadPenMove(std::string_view sent) {
  std::string bad;
  ForEachCutterCommand(sent, [&](const std::string& head, const std::string& list) {
    if (!bad.empty()) return;
    if (head.empty()) bad = list;  // a label or an escape the cutter reads on to the end
    if (head != "PU" && head != "PD" && head != "PA") return;
    if (list.empty()) return;
    size_t count = 0;
    size_t from = 0;
    while (true) {
      const size_t next = list.find_first_of(", ", from);
      const std::string_view number = std::string_view(list).substr(from, next - from);
      if (!IsWholeInt32(number)) {
        bad = head + list;
        return;
      }
      ++count;
      if (next == std::string::npos) break;
      from = next + 1;
    }
    if (count % 2 != 0) bad = head + list;
  });
  return bad;
}

// A command the sender's reader passes on whole must be one command to a cutter too: one that
// holds another (a pen move after a command's parameters, a mnemonic after a line break) would
// go to the cutter out of the transforms' reach. Empty when each is one, else the command.
std::string CommandHoldingAnother(std::string_view job) {
  std::vector<JobLine> lines;
  std::vector<Element> drawing;
  ReadDrawing(job, lines, drawing);
  for (const Element& element : drawing) {
    if (element.kind != Element::Kind::kCommand || element.command.empty() ||
        element.command[0] == '\x1b') {
      continue;
    }
    // A label is one command up to the terminator that stood before it, which its text read
    // alone does not know: BadPenMove reads the labels in their place.
    size_t count = 0;
    bool label = false;
    ForEachCutterCommand(element.command, [&](const std::string& head, const std::string&) {
      label =
          label || (count == 0 && (head.empty() || head == "LB" || head == "BL" || head == "WD"));
      ++count;
    });
    if (count > 1 && !label) return element.command;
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
    if (const std::string held = CommandHoldingAnother(job); !held.empty()) {
      Finding("a command passed on whole that a cutter reads as more than one: " + held, job,
              received);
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
