// Reads compiled Windows resources: the entries of a .res file and the formats of dialogs, strings, icons and version records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kerfline::res {

// A resource type or name, a dialog's menu or class, a control's class or text: a number
// (stored as 0xFFFF and the number) or a text.
using NameOrNumber = std::variant<uint16_t, std::u16string>;

struct Entry {
  NameOrNumber type;
  NameOrNumber name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
};

// Every entry of a .res file except its leading empty one, in file order.
std::vector<Entry> ReadResFile(std::span<const uint8_t> bytes);

struct Control {
  uint32_t helpId = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;  // 16 bits in a classic template
  NameOrNumber windowClass;
  NameOrNumber text;
  std::vector<uint8_t> creationData;
};

struct Dialog {
  bool extended = false;
  uint32_t helpId = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrNumber menu;         // empty text: none
  NameOrNumber windowClass;  // empty text: the standard dialog class
  std::u16string caption;
  // Present when the style has DS_SETFONT; weight, italic and charset only in extended ones.
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::u16string typeface;
  std::vector<Control> controls;
};

// A classic (DLGTEMPLATE) or extended (DLGTEMPLATEEX) dialog template.
Dialog ReadDialog(std::span<const uint8_t> bytes);

// The 16 strings of one string-table block (block n holds strings 16 (n - 1) to 16 n - 1).
std::array<std::u16string, 16> ReadStringBlock(std::span<const uint8_t> bytes);

struct IconGroupEntry {
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t colourCount = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t bytes = 0;
  uint16_t iconNumber = 0;
};
std::vector<IconGroupEntry> ReadIconGroup(std::span<const uint8_t> bytes);

// The header of one icon image (a BITMAPINFOHEADER; its height counts colour and mask).
struct IconImage {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t compression = 0;
};
IconImage ReadIconImage(std::span<const uint8_t> bytes);

struct VersionString {
  std::u16string key;
  std::u16string value;
};
struct VersionStringTable {
  std::u16string key;  // language and code page, e.g. 080404b0
  std::vector<VersionString> strings;
};
struct Version {
  uint32_t signature = 0;
  uint32_t fileVersionMs = 0, fileVersionLs = 0;
  uint32_t productVersionMs = 0, productVersionLs = 0;
  uint32_t fileFlagsMask = 0, fileFlags = 0, fileOs = 0, fileType = 0, fileSubtype = 0;
  std::vector<VersionStringTable> stringTables;
  std::vector<std::pair<uint16_t, uint16_t>> translations;  // language, code page
};
Version ReadVersion(std::span<const uint8_t> bytes);

// A NameOrNumber as text for test messages: "#5" or the name.
std::string Describe(const NameOrNumber& value);

}  // namespace kerfline::res
