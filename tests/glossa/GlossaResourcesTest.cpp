// The compiled resources (Glossa.res) against what the sender looks up: every dialog row, the init record, strings, icon, manifest, version.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "tests/glossa/ExpectedResources.h"
#include "tests/glossa/ResourceChecks.h"
#include "tests/glossa/ResourceFile.h"

namespace kerfline {
namespace {

using expected::kChinese;

// Reads the compiled resource file named by GLOSSA_RES once for the whole suite and checks its
// entries against the expected tables. SetUpTestSuite fills the static entries_, Find picks an
// entry by type, number and language, and the tests pass its data to a reader from res or compare
// the bytes directly. Find returns a reference into the shared vector, so tests must leave
// entries_ unchanged. It throws when nothing matches, which fails the calling test and spares
// callers a null check.
class GlossaResources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream file(GLOSSA_RES, std::ios::binary);
    ASSERT_TRUE(file) << "cannot open " << GLOSSA_RES;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    entries_ = res::ReadResFile(bytes);
  }

  static const res::Entry& Find(uint16_t type, uint16_t number, uint16_t language) {
    for (const auto& entry : entries_) {
      if (entry.type == res::NameOrNumber{type} && entry.name == res::NameOrNumber{number} &&
          entry.language == language) {
        return entry;
      }
    }
    throw std::runtime_error("no resource of type " + std::to_string(type) + ", number " +
                             std::to_string(number) + ", language " + std::to_string(language));
  }

  // Static because the framework makes a new fixture object for each test, while the file is read
  // just once.
  static inline std::vector<res::Entry> entries_;
};

TEST_F(GlossaResources, HoldExactlyTheResourcesLookedUpByNumberAndLanguage) {
  auto group =
      res::ReadIconGroup(Find(expected::kIconGroupType, expected::kIconGroupNumber, kChinese).data);
  // Stops here if the count is wrong, because group[0] is used below.
  ASSERT_EQ(group.size(), 1u);
  using Key = std::tuple<std::string, std::string, uint16_t>;
  // Numbers and names both become text through Describe, so they fit one key type and can be read
  // in a failure message.
  auto key = [](uint16_t type, uint16_t number, uint16_t language) {
    return Key{res::Describe(type), res::Describe(number), language};
  };
  // Compared as a whole, so an unexpected resource fails as surely as a missing one. The icon
  // image's number is taken from the group, since the tables do not fix it.
  std::set<Key> want = {
      key(expected::kDialogType, 100, kChinese),
      key(expected::kDialogType, 102, kChinese),
      key(expected::kDialogType, 132, kChinese),
      key(expected::kDialogInitType, expected::kDialogInitNumber, kChinese),
      key(expected::kStringType, 101 / 16 + 1, kChinese),  // strings 96 to 111
      key(expected::kIconGroupType, expected::kIconGroupNumber, kChinese),
      key(expected::kIconType, group[0].iconNumber, kChinese),
      key(expected::kManifestType, expected::kManifestNumber, expected::kEnglish),
      key(expected::kVersionType, expected::kVersionNumber, kChinese),
  };
  std::set<Key> have;
  for (const auto& entry : entries_) {
    have.insert(Key{res::Describe(entry.type), res::Describe(entry.name), entry.language});
  }
  EXPECT_EQ(have, want);
  // A set drops repeats: ten entries with one key doubled would still give the nine wanted keys,
  // and only the sizes would differ.
  EXPECT_EQ(have.size(), entries_.size()) << "a resource is there twice";
}

TEST_F(GlossaResources, DialogsHaveTheirHeadersAndEveryControlInOrder) {
  for (const auto& dialog : expected::kDialogs) {
    test::ExpectDialog(res::ReadDialog(Find(expected::kDialogType, dialog.number, kChinese).data),
                       dialog);
  }
}

TEST_F(GlossaResources, DialogInitRecordIsExactlyTheElevenBytes) {
  const auto& entry = Find(expected::kDialogInitType, expected::kDialogInitNumber, kChinese);
  EXPECT_TRUE(std::ranges::equal(entry.data, expected::kDialogInit));
}

TEST_F(GlossaResources, StringsAreTheSevenTextsAndNothingElseInTheirBlock) {
  // A string block has sixteen slots, and an unused one is stored as an empty string.
  auto block = res::ReadStringBlock(Find(expected::kStringType, 7, kChinese).data);
  std::array<std::u16string, 16> want{};
  // Strings 101 to 107 go to slots 5 to 11; slots 0 to 4 and 12 to 15 stay empty and are compared
  // as such.
  for (const auto& string : expected::kStrings) want[string.number - 96] = string.text;
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i], want[i]) << "string " << 96 + i;
}

