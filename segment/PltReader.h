// Reading an HPGL file into the point table, and the strokes found in it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "segment/PltScanner.h"
#include "segment/PointTable.h"

namespace kerfline {

// What the reader made of each command, for reports; the splitter leaves it off. Commands are
// keyed by their first two characters (fewer when the ";" came sooner; "" for an empty one).
struct PltReadTally {
  std::map<std::string, int64_t> used;     // "PD", "PU", "PA"
  std::map<std::string, int64_t> dropped;  // every other command, and "PU;" "PD;" "PA;"
  int64_t firstCoordinates = 0;            // stored before the closing point
  int64_t secondCoordinates = 0;
  bool unfinishedCommand = false;  // characters after the last ";", never used
};

// Reads the absolute pen moves of HPGL text handed over in pieces of any size: commands end at
// ";", CR and LF are dropped anywhere, commands of 3 characters or fewer and commands other than
// "PU", "PA" and "PD" are dropped; in a coordinate list every digit counts, a "-" anywhere
// negates, a space or comma ends a coordinate, and ";" ends a second coordinate (a pending first
// one is lost). Characters after the last ";" are never used.
class PltReader {
 public:
  PltReader();
  void Feed(std::string_view bytes);
  // Drops an unfinished last command and appends the closing point.
  PointTable Finish();
  // Counts every command from here on into tally (nullptr: none), which must outlive Finish.
  void SetTally(PltReadTally* tally) { store_.tally = tally; }
  // How many first coordinates the commands ended so far have stored: the point that the next
  // pen move stores is this + 1. The sender places the commands it passes on by it.
  int32_t FirstCoordinates() const { return store_.xCountBefore; }

 private:
  // Where the scanner's coordinates go: the columns, the pens and the counts.
  struct TableStore {
    void First(ReadValue value, Pen pen);
    void Second(ReadValue value, Pen pen);
    void EndCommand(const char* head, int headChars, bool used);
    void SetPen(int32_t index, Pen pen);

    PointTable table;
    int32_t xCount = 0;
    int32_t yCount = 0;
    // The counts before the command under way, restored when the file ends before its ";".
    int32_t xCountBefore = 0;
    int32_t yCountBefore = 0;
    PltReadTally* tally = nullptr;
  };

  TableStore store_;
  PltScanner<TableStore> scanner_{store_};
};

// ReadPltFile: the whole file through PltReader. Throws FileNotFoundError or FileAccessError
// when the file cannot be opened or read, OverflowError when it holds more points than 32-bit
// indexes can count.
PointTable ReadPltFile(const std::string& path);
PointTable ReadPltText(std::string_view text);

// FindStrokes: an entry where the pen goes down (the point it was lowered from, unless that
// point has the same coordinates) and one where it goes up (the last pen-down point).
StrokeBounds FindStrokes(const PointTable& table);

}  // namespace kerfline
