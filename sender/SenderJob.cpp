// Reading the job the toolbar left: the job file or the strips, through the splitter's reader.
#include "sender/SenderJob.h"

#include <filesystem>
#include <utility>

#include "jobs/Names.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "segment/PltReader.h"

namespace kerfline::sender {

namespace {

// Turns HPGL text into job lines and drawing elements, and gathers these into a Job. ReadDrawing
// cuts the text at each ";" and feeds all of it to a PltReader, which supplies the points;
// commands that are neither pen moves nor job lines are set aside with their place among the
// points and woven back in once the table is complete. ReadJobPart does this for one file, and
// both job readers call it and take the header from a DB line. A failed check throws, so no
// half-read Job is returned.
std::string Stripped(std::string_view command) {
  std::string text;
  text.reserve(command.size());
  for (char c : command) {
    if (c != '\r' && c != '\n') text.push_back(c);
  }
  return text;
}

// Looks at the first two letters only, so PU, PD and PA match with or without coordinates. The
// size test comes first because a one-letter command has no second character to read.
bool IsPenMove(std::string_view command) {
  return command.size() >= 2 && command[0] == 'P' &&
         (command[1] == 'U' || command[1] == 'D' || command[1] == 'A');
}

struct PlacedCommand {
  int32_t afterPoint;  // stands after this many points of the table
  std::string text;
};

// Gives nothing for a key that is missing or empty, which the integer read alone could not tell
// from a stored 0.
std::optional<int64_t> ReadSize(Platform& platform, const std::string& settings, const char* key) {
  char buffer[64];
  if (platform.ReadProfileString("ADVANCE", key, "", buffer, sizeof buffer, settings) == 0) {
    return std::nullopt;
  }
  // Read as the profile functions read whole numbers.
  return platform.ReadProfileInt("ADVANCE", key, 0, settings);
}

// A time that cannot be read counts as the oldest possible, so such a file loses against one whose
// time is known.
std::filesystem::file_time_type WrittenAt(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

// The pointer leads into lines and is good only while the part lives and lines stays unchanged;
// the callers here copy the line at once.
const JobLine* JobPart::Line(std::string_view kind) const {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->Kind() == kind) return &*it;
  }
  return nullptr;
}

SenderError::SenderError(uint32_t message, std::string detail, std::string path,
                         std::error_code cause)
    : RunTimeError(static_cast<int32_t>(message), std::move(detail), std::move(path), cause),
      message_(message) {}

void ReadDrawing(std::string_view text, std::vector<JobLine>& lines,
                 std::vector<Element>& drawing) {
  PltReader reader;
  std::vector<PlacedCommand> commands;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(';', start);
    if (end == std::string_view::npos) break;
    const std::string_view raw = text.substr(start, end + 1 - start);
    // The reader must see this command before FirstCoordinates is asked below, so that the count
    // stored with a command covers the text up to its end.
    reader.Feed(raw);
    start = end + 1;
    const std::string command = Stripped(raw.substr(0, raw.size() - 1));
    if (command.empty() || IsPenMove(command)) continue;  // the reader's, or nothing
    // The ";" was cut off with the raw text and is put back for the parser.
    if (auto line = ParseJobLine(command + ';')) {
      lines.push_back(std::move(*line));
      continue;
    }
    commands.push_back({reader.FirstCoordinates(), command});
  }
  reader.Feed(text.substr(start));
  const PointTable table = reader.Finish();

