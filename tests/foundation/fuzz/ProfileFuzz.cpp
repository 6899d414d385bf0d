// libFuzzer target: the profile functions' text side on any INI bytes and any script of calls.
//
// The input is the file's bytes, a NUL, then calls separated by NULs: a call's first byte picks
// read, write or number, and its section, key and value follow, separated by '|'. A write of a
// plain value must read back as written, and must leave every other plain entry as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/ProfileText.h"

namespace {

using kerfline::posix::FindProfileValue;
using kerfline::posix::ParseProfileInt;
using kerfline::posix::SetProfileValue;

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Names and values that mean the same in every file: letters and digits only.
bool Plain(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;  // plain names only: letters and digits
  }
  return true;
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\nfile now:\n%s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\0');
  std::string text(input.substr(0, end));
  if (end == std::string_view::npos) {
    FindProfileValue(text, "Setup", "PLT");
    return 0;
  }
  for (const std::string_view call : Split(input.substr(end + 1), '\0')) {
    if (call.empty()) continue;
    const std::vector<std::string_view> fields = Split(call.substr(1), '|');
    const std::string section(fields[0]);
    const std::string key(fields.size() > 1 ? fields[1] : "");
    const std::string value(fields.size() > 2 ? fields[2] : "");
    switch (call[0] % 3) {
      case 0: {
        const auto found = FindProfileValue(text, section, key);
        if (found && (found->data() < text.data() ||
                      found->data() + found->size() > text.data() + text.size())) {
          Fail("a value read lies outside the file", text);
        }
        break;
      }
      case 1: {
        const bool plain = Plain(section) && Plain(key) && Plain(value);
        const auto other = FindProfileValue(text, "Other", "Key");
        const std::string before = other ? std::string(*other) : "";
        SetProfileValue(text, section, key, value);
        if (plain && FindProfileValue(text, section, key) != std::string_view(value)) {
          Fail("a value written does not read back", text);
        }
        const auto otherAfter = FindProfileValue(text, "Other", "Key");
        if (plain && !SameName(section, "Other") && other && Plain(before) &&
            otherAfter != std::string_view(before)) {
          Fail("a write changed another section's value", text);
        }
        break;
      }
      default: ParseProfileInt(value); break;
    }
  }
  return 0;
}
