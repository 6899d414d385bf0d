// The sender's messages (Glossa's strings 101 to 107) for programs that read them without Glossa.dll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kerfline {

struct SenderString {
  uint32_t number;
  std::string_view text;
};

// Generated from glossa/SenderStrings.tsv, the source Glossa.rc's string table is built from.
extern const SenderString kSenderStrings[];
extern const size_t kSenderStringCount;

// The text of message number; empty when there is none.
inline std::string_view SenderMessage(uint32_t number) {
  for (size_t i = 0; i < kSenderStringCount; ++i) {
    if (kSenderStrings[i].number == number) return kSenderStrings[i].text;
  }
  return {};
}

}  // namespace kerfline
