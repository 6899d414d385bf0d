// The program's string table for systems without string resources, as UTF-8 text.
#pragma once

#include <cstdint>
#include <string_view>

namespace kerfline::posix {

// The text of string resource number, empty when there is none.
std::string_view LookUpStringResource(uint32_t number);

}  // namespace kerfline::posix
