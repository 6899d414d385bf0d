// Whole-file writes in the three ways the program writes: over the start, appended, or afresh.
#pragma once

#include <string>
#include <string_view>

namespace kerfline {

// Opens path for writing without truncating it (creating it empty when missing), writes bytes
// at its first byte and closes it: everything after them keeps its bytes.
void OverwriteAtStart(const std::string& path, std::string_view bytes);
// Opens path for appending (creating it when missing), writes bytes and closes it.
void AppendToFile(const std::string& path, std::string_view bytes);
// Creates path afresh, replacing any file of that name, writes bytes and closes it.
void WriteNewFile(const std::string& path, std::string_view bytes);
// The whole content of a file; throws FileNotFoundError when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

}  // namespace kerfline