  // Points 1 .. n; the closing point n + 1 is the reader's, not the file's.
  const int32_t last = table.LastIndex() - 1;
  size_t nextCommand = 0;
  bool strokeOpen = false;
  bool joined = false;  // a command stands inside the stroke: its rest goes on with the pen down
  const auto at = [&](int32_t i) {
    const size_t index = static_cast<size_t>(i);
    return Point{static_cast<double>(table.PltX.At(index)),
                 static_cast<double>(table.PltY.At(index))};
  };
  // Runs one step past the last point so that commands standing after it are still put into the
  // drawing.
  for (int32_t i = 1; i <= last + 1; ++i) {
    // A command stored with afterPoint 2 goes out when i is 3, between points 2 and 3. Commands
    // with the same count keep their file order.
    while (nextCommand < commands.size() && commands[nextCommand].afterPoint < i) {
      drawing.push_back(Element::Command(std::move(commands[nextCommand].text)));
      ++nextCommand;
      if (strokeOpen) {
        strokeOpen = false;
        joined = true;
      }
    }
    if (i > last) break;
    if (table.PltPen[static_cast<size_t>(i)] == Pen::kDown) {
      if (!strokeOpen) {
        // A stroke begins at the point before its first pen-down point, which is where the pen
        // already stands. With point 1 up, points 2 and 3 down and a command after point 2, the
        // drawing becomes travel to 1, stroke 1-2, the command, then a joined stroke 2-3.
        Element stroke = Element::Stroke({at(i - 1)});
        stroke.joined = joined;
        joined = false;
        drawing.push_back(std::move(stroke));
        strokeOpen = true;
      }
      // The last element is the open stroke here, since adding a command or a travel clears
      // strokeOpen.
      drawing.back().points.push_back(at(i));
    } else {
      strokeOpen = false;
      // A pen-up move ends the interrupted stroke for good, so the next stroke starts fresh even
      // when a command stood in between.
      joined = false;
      drawing.push_back(Element::Travel(at(i)));
    }
  }
}

JobPart ReadJobPart(const std::string& path) {
  JobPart part;
  part.path = path;
  const std::string text = ReadWholeFile(path);
  part.size = text.size();
  ReadDrawing(text, part.lines, part.drawing);
  return part;
}

Job ReadWorkFolderJob(Platform& platform, const std::string& workFolder) {
  std::error_code error;
  if (!std::filesystem::is_directory(workFolder, error)) {
    throw SenderError(kKerflineMissing, "no work folder " + workFolder, workFolder);
  }
  const std::string settings = JoinPath(workFolder, kSettingsFileName);
  if (!platform.FileExists(settings)) {
    throw SenderError(kKerflineMissing, "no " + settings, settings);
  }
  Job job;
  job.workFolder = workFolder;
  job.length = ReadSize(platform, settings, "LENGTH");
  job.width = ReadSize(platform, settings, "WIDTH");

  const std::string single = JoinPath(workFolder, kJobFileName);
  const std::string multi = JoinPath(workFolder, kMultiJobFileName);
  const bool haveSingle = platform.FileExists(single);
  const bool haveMulti = platform.FileExists(multi);
  if (!haveSingle && !haveMulti) {
    throw SenderError(kNoPltFile, "neither " + single + " nor " + multi, single);
  }
  // Both stay after a job that was not sent in full; the toolbar wrote the later one last.
  if (haveMulti && (!haveSingle || WrittenAt(multi) >= WrittenAt(single))) {
    job.kind = Job::Kind::kMultiSegment;
    job.wholeJobPath = multi;
    // Read for its DB line alone; what is sent comes from the strips, and this drawing is dropped.
    JobPart whole = ReadJobPart(multi);
    if (const JobLine* header = whole.Line("DB")) job.header = *header;
    // A missing NUM reads as 0 and ends in the same error as a stored 0.
    const int32_t count = platform.ReadProfileInt("PLT", "NUM", 0, settings);
    if (count <= 0) throw SenderError(kNoPltFile, "no strip count in " + settings, settings);
    // All strips are looked for before the first is read, so a gap in the numbering fails early
    // and names the missing strip.
    for (int32_t k = 1; k <= count; ++k) {
      const std::string strip = JoinPath(workFolder, StripFileName(k));
      if (!platform.FileExists(strip)) throw SenderError(kNoPltFile, "no " + strip, strip);
    }
    for (int32_t k = 1; k <= count; ++k) {
      job.parts.push_back(ReadJobPart(JoinPath(workFolder, StripFileName(k))));
    }
    return job;
  }
  job.kind = Job::Kind::kSingle;
  job.parts.push_back(ReadJobPart(single));
  if (const JobLine* header = job.parts.front().Line("DB")) job.header = *header;
  return job;
}

Job ReadFileJob(const std::vector<std::string>& paths) {
  Job job;
  job.kind = Job::Kind::kFiles;
  for (const std::string& path : paths) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw SenderError(kNoPltFile, "no " + path, path);
    job.parts.push_back(ReadJobPart(path));
    // The first file with a DB line supplies the header, and later files do not replace it.
    if (!job.header) {
      if (const JobLine* header = job.parts.back().Line("DB")) job.header = *header;
    }
  }
  return job;
}

}  // namespace kerfline::sender
