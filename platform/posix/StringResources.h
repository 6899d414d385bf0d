// The program's string table for systems without string resources, as UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kerfline::posix {

struct StringResource {
  uint32_t number;
  std::string_view text;
};

// The table itself, ordered by number; generated from the same source as the Windows
// resource script and linked into the platform library by the shell's build.
extern const StringResource kStringTable[];
extern const size_t kStringTableSize;

// The text of string resource number, empty when there is none.
std::string_view LookUpStringResource(uint32_t number);

}  // namespace kerfline::posix
