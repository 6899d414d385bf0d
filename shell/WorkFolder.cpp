// The load's temp path and work folder, and the unload's clean-up beside the program.
#include "shell/WorkFolder.h"

#include <algorithm>

#include "platform/Errors.h"
#include "shell/Settings.h"

namespace kerfline {

namespace {
constexpr uint32_t kTempBufferLength = 255;
}  // namespace

std::string FindTempPath(Platform& platform) {
  std::string buffer(256, '\0');
  const uint32_t length = platform.TempPath(kTempBufferLength, buffer.data());
  std::string tempPath = length > 1 ? buffer.substr(0, length) : std::string();
  std::erase(tempPath, '\0');
  return tempPath;
}

std::string EnsureWorkFolder(Platform& platform) {
  // The temp path ends with a separator, so the joined path holds two in a row; the file
  // system reads them as one and the program keeps the path as it is.
  const std::string path = JoinPath(FindTempPath(platform), kWorkFolderName);
  SkipOnError([&] {
    if (platform.FindFirstName(path) != kWorkFolderName) platform.MakeDirectory(path);
  });
  return path;
}

void LoadWorkFolderAndLanguage(Program& program) {
  program.workFolder = EnsureWorkFolder(program.platform);
  program.settings.InitLanguage(program.workFolder);
}

void DeleteLeftoverFiles(Platform& platform) {
  const std::string folder = platform.ProgramFolder();
  for (const char* name : kLeftoverFiles) {
    const std::string path = JoinPath(folder, name);
    // The program is closing: a file that will not go stays where it is.
    if (platform.FileExists(path)) platform.RemoveFile(path);
  }
}

}  // namespace kerfline
