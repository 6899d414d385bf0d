// The text side of the POSIX profile functions: one entry of an INI text found or set, in memory.
#include "platform/posix/ProfileText.h"

#include <algorithm>

namespace kerfline::posix {

namespace {

// What the profile functions skip around names and values (Ctrl-Z included: old editors
// end files with it).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// The names and values the Windows calls see end at their first NUL.
std::string_view CText(const std::string& text) { return std::string_view(text.c_str()); }

// One line of the file: its text without the line break, and where the next line starts.
// CR LF, LF and a lone CR all end a line.
struct Line {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
};

std::optional<Line> NextLine(std::string_view text, size_t begin) {
  if (begin >= text.size()) return std::nullopt;
  Line line{begin, text.find_first_of("\r\n", begin), 0};
  if (line.end == std::string_view::npos) {
    line.end = line.next = text.size();
  } else {
    line.next = line.end + 1;
    if (text[line.end] == '\r' && line.next < text.size() && text[line.next] == '\n') ++line.next;
  }
  return line;
}

// "[name]" with anything after the bracket ignored; blanks inside the brackets do not count.
std::optional<std::string_view> SectionHeader(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// Where a key stands in the file, or where a new one would go.
struct Place {
  bool sectionFound = false;
  // After the section's last line that is not blank: where a new key is inserted.
  size_t sectionEnd = 0;
  bool keyFound = false;
  Line keyLine;
  std::string_view keyName;               // as the file spells it
  std::optional<std::string_view> value;  // none for a line without "="
};

// Files saved by Notepad as UTF-8 begin with a byte-order mark; it is no part of the first line
// and stays where it is when the file is written.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

size_t FirstLineStart(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// Only the first section of that name counts, and in it the first key of that name.
Place Locate(std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  bool inSection = false;
  for (auto line = NextLine(text, FirstLineStart(text)); line; line = NextLine(text, line->next)) {
    const std::string_view content = text.substr(line->begin, line->end - line->begin);
    if (const auto header = SectionHeader(content)) {
      if (inSection) break;
      inSection = SameName(*header, section);
      if (inSection) {
        place.sectionFound = true;
        place.sectionEnd = line->next;
      }
      continue;
    }
    if (!inSection) continue;
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty()) continue;
    place.sectionEnd = line->next;
    const size_t equals = trimmed.find('=');
    const std::string_view name = Trim(trimmed.substr(0, equals));
    if (!SameName(name, key)) continue;
    place.keyFound = true;
    place.keyLine = *line;
    place.keyName = name;
    if (equals != std::string_view::npos) place.value = Trim(trimmed.substr(equals + 1));
    return place;
  }
  return place;
}

bool EndsWithLineBreak(std::string_view text) {
  return text.size() == FirstLineStart(text) || text.back() == '\n' || text.back() == '\r';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

std::optional<std::string_view> FindProfileValue(std::string_view text, const std::string& section,
                                                 const std::string& key) {
  const Place place = Locate(text, Trim(CText(section)), Trim(CText(key)));
  if (!place.keyFound || !place.value) return std::nullopt;
  std::string_view value = *place.value;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

void SetProfileValue(std::string& text, const std::string& section, const std::string& key,
                     const std::string& value) {
  const std::string_view sectionName = Trim(CText(section));
  const std::string_view keyName = Trim(CText(key));
  const Place place = Locate(text, sectionName, keyName);

  std::string entry;
  if (place.keyFound) {
    entry.append(place.keyName).append("=").append(CText(value)).append("\r\n");
    text.replace(place.keyLine.begin, place.keyLine.next - place.keyLine.begin, entry);
  } else if (place.sectionFound) {
    if (!EndsWithLineBreak(std::string_view(text).substr(0, place.sectionEnd))) {
      entry.append("\r\n");
    }
    entry.append(keyName).append("=").append(CText(value)).append("\r\n");
    text.insert(place.sectionEnd, entry);
  } else {
    if (!EndsWithLineBreak(text)) entry.append("\r\n");
    entry.append("[").append(sectionName).append("]\r\n");
    entry.append(keyName).append("=").append(CText(value)).append("\r\n");
    text.append(entry);
  }
}

int32_t ParseProfileInt(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    if (text[1] == 'x') base = 16;
    if (text[1] == 'o') base = 8;
    if (text[1] == 'b') base = 2;
    if (base != 10) text.remove_prefix(2);
  }
  uint32_t value = 0;
  for (const char c : text) {
    const int digit = DigitValue(c);
    if (digit >= base) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace kerfline::posix
