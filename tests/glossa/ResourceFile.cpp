// Reads compiled Windows resources, checking every length against the bytes there are.
#include "tests/glossa/ResourceFile.h"

#include <stdexcept>

namespace kerfline::res {
namespace {

// Decodes raw resource bytes into plain structs for tests to compare. A Reader walks a span with
// one moving offset, and each parser calls its field readers in the order the format stores them,
// so swapping two calls misreads what follows. Entries from ReadResFile own a copy of their bytes,
// which can then go to ReadDialog, ReadStringBlock, ReadIconGroup, ReadIconImage or ReadVersion
// according to the resource's type. Failures are reported by std::runtime_error, so no half-filled
// result is returned.
constexpr uint32_t kDsSetFont = 0x40;
constexpr uint16_t kTextNode = 1;

// Little-endian fields from a span; alignment counts from the span's first byte, which is
// where every resource's data starts (on a 4-byte boundary in memory and in a .res file).
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes, size_t offset = 0)
      : bytes_(bytes), offset_(offset) {}

  uint8_t Byte() { return Take(1)[0]; }
  uint16_t Word() {
    auto b = Take(2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t Dword() {
    // Read in a statement of its own, because the operands of | have no fixed order of evaluation
    // and the low half must come off first: bytes 40 00 01 80 give 0x80010040.
    uint32_t low = Word();
    return low | static_cast<uint32_t>(Word()) << 16;
  }
  int16_t Short() { return static_cast<int16_t>(Word()); }

  std::u16string Text() {
    std::u16string text;
    for (char16_t c = static_cast<char16_t>(Word()); c != 0; c = static_cast<char16_t>(Word())) {
      text.push_back(c);
    }
    return text;
  }

  NameOrNumber Field() {
    // 0xFFFF marks a number: the words FFFF 0080 give 128, while 004F 004B 0000 give the text
    // "OK". A lone zero word gives an empty text, which is how an absent menu or class reads.
    if (Peek() == 0xFFFF) {
      Word();
      return Word();
    }
    return Text();
  }

  std::span<const uint8_t> Take(size_t count) {
    if (count > bytes_.size() - offset_) {
      throw std::runtime_error("resource data ends at byte " + std::to_string(bytes_.size()) +
                               ", needs " + std::to_string(count) + " from byte " +
                               std::to_string(offset_));
    }
    auto taken = bytes_.subspan(offset_, count);
    offset_ += count;
    return taken;
  }

  void Align() {
    // Rounds up to a multiple of 4 (5 to 8, while 8 stays 8) but stops at the end of the data,
    // since the last item may lack its padding and the subtraction in Take needs an offset within
    // the span.
    size_t aligned = (offset_ + 3) & ~size_t{3};
    offset_ = aligned < bytes_.size() ? aligned : bytes_.size();
  }

  size_t Offset() const { return offset_; }
  size_t Size() const { return bytes_.size(); }

 private:
  uint16_t Peek() {
    size_t at = offset_;
    uint16_t value = Word();
    offset_ = at;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t offset_;
};

Control ReadControl(Reader& reader, bool extended) {
  Control control;
  // Each control starts on a 4-byte boundary, while the caption, typeface or control before it
  // ends wherever its last field does.
  reader.Align();
  if (extended) {
    control.helpId = reader.Dword();
    control.exStyle = reader.Dword();
    control.style = reader.Dword();
  } else {
    control.style = reader.Dword();
    control.exStyle = reader.Dword();
  }
  control.x = reader.Short();
  control.y = reader.Short();
  control.cx = reader.Short();
  control.cy = reader.Short();
  control.id = extended ? reader.Dword() : reader.Word();
  control.windowClass = reader.Field();
  control.text = reader.Field();
  auto extra = reader.Take(reader.Word());
  control.creationData.assign(extra.begin(), extra.end());
  return control;
}

struct VersionNode {
  std::u16string key;
  // A view into the caller's bytes, so the node tree must not outlive them.
  std::span<const uint8_t> value;
  std::u16string text;
  std::vector<VersionNode> children;
};

// One node of a version record and its children; returns the offset after it. A text value
// is read up to its NUL: compilers differ on whether its length counts bytes or characters.
size_t ReadVersionNode(std::span<const uint8_t> bytes, size_t start, VersionNode& node) {
  Reader reader(bytes, start);
  uint16_t length = reader.Word();
  uint16_t valueLength = reader.Word();
  uint16_t type = reader.Word();
  node.key = reader.Text();
  size_t end = start + length;
  // A node needs 6 bytes for its three leading words; refusing less also makes each child end
  // beyond its start, so the loop below moves forward.
  if (length < 6 || end > bytes.size() || reader.Offset() > end) {
    throw std::runtime_error("version node at byte " + std::to_string(start) +
                             " runs past its length");
  }
  reader.Align();
  if (type == kTextNode && valueLength > 0) {
    // A second reader over bytes cut at the node's end, so that a text without its NUL throws
    // instead of running into the next node.
    Reader text(bytes.first(end), reader.Offset());
    node.text = text.Text();
    return end;
  }
  node.value = reader.Take(valueLength);
  reader.Align();
  size_t offset = reader.Offset();
  while (offset < end) {
    offset = ReadVersionNode(bytes, offset, node.children.emplace_back());
    // A node's length leaves out the padding after it: a child at 40 with length 30 ends at 70,
    // and the next one starts at 72.
    offset = (offset + 3) & ~size_t{3};
  }
  return end;
}

}  // namespace

std::vector<Entry> ReadResFile(std::span<const uint8_t> bytes) {
  std::vector<Entry> entries;
  size_t offset = 0;
  while (offset < bytes.size()) {
    Reader reader(bytes, offset);
    uint32_t dataSize = reader.Dword();
    uint32_t headerSize = reader.Dword();
    Entry entry;
    entry.type = reader.Field();
    entry.name = reader.Field();
    reader.Align();
    reader.Dword();  // data version
    reader.Word();   // memory flags
    entry.language = reader.Word();
    // The data begins where headerSize says, not where the reads above stopped, as the header has
    // more fields after the language.
    Reader data(bytes, offset + headerSize);
    auto body = data.Take(dataSize);
    entry.data.assign(body.begin(), body.end());
    bool leadingEmpty = dataSize == 0 && entry.type == NameOrNumber{uint16_t{0}};
    if (!leadingEmpty) entries.push_back(std::move(entry));
    // Padding is not counted in dataSize: from offset 32, a 32-byte header and 5 data bytes end at
    // 69, which rounds up to 72.
    offset = (offset + headerSize + dataSize + 3) & ~size_t{3};
  }
  return entries;
}

Dialog ReadDialog(std::span<const uint8_t> bytes) {
  Reader reader(bytes);
  Dialog dialog;
  uint16_t count = 0;
  // An extended template starts with the words 1 and 0xFFFF; in a classic one, bytes 2 and 3 are
  // the high half of the style. The size test keeps both index reads within the span.
  if (bytes.size() >= 4 && bytes[2] == 0xFF && bytes[3] == 0xFF) {
    dialog.extended = true;
    if (reader.Word() != 1) throw std::runtime_error("extended dialog of an unknown version");
    reader.Word();
    dialog.helpId = reader.Dword();
    dialog.exStyle = reader.Dword();
    dialog.style = reader.Dword();
  } else {
    dialog.style = reader.Dword();
    dialog.exStyle = reader.Dword();
  }
  count = reader.Word();
  dialog.x = reader.Short();
  dialog.y = reader.Short();
  dialog.cx = reader.Short();
  dialog.cy = reader.Short();
  dialog.menu = reader.Field();
  dialog.windowClass = reader.Field();
  dialog.caption = reader.Text();
  if (dialog.style & kDsSetFont) {
    dialog.pointSize = reader.Word();
    if (dialog.extended) {
      dialog.weight = reader.Word();
      dialog.italic = reader.Byte();
      dialog.charset = reader.Byte();
    }
    dialog.typeface = reader.Text();
  }
  for (uint16_t i = 0; i < count; ++i)
    dialog.controls.push_back(ReadControl(reader, dialog.extended));
  return dialog;
}

std::array<std::u16string, 16> ReadStringBlock(std::span<const uint8_t> bytes) {
  Reader reader(bytes);
  std::array<std::u16string, 16> strings;
  for (auto& text : strings) {
    uint16_t length = reader.Word();
    for (uint16_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(reader.Word()));
  }
  // An empty slot is a zero length word, so 16 lengths and their characters must use up the block;
  // 16 empty strings take 32 bytes.
  if (reader.Offset() != reader.Size())
    throw std::runtime_error("string block has bytes after its 16 strings");
  return strings;
}

std::vector<IconGroupEntry> ReadIconGroup(std::span<const uint8_t> bytes) {
  Reader reader(bytes);
  if (reader.Word() != 0 || reader.Word() != 1) throw std::runtime_error("not an icon group");
  std::vector<IconGroupEntry> entries(reader.Word());
  for (auto& entry : entries) {
    entry.width = reader.Byte();
    entry.height = reader.Byte();
    entry.colourCount = reader.Byte();
    reader.Byte();
    entry.planes = reader.Word();
    entry.bitCount = reader.Word();
    entry.bytes = reader.Dword();
    entry.iconNumber = reader.Word();
  }
  return entries;
}

IconImage ReadIconImage(std::span<const uint8_t> bytes) {
  Reader reader(bytes);
  if (reader.Dword() != 40) throw std::runtime_error("icon image without a BITMAPINFOHEADER");
  IconImage image;
  image.width = static_cast<int32_t>(reader.Dword());
  image.height = static_cast<int32_t>(reader.Dword());
  image.planes = reader.Word();
  image.bitCount = reader.Word();
  image.compression = reader.Dword();
  return image;
}

Version ReadVersion(std::span<const uint8_t> bytes) {
  VersionNode root;
  ReadVersionNode(bytes, 0, root);
  // The fixed part is 13 dwords, 13 * 4 = 52; the last two, the file date, are left unread.
  if (root.key != u"VS_VERSION_INFO" || root.value.size() != 52) {
    throw std::runtime_error("not a version record");
  }
  Reader fixed(root.value);
  Version version;
  version.signature = fixed.Dword();
  fixed.Dword();  // structure version
  version.fileVersionMs = fixed.Dword();
  version.fileVersionLs = fixed.Dword();
  version.productVersionMs = fixed.Dword();
  version.productVersionLs = fixed.Dword();
  version.fileFlagsMask = fixed.Dword();
  version.fileFlags = fixed.Dword();
  version.fileOs = fixed.Dword();
  version.fileType = fixed.Dword();
  version.fileSubtype = fixed.Dword();
  for (const auto& block : root.children) {
    if (block.key == u"StringFileInfo") {
      for (const auto& table : block.children) {
        auto& strings = version.stringTables.emplace_back(VersionStringTable{table.key, {}});
        for (const auto& string : table.children)
          strings.strings.push_back({string.key, string.text});
      }
    } else if (block.key == u"VarFileInfo") {
      for (const auto& var : block.children) {
        if (var.key != u"Translation") continue;
        Reader pairs(var.value);
        while (pairs.Offset() < pairs.Size()) {
          // Stored in a variable first, because call arguments have no fixed order of evaluation
          // and the language comes before the code page.
          uint16_t language = pairs.Word();
          version.translations.emplace_back(language, pairs.Word());
        }
      }
    }
  }
  return version;
}

std::string Describe(const NameOrNumber& value) {
  std::string text;
  if (const auto* number = std::get_if<uint16_t>(&value)) {
    text.push_back('#');
    text.append(std::to_string(*number));
    return text;
  }
  for (char16_t c : std::get<std::u16string>(value)) {
    if (c >= 0x20 && c < 0x7F) {
      text.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      text.push_back('\\');
      text.push_back('u');
      for (int shift = 12; shift >= 0; shift -= 4) text.push_back(kHex[(c >> shift) & 0xF]);
    }
  }
  return text;
}

}  // namespace kerfline::res
