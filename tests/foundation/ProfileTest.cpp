// The profile functions: one table of cases both platform sides pass, and the file layout of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "tests/support/TestFolder.h"

#ifndef _WIN32
#include "platform/posix/ProfileFile.h"
#include "tests/support/FileSizeLimit.h"
#endif

namespace kerfline {
namespace {

using namespace std::string_view_literals;

constexpr std::optional<std::string_view> kNoFile;

struct StringCase {
  const char* what;
  std::optional<std::string_view> file;
  const char* section;
  const char* key;
  const char* defaultValue;
  // Size passed to the call, with the terminator included, so at most size - 1 characters of text
  // can come back.
  uint32_t size;
  // Expected return value: the characters stored, without the terminator. A text that was cut
  // therefore shows as size - 1, such as 143 for a size of 144.
  uint32_t count;
  std::string_view buffer;
};

// This string and the next must stay above kStringCases: the table keeps views into them, and
// dynamic initialisation within one source file runs in order of definition.
const std::string kLong200(200, 'v');
const std::string kLongFile = "[ADVANCE]\r\nLENGTH=" + kLong200 + "\r\n";

// The order of the steps matters in several rows. A default loses its trailing spaces before it is
// cut: "  dflt  " with size 3 keeps two leading spaces, whereas cutting first would leave only
// spaces to trim away. A value loses its outer blanks, then one pair of like quotes, and is cut
// last, so a quoted abcd with size 3 gives ab. An empty value still counts as a value, but a key
// without an equals sign falls back to the default.
const StringCase kStringCases[] = {
    {"value", "[SYS]\r\nLANG=EN\r\n", "SYS", "LANG", "x", 144, 2, "EN"},
    {"names ignore letter case", "[SYS]\r\nLANG=EN\r\n", "sys", "lAnG", "x", 144, 2, "EN"},
    {"names of the call trimmed", "[SYS]\r\nLANG=EN\r\n", " SYS ", "  LANG ", "x", 144, 2, "EN"},
    {"missing key: default without trailing spaces", "[SYS]\r\nLANG=EN\r\n", "SYS", "NO", "def  ",
     144, 3, "def"},
    {"only spaces are cut from the default", "[SYS]\r\n", "SYS", "NO", "\t dflt\t", 144, 7,
     "\t dflt\t"},
    {"default cut to the buffer", "[SYS]\r\nLANG=EN\r\n", "NO", "LANG", "abcdef", 4, 3, "abc"},
    {"default trimmed, then cut", "[SYS]\r\n", "SYS", "NO", "  dflt  ", 3, 2, "  "},
    {"empty default", "[SYS]\r\n", "SYS", "NO", "", 144, 0, ""},
    {"missing file", kNoFile, "SYS", "LANG", "dflt", 144, 4, "dflt"},
    {"value cut to size - 1", "[SYS]\r\nLANG=EN\r\n", "SYS", "LANG", "x", 2, 1, "E"},
    {"buffer of one byte", "[SYS]\r\nLANG=EN\r\n", "SYS", "LANG", "x", 1, 0, ""},
    {"200 characters cut to 143", kLongFile, "ADVANCE", "LENGTH", "", 144, 143,
     std::string_view(kLong200).substr(0, 143)},
    {"empty value is no default", "[SYS]\r\nLANG=\r\n", "SYS", "LANG", "dflt", 144, 0, ""},
    {"blank value is empty", "[SYS]\r\nLANG=   \r\n", "SYS", "LANG", "dflt", 144, 0, ""},
    {"key without equals sign has no value", "[SYS]\r\nLANG\r\n", "SYS", "LANG", "dflt", 144, 4,
     "dflt"},
    {"blanks around names and value", "[ SYS ]\r\n  LANG  =  a b  \r\n", "SYS", "LANG", "d", 144, 3,
     "a b"},
    {"tabs around names and value", "[SYS]\r\n\tLANG\t=\tab\t\r\n", "SYS", "LANG", "d", 144, 2,
     "ab"},
    {"double quotes stripped", "[S]\r\nK=\"abc\"\r\n", "S", "K", "d", 144, 3, "abc"},
    {"single quotes stripped", "[S]\r\nK='abc'\r\n", "S", "K", "d", 144, 3, "abc"},
    {"quotes inside blanks", "[S]\r\nK=  \" a \"  \r\n", "S", "K", "d", 144, 3, " a "},
    {"unlike quotes kept", "[S]\r\nK='abc\"\r\n", "S", "K", "d", 144, 5, "'abc\""},
    {"opening quote alone kept", "[S]\r\nK=\"abc\r\n", "S", "K", "d", 144, 4, "\"abc"},
    {"a single quote character kept", "[S]\r\nK=\"\r\n", "S", "K", "d", 144, 1, "\""},
    {"empty quotes give an empty value", "[S]\r\nK=\"\"\r\n", "S", "K", "d", 144, 0, ""},
    {"one pair only", "[S]\r\nK=\"a\"b\"\r\n", "S", "K", "d", 144, 3, "a\"b"},
    {"quoted value cut", "[S]\r\nK=\"abcd\"\r\n", "S", "K", "d", 3, 2, "ab"},
    {"equals sign in the value", "[S]\r\nK=a=b\r\n", "S", "K", "d", 144, 3, "a=b"},
    {"inner tab and control bytes kept",
     "[S]\r\nK=\x01"
     "a\tb\x01\r\n",
     "S", "K", "d", 144, 5,
     "\x01"
     "a\tb\x01"},
    {"bytes above 127 kept", "[S]\r\nK=\xc4\xe3\xba\xc3\r\n", "S", "K", "d", 144, 4,
     "\xc4\xe3\xba\xc3"},
    {"first of two keys", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "d", 144, 1, "1"},
    {"only the first section of a name", "[S]\r\nK=1\r\n[S]\r\nX=3\r\n", "S", "X", "d", 144, 1,
     "d"},
    {"semicolon starts no comment", "[S]\r\n;K=1\r\n", "S", ";K", "d", 144, 1, "1"},
    {"key of another section", "[A]\r\nK=1\r\n[B]\r\nJ=2\r\n", "B", "K", "d", 144, 1, "d"},
    {"lines before the first section", "K=0\r\n[S]\r\nK=1\r\n", "S", "K", "d", 144, 1, "1"},
    {"LF line ends", "[S]\nJ=0\nK=1\n", "S", "K", "d", 144, 1, "1"},
    {"CR line ends", "[S]\rJ=0\rK=1\r", "S", "K", "d", 144, 1, "1"},
    {"no line break at the end", "[S]\r\nK=1", "S", "K", "d", 144, 1, "1"},
    {"text after the bracket ignored", "[S] x\r\nK=1\r\n", "S", "K", "d", 144, 1, "1"},
    {"blanks before the bracket", "  [S]\r\nK=1\r\n", "S", "K", "d", 144, 1, "1"},
    {"no closing bracket, no section", "[S\r\nK=1\r\n", "S", "K", "d", 144, 1, "d"},
    {"text before the bracket, no section", "x[S]\r\nK=1\r\n", "S", "K", "d", 144, 1, "d"},
    {"space inside a key name", "[S]\r\nK 2=5\r\n", "S", "K 2", "d", 144, 1, "5"},
    {"empty key name", "[S]\r\n= 5\r\n", "S", "", "d", 144, 1, "5"},
    {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\r\nK=1\r\n", "S", "K", "d", 144,
     1, "1"},
    {"byte-order mark only at the start", "[A]\r\n\xEF\xBB\xBF[S]\r\nK=1\r\n", "S", "K", "d", 144,
     1, "d"},
};

// Gives each test a folder of its own and the real platform underneath, so the calls act on actual
// files.
class ProfileTest : public ::testing::Test {
 protected:
  // Brings Config.ini into the state a case starts from and returns its path. The old file is
  // removed first, so that a case without content finds no file even when the previous case in the
  // loop left one. Removing a file that is not there is no error.
  std::string Prepare(std::optional<std::string_view> content) {
    const std::string path = folder_.File("Config.ini");
    std::filesystem::remove(path);
    if (content) TestFolder::Write(path, *content);
    return path;
  }
  TestFolder folder_;
  Platform& platform_ = SystemPlatform();
};

TEST_F(ProfileTest, ReadsStrings) {
  for (const StringCase& c : kStringCases) {
    const std::string path = Prepare(c.file);
    char buffer[300];
    // The filler exposes a missing terminator: strnlen would run on into the '#' bytes and the
    // text would no longer match. Stopping at c.size keeps the check within the part of the buffer
    // the call was given.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const uint32_t count =
        platform_.ReadProfileString(c.section, c.key, c.defaultValue, buffer, c.size, path);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(std::string_view(buffer, strnlen(buffer, c.size)), c.buffer) << c.what;
    // A read leaves the file's presence as it was: a missing file is not created by asking for a
    // value in it.
    EXPECT_EQ(TestFolder::Read(path).has_value(), c.file.has_value()) << c.what;
  }
}

TEST_F(ProfileTest, ReadOfSizeZeroTouchesNothing) {
  const std::string path = Prepare("[S]\r\nK=1\r\n");
  char buffer[2] = {'#', '#'};
  // With size 0 there is no room even for the terminator, so the first byte must keep its filler.
  // Size 1, in the table above, does store an empty text.
  EXPECT_EQ(platform_.ReadProfileString("S", "K", "d", buffer, 0, path), 0u);
  EXPECT_EQ(buffer[0], '#');
}

struct IntCase {
  std::optional<std::string_view> value;  // none: no key line at all
  int32_t expected;
};

// The number is an optional sign, an optional 0x, 0b or 0o in small letters, then digits up to the
// first character that does not fit: 12abc gives 12 and 0X1F gives 0. A leading zero alone does
// not mean octal, so 017 is 17. Text without a usable number gives 0, while an empty value or a
// missing key gives the default.
TEST_F(ProfileTest, ReadsIntegersAsWindowsDoes) {
  // Large values wrap modulo 2^32 and are then taken as signed: 4294967297 leaves 1 and 2147483648
  // becomes INT32_MIN. The row of nines is read as 10^29 - 1. Since 10^29 is 2^29 * 5^29, it
  // leaves 5 * 2^29 = 2684354560; one less is 2684354559, which is -1610612737 as a signed number.
  // In the row of zeros the digits 123 stand past the limit and are not seen.
  const IntCase cases[] = {{"12", 12},
                           {"-5", -5},
                           {"+7", 7},
                           {" 42 ", 42},
                           {"\t9", 9},
                           {"12abc", 12},
                           {"1 2", 1},
                           {"1e3", 1},
                           {"abc", 0},
                           {"- 5", 0},
                           {"--5", 0},
                           {"+-5", 0},
                           {"\"12\"", 12},
                           {"0x1F", 31},
                           {"0x1f", 31},
                           {"-0x10", -16},
                           {"0X1F", 0},
                           {"0x", 0},
                           {"0xG", 0},
                           {"0x-10", 0},
                           {"0b101", 5},
                           {"0o17", 15},
                           {"017", 17},
                           {"4294967297", 1},
                           {"2147483648", INT32_MIN},
                           {"-2147483649", INT32_MAX},
                           {"4294967295", -1},
                           // Only the first 29 characters are read.
                           {"99999999999999999999999999999999999999", -1610612737},
                           {"000000000000000000000000000000123", 0},
                           {"", 77},
                           {"   ", 77},
                           {"\"\"", 77},
                           {kNoFile, 77}};
  for (const IntCase& c : cases) {
    // A row without a value gets a file that has the section but another key, so the default is
    // due to the key alone.
    const std::string file =
        c.value ? "[S]\r\nK=" + std::string(*c.value) + "\r\n" : std::string("[S]\r\nJ=1\r\n");
    const std::string path = Prepare(file);
    EXPECT_EQ(platform_.ReadProfileInt("S", "K", 77, path), c.expected)
        << (c.value ? *c.value : "(missing)");
  }
  // A key without an equals sign counts as missing for integers too, and a negative default comes
  // back unchanged.
  EXPECT_EQ(platform_.ReadProfileInt("S", "K", -3, Prepare("[S]\r\nK\r\n")), -3);
  EXPECT_EQ(platform_.ReadProfileInt("s", "k", -3, Prepare("[S]\r\nK=8\r\n")), 8);
}

TEST_F(ProfileTest, IntegerReadOfMissingFileCreatesNothing) {
  const std::string path = Prepare(kNoFile);
  EXPECT_EQ(platform_.ReadProfileInt("MARK", "NUM", 5, path), 5);
  EXPECT_FALSE(TestFolder::Read(path));
}

struct WriteCase {
  const char* what;
  std::optional<std::string_view> file;
  const char* section;
  const char* key;
  const char* value;
  // The whole file after the write and not just the changed line, so that damage to the lines
  // around it shows as well.
  std::string_view expected;
  // Wine writes the same bytes (it rewrites the whole file, dropping blank lines and blanks
  // around names, so only files without them compare).
  bool wineLayout;
  // What a read of the same names returns afterwards. It can differ from the value written: "
  // spaced " is stored with its blanks, but the read trims them.
  std::string_view readBack;
};

// A replaced line is built anew from the file's own spelling of the key, an equals sign, the value
// and CR LF: "  X = 1 " written with key x and value 9 becomes X=9. It ends in CR LF even in a
// file of LF lines. A new key goes after the last line of its section that is not blank, so the
// empty line before [B] stays in front of [B]. A last line without a break is ended before
// anything is added after it.
const WriteCase kWriteCases[] = {
    {"creates the file", kNoFile, "SYS", "LANG", "EN", "[SYS]\r\nLANG=EN\r\n", true, "EN"},
    {"fills an empty file", "", "SYS", "LANG", "EN", "[SYS]\r\nLANG=EN\r\n", true, "EN"},
    {"keeps the file's spelling of names", "[sys]\r\nlang=CH\r\n", "SYS", "LANG", "EN",
     "[sys]\r\nlang=EN\r\n", true, "EN"},
    {"replaces only its own line", "[A]\r\nw=0\r\n  X = 1 \r\nw=2\r\n", "A", "x", "9",
     "[A]\r\nw=0\r\nX=9\r\nw=2\r\n", false, "9"},
    {"gives a key without equals sign its value", "[S]\r\nK\r\n", "S", "K", "v", "[S]\r\nK=v\r\n",
     true, "v"},
    {"adds a key after the last line of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z",
     "3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n", false, "3"},
    {"adds a key to a section with no line break at the end", "[A]\r\nx=1", "A", "y", "2",
     "[A]\r\nx=1\r\ny=2\r\n", true, "2"},
    {"adds a key under a bare section header", "[A]", "A", "k", "1", "[A]\r\nk=1\r\n", true, "1"},
    {"appends a new section at the end", "[A]\r\nx=1\r\n", "B", "z", "3",
     "[A]\r\nx=1\r\n[B]\r\nz=3\r\n", true, "3"},
    {"ends the last line before a new section", "[A]\r\nx=1", "B", "z", "3",
     "[A]\r\nx=1\r\n[B]\r\nz=3\r\n", true, "3"},
    {"leaves other lines byte for byte", "; top\n[A]\nx=1\n; note\n\n[B]\n  y = 2 \n\n", "B", "Y",
     "5", "; top\n[A]\nx=1\n; note\n\n[B]\ny=5\r\n\n", false, "5"},
    {"writes into the first section of a name", "[S]\r\nK=1\r\n[S]\r\nK=2\r\n", "S", "K", "7",
     "[S]\r\nK=7\r\n[S]\r\nK=2\r\n", false, "7"},
    {"writes an empty value", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n", true, ""},
    {"writes the value's bytes as given", "[A]\r\nx=1\r\n", "A", "x", " spaced ",
     "[A]\r\nx= spaced \r\n", false, "spaced"},
    {"trims the names it is given", "[A]\r\nx=1\r\n", "  A ", "  z  ", "3", "[A]\r\nx=1\r\nz=3\r\n",
     false, "3"},
    {"keeps bytes above 127", "[A]\r\n", "A", "x", "\xc4\xe3", "[A]\r\nx=\xc4\xe3\r\n", true,
     "\xc4\xe3"},
    {"keeps a byte-order mark", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2",
     "\xEF\xBB\xBF[A]\r\nx=2\r\n", true, "2"},
    {"byte-order mark alone is an empty file", "\xEF\xBB\xBF", "A", "x", "2",
     "\xEF\xBB\xBF[A]\r\nx=2\r\n", false, "2"},
};

TEST_F(ProfileTest, WritesValues) {
  for (const WriteCase& c : kWriteCases) {
    const std::string path = Prepare(c.file);
    EXPECT_TRUE(platform_.WriteProfileValue(c.section, c.key, c.value, path)) << c.what;
    char buffer[144];
    // No row expects "-", so a key that was not stored cannot pass for one stored with an empty
    // value.
    const uint32_t count = platform_.ReadProfileString(c.section, c.key, "-", buffer, 144, path);
    // The value must read back on both platforms whatever the layout of the file, so this check
    // stands before the one Windows may skip.
    EXPECT_EQ(std::string_view(buffer, count), c.readBack) << c.what;
#ifdef _WIN32
    if (!c.wineLayout) continue;
#endif
    // A missing file turns into the text (none), which no row expects, and so fails as an ordinary
    // mismatch.
    EXPECT_EQ(TestFolder::Read(path).value_or("(none)"), c.expected) << c.what;
  }
}

TEST_F(ProfileTest, WriteIntoMissingFolderFails) {
  // The folder in this path is never created, so the write has nowhere to put the file. It must
  // report that by returning false, and nothing may appear at the path.
  const std::string path = JoinPath(folder_.File("missing"), "Config.ini");
  EXPECT_FALSE(platform_.WriteProfileValue("SYS", "LANG", "EN", path));
  EXPECT_FALSE(TestFolder::Read(path));
}

#ifndef _WIN32
// A disk that fills up mid-write, or a link planted in the file's place, never costs the
// settings a byte: the new text replaces the file whole or not at all.
TEST_F(ProfileTest, FailedWriteLeavesTheFileAsItWas) {
  std::string settings = "[ADVANCE]\r\nLENGTH=1\r\n";
  // Each section adds at least 15 bytes, so the file grows past 3000 bytes and its rewritten text
  // cannot fit into the 1024 bytes allowed below.
  for (int i = 0; i < 200; ++i) settings += "[S" + std::to_string(i) + "]\r\nK=value\r\n";
  const std::string path = Prepare(settings);
  {
    // The inner block ends the life of this object right after the one write, before the checks
    // that follow.
    const FileSizeLimit fullDisk(1024);
    EXPECT_FALSE(platform_.WriteProfileValue("ADVANCE", "LENGTH", "2", path));
  }
  EXPECT_EQ(TestFolder::Read(path), settings);
  // Config.ini must be the single entry in the folder: a failed write may not leave a partly
  // written second file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);
}

TEST_F(ProfileTest, LinkInTheFilesPlaceIsReplacedNotFollowed) {
  const std::string victim = folder_.File("victim.ini");
  TestFolder::Write(victim, "[A]\r\nx=1\r\n");
  const std::string path = folder_.File("Config.ini");
  std::filesystem::create_symlink(victim, path);
  // Opening the path for writing would go through the link and change victim.ini. The link itself
  // has to give way to a plain file, while the file it pointed to keeps its bytes.
  EXPECT_TRUE(platform_.WriteProfileValue("A", "x", "2", path));
  EXPECT_EQ(TestFolder::Read(victim), "[A]\r\nx=1\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(TestFolder::Read(path), "[A]\r\nx=2\r\n");
}

// A settings file that is there but cannot be read is not replaced by the one new key, and the
// command line hears why.
TEST_F(ProfileTest, FileThatCannotBeReadIsLeftAndTheFailureHeard) {
  // Keeps the failures it is told of, because WriteProfileValue itself returns only false and
  // gives no reason.
  struct Heard final : WriteFailureListener {
    void WriteFailed(const RunTimeError& failure) override { failures.push_back(failure); }
    std::vector<RunTimeError> failures;
  };
  const std::string path = Prepare(std::nullopt);
  // A folder under the file's name exists but cannot be read as a file. Unlike a file with its
  // permissions taken away, this also holds when the test runs as root.
  std::filesystem::create_directory(path);
  Heard folder;
  {
    // The listener is declared outside this block and so outlives the object that is given its
    // address.
    ListenForWriteFailures listening(&folder);
    EXPECT_FALSE(platform_.WriteProfileValue("SYS", "LANG", "EN", path));
  }
  // ASSERT rather than EXPECT, since the next lines take element 0 and must not run on an empty
  // vector.
  ASSERT_EQ(folder.failures.size(), 1u);
  // The description names the call that failed and the path: the failure shows when reading, not
  // when opening.
  EXPECT_EQ(folder.failures[0].Description(), "Path/File access error: fread " + path);
  EXPECT_EQ(folder.failures[0].Cause(), std::errc::is_a_directory);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);
}

// Wine drops the closing quote one byte early when the quoted text exactly fills the buffer
// ("ab" here); we strip the pair first and then cut, as the call's documentation reads.
TEST_F(ProfileTest, QuotedValueThatFillsTheBuffer) {
  // The quoted text has five bytes, and the buffer takes three and a terminator. Stripping the
  // pair first leaves abc, which fits exactly; cutting first would keep the opening quote and lose
  // the c.
  const std::string path = Prepare("[S]\r\nK=\"abc\"\r\n");
  char buffer[4];
  EXPECT_EQ(posix::GetPrivateProfileString("S", "K", "d", buffer, 4, path), 3u);
  EXPECT_STREQ(buffer, "abc");
}
#endif

}  // namespace
}  // namespace kerfline
