// Reading the job the toolbar left: the job file or the strips, each read as a cutter reads it.
#include "sender/SenderJob.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "jobs/Names.h"
#include "platform/Files.h"
#include "platform/Numbers.h"

namespace kerfline::sender {

namespace {

// Turns job files on disk into a Job whose parts hold parsed drawings, or throws a SenderError
// naming the file or folder at fault. ReadWorkFolderJob and ReadFileJob both build their parts
// with ReadJobPart, which reads the bytes, checks that the text is whole and only then parses it
// with ReadDrawing. JobTextProblem puts text already in memory through the same two checks, but
// returns the problem in words. A Job is returned only once all its parts have been read, so a bad
// later file stops the job before a caller gets any of it.
std::string Stripped(std::string_view command) {
  std::string text;
  text.reserve(command.size());
  for (char c : command) {
    if (c != '\r' && c != '\n') text.push_back(c);
  }
  return text;
}

// The text is read first only to tell a missing or empty key from a real 0, since ReadProfileInt
// with its default of 0 would give 0 for both. Its length alone counts, so the small buffer need
// not hold the whole value.
std::optional<int64_t> ReadSize(Platform& platform, const std::string& settings, const char* key) {
  char buffer[64];
  if (platform.ReadProfileString("ADVANCE", key, "", buffer, sizeof buffer, settings) == 0) {
    return std::nullopt;
  }
  // Read as the profile functions read whole numbers.
  return platform.ReadProfileInt("ADVANCE", key, 0, settings);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A command as the user can find it in the file: its first bytes.
std::string Quoted(std::string_view command) {
  // The cut comes before line breaks are dropped, so fewer than 40 characters may show. The dots
  // go by the raw length: 40 bytes get none, 41 do.
  constexpr size_t kShown = 40;
  std::string text(1, '"');
  text.append(Stripped(command.substr(0, kShown)));
  if (command.size() > kShown) text.append("...");
  text.push_back('"');
  return text;
}

[[noreturn]] void JobFileProblem(const std::string& path, const std::string& problem) {
  throw SenderError(kNoPltFile, path + ": " + problem, path);
}

// The cheap part of JobTextProblem: the job is whole and no command is too long.
std::string WholeJobProblem(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  // Covers an empty file and one of white space alone, and makes end - 1 a valid index below.
  if (end == 0) return "holds no command: no job to send";
  // When the text ends in ";" this finds that very one, so the tail is empty and passes. For
  // "PU0,0;PD" end is 8, last is 5 and from is 6, which leaves "PD" as the tail to be judged.
  const size_t last = text.rfind(';', end - 1);
  const size_t from = last == std::string_view::npos ? 0 : last + 1;
  if (text[end - 1] != ';' && !IsWholeWithoutSemicolon(text.substr(from, end - from))) {
    return "the last command, " + Quoted(text.substr(from, end - from)) +
           ", has no \";\": the file was cut short and is no whole job";
  }
  size_t start = 0;
  while (start < end) {
    // With no ";" left, find gives npos and end takes its place, so a tail allowed without ";" is
    // measured too; start then passes end and the loop stops. Nothing is parsed here: a ";" inside
    // a label also splits it.
    const size_t semicolon = std::min(text.find(';', start), end);
    const std::string_view command = text.substr(start, semicolon - start);
    start = semicolon + 1;
    if (command.size() > kMostCommandBytes) {
      return "a command of " + DecimalText(static_cast<int64_t>(command.size())) +
             " bytes, more than any drawing holds: " + Quoted(command);
    }
  }
  return {};
}

}  // namespace

// Searches from the back, so a later line overrides an earlier one of its kind. The pointer leads
// into lines and is null when there is none; callers copy the line before the part goes away or
// changes.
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

std::string JobTextProblem(std::string_view text) {
  if (std::string problem = WholeJobProblem(text); !problem.empty()) return problem;
  std::vector<JobLine> lines;
  std::vector<Element> drawing;
  try {
    ReadDrawing(text, lines, drawing);
  } catch (const DrawingProblem& problem) {
    return problem.what();
  }
  return {};
}

JobPart ReadJobPart(const std::string& path, int32_t strip) {
  JobPart part;
  part.path = path;
  part.strip = strip;
  FileContents contents;
  try {
    // Any failure to read becomes message 106, with the description and the system's cause carried
    // over.
    contents = ReadRegularFile(path, kMostJobFileBytes);
  } catch (const RunTimeError& failure) {
    throw SenderError(kNoPltFile, failure.Description(), path, failure.Cause());
  }
  part.size = contents.bytes.size();
  // Comes from the same read as the bytes, so that a file put at this path later can be told from
  // the one that was read.
  part.identity = contents.identity;
  if (const std::string problem = WholeJobProblem(contents.bytes); !problem.empty()) {
    JobFileProblem(path, problem);
  }
  try {
    ReadDrawing(contents.bytes, part.lines, part.drawing);
  } catch (const DrawingProblem& problem) {
    JobFileProblem(path, problem.what());
  }
  return part;
}

Job ReadWorkFolderJob(Platform& platform, const std::string& workFolder, JobChoice choice) {
  const WorkFolderJob found = FindWorkFolderJob(platform, workFolder, choice);
  if (!found.folderExists) {
    throw SenderError(kKerflineMissing, "no work folder " + workFolder, workFolder);
  }
  if (!found.settingsExist) {
    throw SenderError(kKerflineMissing, "no " + found.settingsPath, found.settingsPath);
  }
  Job job;
  job.workFolder = workFolder;
  job.length = ReadSize(platform, found.settingsPath, "LENGTH");
  job.width = ReadSize(platform, found.settingsPath, "WIDTH");

  switch (found.kind) {
    case WorkFolderJob::Kind::kNone:
      // Something that is no regular file in a job file's place (a FIFO, a device): said as such.
      for (const std::string_view name : {kJobFileName, kMultiJobFileName}) {
        const std::string path = JoinPath(workFolder, name);
        std::error_code error;
        // symlink_status does not follow links, so a dangling link counts as something in the job
        // file's place. With the error code passed in, a failed look does not throw; unless it
        // says "not found", the read below is tried.
        if (std::filesystem::symlink_status(path, error).type() !=
            std::filesystem::file_type::not_found) {
          // Called for the error it throws, which says what is wrong with the thing found. Should
          // the read succeed after all, the part is dropped and the general message below follows.
          ReadJobPart(path);
        }
      }
      throw SenderError(kNoPltFile,
                        "neither " + JoinPath(workFolder, kJobFileName) + " nor " +
                            JoinPath(workFolder, kMultiJobFileName),
                        JoinPath(workFolder, kJobFileName));
    case WorkFolderJob::Kind::kSingle:
      job.kind = Job::Kind::kSingle;
      job.parts.push_back(ReadJobPart(found.jobPath));
      if (const JobLine* header = job.parts.front().Line("DB")) job.header = *header;
      return job;
    case WorkFolderJob::Kind::kMultiSegment: break;
  }
  job.kind = Job::Kind::kMultiSegment;
  job.wholeJobPath = found.jobPath;
  if (found.stripCount <= 0) {
    throw SenderError(kNoPltFile, "no strip count in " + found.settingsPath, found.settingsPath);
  }
  job.stripCount = found.stripCount;
  if (found.strips.empty()) {
    throw SenderError(kNoPltFile, "no strip of " + found.jobPath + " is left to send",
                      found.jobPath);
  }
  // The strips before the first one there went to the cutter already.
  const int32_t first = found.strips.front().number;
  // With N = 4, strips 3 and 4 left give first = 3 and nothing missing, so the job goes on. Strips
  // 2 and 4 left give missing = 3, and the job is refused rather than cut with a gap. 0 stands for
  // none missing.
  if (const int32_t missing = found.FirstMissingFrom(first); missing != 0) {
    const std::string strip = JoinPath(workFolder, StripFileName(missing));
    throw SenderError(kNoPltFile, "no " + strip, strip);
  }
  // Read for its DB line and identity only; its drawing is not sent. It still passes every check,
  // so a damaged whole-job file stops the job even when the strips are good.
  JobPart whole = ReadJobPart(found.jobPath);
  job.wholeJobIdentity = whole.identity;
  if (const JobLine* header = whole.Line("DB")) job.header = *header;
  for (const StripFile& strip : found.strips) {
    job.parts.push_back(ReadJobPart(strip.path, strip.number));
  }
  return job;
}

Job ReadFileJob(const std::vector<std::string>& paths) {
  Job job;
  job.kind = Job::Kind::kFiles;
  for (const std::string& path : paths) {
    job.parts.push_back(ReadJobPart(path));
    // The first file with a DB line gives the header, and later ones do not replace it.
    if (!job.header) {
      if (const JobLine* header = job.parts.back().Line("DB")) job.header = *header;
    }
  }
  return job;
}

}  // namespace kerfline::sender