TEST_F(GlossaResources, IconIsOneImageOf76By128With32BitsPerPixel) {
  auto group =
      res::ReadIconGroup(Find(expected::kIconGroupType, expected::kIconGroupNumber, kChinese).data);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].width, expected::kIconWidth);
  EXPECT_EQ(group[0].height, expected::kIconHeight);
  EXPECT_EQ(group[0].planes, 1);
  EXPECT_EQ(group[0].bitCount, expected::kIconBits);

  const auto& image = Find(expected::kIconType, group[0].iconNumber, kChinese).data;
  // The directory repeats the image's size, and the two have to agree.
  EXPECT_EQ(group[0].bytes, image.size());
  auto header = res::ReadIconImage(image);
  EXPECT_EQ(header.width, expected::kIconWidth);
  EXPECT_EQ(header.height, 2 * expected::kIconHeight);  // colours and mask
  EXPECT_EQ(header.planes, 1);
  EXPECT_EQ(header.bitCount, expected::kIconBits);
  // 0 means uncompressed, which the size worked out below relies on.
  EXPECT_EQ(header.compression, 0u);
  // The mask has one bit per pixel, and its rows are padded to 32 bits: (76 + 31) / 32 = 3 units,
  // or 12 bytes.
  size_t maskRow = (expected::kIconWidth + 31) / 32 * 4;
  // A 40-byte header, then 128 rows of 304 colour bytes and 12 mask bytes: 40 + 128 * 316 = 40488.
  EXPECT_EQ(image.size(), 40 + expected::kIconHeight * (expected::kIconWidth * 4 + maskRow));
}

TEST_F(GlossaResources, ManifestAsksForTheCallersRightsAndDeclaresDpiAwareness) {
  const auto& data =
      Find(expected::kManifestType, expected::kManifestNumber, expected::kEnglish).data;
  std::string manifest(data.begin(), data.end());
  // Each setting inside the elements that give it its meaning: the fragments in this order.
  const char* fragments[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
      "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
      "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
      "<security>",
      "<requestedPrivileges>",
      "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\">",
      "</requestedPrivileges>",
      "</security>",
      "</trustInfo>",
      "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
      "<windowsSettings>",
      "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
      "</windowsSettings>",
      "</application>",
      "</assembly>"};
  size_t at = 0;
  for (const char* fragment : fragments) {
    // Each search starts at the previous hit, so a fragment that stands too early is not found.
    // Whatever lies between two fragments, such as white space, is ignored.
    at = manifest.find(fragment, at);
    ASSERT_NE(at, std::string::npos) << fragment << " missing or out of place in\n" << manifest;
  }
}

TEST_F(GlossaResources, VersionRecordIs1001WithItsStringsAndTranslation) {
  auto version =
      res::ReadVersion(Find(expected::kVersionType, expected::kVersionNumber, kChinese).data);
  // The fixed signature that marks a VS_FIXEDFILEINFO.
  EXPECT_EQ(version.signature, 0xFEEF04BDu);
  EXPECT_EQ(version.fileVersionMs, expected::kVersionMs);
  EXPECT_EQ(version.fileVersionLs, expected::kVersionLs);
  EXPECT_EQ(version.productVersionMs, expected::kVersionMs);
  EXPECT_EQ(version.productVersionLs, expected::kVersionLs);
  // No flag is set, so the file is marked neither as a debug build nor as a prerelease.
  EXPECT_EQ(version.fileFlags, 0u);
  EXPECT_EQ(version.fileType, expected::kFileTypeDll);

  ASSERT_EQ(version.stringTables.size(), 1u);
  EXPECT_EQ(version.stringTables[0].key, expected::kVersionBlock);
  const auto& strings = version.stringTables[0].strings;
  // Has to hold before the loop, which uses one index for both lists and so checks the order as
  // well.
  ASSERT_EQ(strings.size(), std::size(expected::kVersionStrings));
  for (size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(strings[i].key, expected::kVersionStrings[i].key);
    EXPECT_EQ(strings[i].value, expected::kVersionStrings[i].value);
  }
  using Translation = std::pair<uint16_t, uint16_t>;
  // Comparing whole vectors also rules out a second translation pair.
  EXPECT_EQ(
      version.translations,
      (std::vector<Translation>{{expected::kTranslationLanguage, expected::kTranslationCodePage}}));
}

}  // namespace
}  // namespace kerfline
