// The checks every command puts on its values: paths, whole numbers in a range, finite numbers.
#pragma once

#include <cstdint>

#include <CLI/CLI.hpp>

namespace kerfline::tools {

// An option's path: not empty (joined with a file name it would name the root folder), and not
// an option taken for the value by mistake ("--out --moves"); ./-name names such a file.
CLI::Validator OptionPath();
// A path given in place: not empty. After "--" it may begin with a dash.
CLI::Validator PositionalPath();

// A whole number from min to max in decimal digits ("010" is ten, not eight as CLI11 reads it).
CLI::Validator WholeNumber(int64_t min, int64_t max);
// A finite number in the notation of std::from_chars, read to the same double by CLI11.
CLI::Validator FiniteNumber();

}  // namespace kerfline::tools
