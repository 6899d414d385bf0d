// The work folder found or created at load, and the files removed beside the program at unload.
#pragma once

#include <string>

#include "shell/Names.h"
#include "shell/Program.h"

namespace kerfline {

// The system's temp path as the load reads it; empty when the system gives none.
std::string FindTempPath(Platform& platform);
// Looks the work folder up by its exact name, creates it when not found (a failure is
// ignored) and returns its path, the temp path followed by separator and name.
std::string EnsureWorkFolder(Platform& platform);
// The load's steps after the window is placed: work folder, then language.
void LoadWorkFolderAndLanguage(Program& program);
// The unload's first step: deletes the four files other programs leave beside the program.
void DeleteLeftoverFiles(Platform& platform);

}  // namespace kerfline
