// Which job a work folder holds: the one rule that the senders, the previews and the stand-ins follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kerfline {

struct StripFile {
  int32_t number = 0;  // k of f<k>.plt
  std::string path;
};

// The toolbar leaves either a single job (Bladesend1.tmp) or a multi-segment job (MS.plt, its
// strips f1.plt .. fN.plt, and N in Config.ini's PLT / NUM). When both are there, after a job
// that was not sent in full, the one written last is the job. A sender deletes each strip once
// it reached the cutter, so a strip job part sent lacks its first strips: it goes on at the
// first strip still there.
struct WorkFolderJob {
  enum class Kind : uint8_t { kNone, kSingle, kMultiSegment };
  Kind kind = Kind::kNone;
  bool folderExists = false;
  std::string settingsPath;  // Config.ini, whether or not it exists
  bool settingsExist = false;
  std::string jobPath;            // Bladesend1.tmp or MS.plt; empty for kNone
  int32_t stripCount = 0;         // N; 0 when Config.ini gives none
  std::vector<StripFile> strips;  // the strips of 1 .. N that are there, in order
  bool leftoverStrip = false;     // f<N+1>.plt is there, left from an earlier, larger job

  // The first strip number from `from` to N that is not there; 0 when every one is.
  int32_t FirstMissingFrom(int32_t from) const;
};

// Which of the two a caller reads: the one written last (kerfline send, the preview), or the one
// a sender program is made for (Bladesend.exe the single job, Kerfline-Multi.exe the strips).
enum class JobChoice : uint8_t { kWrittenLast, kSingle, kMultiSegment };

// Looks the work folder over once: its listing, Config.ini's strip count, the job files' times.
// Reads no job file; never throws for what is missing (the caller says what that means).
WorkFolderJob FindWorkFolderJob(Platform& platform, const std::string& workFolder,
                                JobChoice choice = JobChoice::kWrittenLast);

}  // namespace kerfline
