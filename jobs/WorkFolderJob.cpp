// Finding the work folder's job: the job file written last, and the strips still there.
#include "jobs/WorkFolderJob.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "jobs/Names.h"

namespace kerfline {

namespace {

std::filesystem::file_time_type WrittenAt(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

int32_t WorkFolderJob::FirstMissingFrom(int32_t from) const {
  int32_t expected = from;
  for (const StripFile& strip : strips) {
    if (strip.number < from) continue;
    if (strip.number != expected) return expected;
    if (expected == stripCount) return 0;
    ++expected;
  }
  return expected <= stripCount ? expected : 0;
}

WorkFolderJob FindWorkFolderJob(Platform& platform, const std::string& workFolder,
                                JobChoice choice) {
  WorkFolderJob job;
  std::error_code error;
  job.folderExists = std::filesystem::is_directory(workFolder, error);
  job.settingsPath = JoinPath(workFolder, kSettingsFileName);
  if (!job.folderExists) return job;
  job.settingsExist = platform.FileExists(job.settingsPath);

  const std::string single = JoinPath(workFolder, kJobFileName);
  const std::string multi = JoinPath(workFolder, kMultiJobFileName);
  const bool haveSingle = choice != JobChoice::kMultiSegment && platform.FileExists(single);
  const bool haveMulti = choice != JobChoice::kSingle && platform.FileExists(multi);
  if (!haveMulti || (haveSingle && WrittenAt(single) > WrittenAt(multi))) {
    if (haveSingle) {
      job.kind = WorkFolderJob::Kind::kSingle;
      job.jobPath = single;
    }
    return job;
  }
  job.kind = WorkFolderJob::Kind::kMultiSegment;
  job.jobPath = multi;
  if (job.settingsExist) {
    job.stripCount = std::max(0, platform.ReadProfileInt("PLT", "NUM", 0, job.settingsPath));
  }
  // One listing, whatever N says: a count of two billion must not mean two billion lookups.
  // Names match in either letter case, as on Windows; the exact name wins where both are.
  std::vector<StripFile> found;
  for (const auto& entry : std::filesystem::directory_iterator(workFolder, error)) {
    const std::string name = entry.path().filename().string();
    const int32_t k = StripNumber(name);
    if (k == 0) continue;
    if (job.stripCount > 0 && k == job.stripCount + 1) job.leftoverStrip = true;
    if (job.stripCount > 0 && k > job.stripCount) continue;
    found.push_back({k, JoinPath(workFolder, name)});
  }
  std::sort(found.begin(), found.end(), [](const StripFile& a, const StripFile& b) {
    return a.number != b.number ? a.number < b.number : a.path < b.path;
  });
  for (StripFile& strip : found) {
    const bool exact = strip.path == JoinPath(workFolder, StripFileName(strip.number));
    if (!job.strips.empty() && job.strips.back().number == strip.number) {
      if (exact) job.strips.back() = std::move(strip);
      continue;
    }
    job.strips.push_back(std::move(strip));
  }
  if (job.stripCount == 0) {
    // No count to go by: the strips that follow each other from f1.plt.
    size_t run = 0;
    while (run < job.strips.size() && job.strips[run].number == static_cast<int32_t>(run) + 1)
      ++run;
    job.strips.resize(run);
  }
  return job;
}

}  // namespace kerfline
