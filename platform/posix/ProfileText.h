// The text side of the POSIX profile functions: one entry of an INI text found or set, in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kerfline::posix {

// The value GetPrivateProfileString reports for the key in that section of an INI text: the
// first such key of the first such section, quotes around it removed; none when there is no
// such key or its line has no "=".
std::optional<std::string_view> FindProfileValue(std::string_view text, const std::string& section,
                                                 const std::string& key);

// The text with the key in that section set to the value, as WritePrivateProfileString writes
// it: the key's line replaced, or a line added to the section, or the section added at the end.
void SetProfileValue(std::string& text, const std::string& section, const std::string& key,
                     const std::string& value);

// A sign, then "0x", "0o" or "0b" (lower case only) for another base, then the digits up to
// the first that does not belong; the value wraps at 32 bits.
int32_t ParseProfileInt(std::string_view text);

}  // namespace kerfline::posix
