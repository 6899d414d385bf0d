// The host's HPGL export of the selection, and the job header written over the start of the file.
#pragma once

#include <string>

#include "shell/Program.h"

namespace kerfline {

// Has the host write the selection as HPGL at path through its own filter, with fixed filter
// settings. Returns true once the file is written; a failing step raises its error.
bool ExportHpgl(Program& program, const std::string& path);

// Records the selection's size as the job size (ADVANCE/LENGTH and WIDTH) and writes the line
// "DB0,0,X,Y;" CR LF over the first bytes of path, keeping the rest of the file. Raises the
// error of a failing step; a host failure ends it before anything is written.
void WriteJobHeader(Program& program, const std::string& path);

}  // namespace kerfline
