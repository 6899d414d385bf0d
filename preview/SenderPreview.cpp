// The stand-in senders' pictures: one file name per sender, the job it reads drawn into it.
#include "preview/SenderPreview.h"

#include <exception>
#include <vector>

#include "jobs/Names.h"
#include "preview/SvgPreview.h"

namespace kerfline {

namespace {

// Windows file names match whatever their letter case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only the letters A to Z are folded, whatever the locale; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> WriteSenderPreview(Platform& platform, const std::string& workFolder,
                                              std::string_view programName) noexcept {
  // The function is noexcept, so everything that can throw has to stay inside this try.
  try {
    PreviewOptions options;
    if (SameName(programName, kSenderName)) {
      options.folderJob = JobChoice::kSingle;
    } else if (SameName(programName, kMultiSenderName)) {
      options.folderJob = JobChoice::kMultiSegment;
    } else {
      return std::nullopt;
    }
    // Looking first keeps an empty work folder from reaching WritePreview, which throws when it
    // finds no job.
    if (FindWorkFolderJob(platform, workFolder, options.folderJob).kind ==
        WorkFolderJob::Kind::kNone) {
      return std::nullopt;
    }
    // The last four characters, the extension, are cut off. The caller's letter case stays, so
    // BLADESEND.EXE gives BLADESEND-preview.svg.
    const std::string picture = JoinPath(
        workFolder, std::string(programName.substr(0, programName.size() - 4)) + "-preview.svg");
    // Notes about missing strips are collected because WritePreview needs the list, then dropped.
    std::vector<std::string> notes;
    WritePreview(platform, {workFolder}, picture, options, notes);
    return picture;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace kerfline
