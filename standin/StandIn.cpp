// A stand-in for the sender and tutorial programs: logs its start and the job files it finds, then ends.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "jobs/Names.h"
#include "platform/Platform.h"
#include "preview/SenderPreview.h"
#include "shell/WorkFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogName = "starts.log";

// Programs get no arguments: the work folder is the toolbar's, under the temp path, unless
// the environment names another one.
fs::path WorkFolder() {
  if (const char* folder = std::getenv("KERFLINE_WORK_FOLDER"); folder && *folder) return folder;
  return kerfline::JoinPath(kerfline::FindTempPath(kerfline::SystemPlatform()),
                            kerfline::kWorkFolderName);
}

std::string OwnName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "stand-in";
  const std::string path = argv[0];
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct JobFile {
  std::string name;
  std::uintmax_t size;
  int order;  // job file, MS.plt, then the segment files by number
  int32_t segment;
};

std::vector<JobFile> FindJobFiles(const fs::path& folder) {
  std::vector<JobFile> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    int order = -1;
    int32_t segment = 0;
    if (name == kerfline::kJobFileName) {
      order = 0;
    } else if (name == kerfline::kMultiJobFileName) {
      order = 1;
    } else if ((segment = kerfline::StripNumber(name)) > 0) {
      order = 2;
    }
    if (order >= 0) files.push_back({name, entry.file_size(error), order, segment});
  }
  std::sort(files.begin(), files.end(), [](const JobFile& a, const JobFile& b) {
    return a.order != b.order ? a.order < b.order : a.segment < b.segment;
  });
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = WorkFolder();
  const std::string name = OwnName(argc, argv);
  // A sender draws what it was handed; the log line comes last, once everything is there.
  kerfline::WriteSenderPreview(kerfline::SystemPlatform(), folder.string(), name);
  std::string line = name;
  for (const JobFile& file : FindJobFiles(folder)) {
    line += ' ' + file.name + '=' + std::to_string(file.size);
  }
  line += '\n';
  std::ofstream log(folder / kLogName, std::ios::binary | std::ios::app);
  log << line;
  log.close();
  return log ? 0 : 1;
}
