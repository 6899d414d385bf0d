// Glossa.dll loaded as the sender loads it: nothing shown, resources found by number and language, strings, dialogs, the port list's init record.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/glossa/ExpectedResources.h"
#include "tests/glossa/ResourceChecks.h"
#include "tests/glossa/ResourceFile.h"

namespace kerfline {
namespace {

using expected::kChinese;

// Loads Glossa.dll from the folder of the running test program and checks it through the Windows
// functions for resources, strings, versions and dialogs. LibraryPath swaps the program's file
// name for the library's, so the current directory plays no part. GlossaLoaded loads the module
// before each of its tests and frees it afterwards; the spans from ResourceBytes point into that
// module and end with it. Counts of the process's top-level windows around loading and unloading
// show that no window appears or is left over.
std::wstring LibraryPath() {
  wchar_t program[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring path(program, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"Glossa.dll";
}

// Returning TRUE keeps the enumeration going. The counter may be a local of the caller, because
// EnumWindows returns only after the last callback.
BOOL CALLBACK CountWindowOfThisProcess(HWND window, LPARAM counter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// Hidden windows count too, so a dialog made by CreateHiddenDialog and not destroyed is noticed.
int CountTopLevelWindowsOfThisProcess() {
  int count = 0;
  EnumWindows(CountWindowOfThisProcess, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Gives an empty span when the resource is not found. Otherwise the bytes lie in the mapped
// module: they need no release, must not be written to, and are gone after FreeLibrary.
std::span<const uint8_t> ResourceBytes(HMODULE module, uint16_t type, uint16_t number,
                                       uint16_t language) {
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(number), language);
  if (found == nullptr) return {};
  auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  return {data, SizeofResource(module, found)};
}

// Stands outside the fixture because it has to count windows before the library is loaded.
TEST(GlossaLibrary, LoadsAndUnloadsWithoutAnyWindowAndExportsNothing) {
  ASSERT_EQ(CountTopLevelWindowsOfThisProcess(), 0);
  HMODULE module = LoadLibraryW(LibraryPath().c_str());
  ASSERT_NE(module, nullptr) << "LoadLibrary failed with " << GetLastError();
  EXPECT_EQ(CountTopLevelWindowsOfThisProcess(), 0);

  // A module handle is the address at which the image is mapped, so the headers can be read from
  // there, and virtual addresses in the directory are offsets from it.
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& exports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A size of 0 means there is no export directory at all. One that is present but empty passes as
  // well.
  if (exports.Size != 0) {
    auto* directory =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exports.VirtualAddress);
    // Functions exported by ordinal alone appear in this count but not among the names, so both
    // are checked.
    EXPECT_EQ(directory->NumberOfFunctions, 0u);
    EXPECT_EQ(directory->NumberOfNames, 0u);
  }

  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(CountTopLevelWindowsOfThisProcess(), 0);
}

class GlossaLoaded : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(LibraryPath().c_str());
    ASSERT_NE(module_, nullptr) << "LoadLibrary failed with " << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, and then there is no module to free.
    if (module_ != nullptr) FreeLibrary(module_);
    EXPECT_EQ(CountTopLevelWindowsOfThisProcess(), 0);
  }

  // FALSE for each message leaves the handling to the dialog manager's defaults.
  static INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

  // The dialog made from its template, hidden even where the template says visible.
  HWND CreateHiddenDialog(uint16_t number) {
    auto bytes = ResourceBytes(module_, expected::kDialogType, number, kChinese);
    if (bytes.empty()) return nullptr;
    // The resource is mapped read-only, so the style is changed in a copy.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    // An extended template begins with a version word and then 0xFFFF. A classic one has the upper
    // half of its style in those two bytes, 0x80C8 for kDialogFrame.
    bool extended = copy[2] == 0xFF && copy[3] == 0xFF;
    DWORD style = 0;
    // In an extended template the style follows version (2 bytes), signature (2), help id (4) and
    // extended style (4), which makes 12. A classic template starts with it.
    size_t at = extended ? 12 : 0;
    memcpy(&style, &copy[at], sizeof style);
    style &= ~WS_VISIBLE;
    memcpy(&copy[at], &style, sizeof style);
    auto* dialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(copy.data());
    // Modeless, so the call returns without a message loop, and the caller has to destroy the
    // window. The template is read during the call; the copy may go when the method returns.
    return CreateDialogIndirectParamW(module_, dialogTemplate, nullptr, QuietDialog, 0);
  }

  HMODULE module_ = nullptr;
};

TEST_F(GlossaLoaded, FindsEveryResourceByNumberAndLanguage) {
  struct Lookup {
    uint16_t type, number, language;
  };
  // Strings are looked up by block, hence 7 rather than a string's number. The manifest alone is
  // stored as English.
  const Lookup lookups[] = {
      {expected::kDialogType, 100, kChinese},
      {expected::kDialogType, 102, kChinese},
      {expected::kDialogType, 132, kChinese},
      {expected::kDialogInitType, expected::kDialogInitNumber, kChinese},
      {expected::kStringType, 7, kChinese},
      {expected::kIconGroupType, expected::kIconGroupNumber, kChinese},
      {expected::kVersionType, expected::kVersionNumber, kChinese},
      {expected::kManifestType, expected::kManifestNumber, expected::kEnglish},
  };
  for (const auto& lookup : lookups) {
    EXPECT_FALSE(ResourceBytes(module_, lookup.type, lookup.number, lookup.language).empty())
        << "type " << lookup.type << ", number " << lookup.number;
  }
  for (const auto& dialog : expected::kDialogs) {
    test::ExpectDialog(
        res::ReadDialog(ResourceBytes(module_, expected::kDialogType, dialog.number, kChinese)),
        dialog);
  }
  auto init =
      ResourceBytes(module_, expected::kDialogInitType, expected::kDialogInitNumber, kChinese);
  // Also fails when the lengths differ, so an added byte is noticed.
  EXPECT_TRUE(std::ranges::equal(init, expected::kDialogInit));
}

TEST_F(GlossaLoaded, LoadStringReadsTheSevenMessages) {
  for (const auto& string : expected::kStrings) {
    wchar_t buffer[256] = {};
    int length = LoadStringW(module_, string.number, buffer, 256);
    // wchar_t has 16 bits on Windows, so the buffer can be read as char16_t. The returned length
    // leaves out the terminator, and is 0 for a missing string.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer), length), string.text)
        << "string " << string.number;
  }
  wchar_t buffer[8] = {};
  // 100 and 108 border on the used numbers and fall into the same block, where their slots are
  // empty; LoadStringW reports that as 0.
  EXPECT_EQ(LoadStringW(module_, 100, buffer, 8), 0);
  EXPECT_EQ(LoadStringW(module_, 108, buffer, 8), 0);
}

// These functions read the file by its path, not through module_. The pointers VerQueryValueW
// hands out point into info, so info has to outlive them.
TEST_F(GlossaLoaded, VersionRecordReadsBackThroughTheVersionFunctions) {
  std::wstring path = LibraryPath();
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_NE(size, 0u);
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwFileVersionMS, expected::kVersionMs);
  EXPECT_EQ(fixed->dwFileVersionLS, expected::kVersionLs);
  for (const auto& string : expected::kVersionStrings) {
    std::wstring query = L"\\StringFileInfo\\080404b0\\";
    query.append(string.key.begin(), string.key.end());
    wchar_t* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value)), string.value);
  }
  WORD* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Four bytes are two words, so there is exactly one language and code page pair.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], expected::kTranslationLanguage);
  EXPECT_EQ(translation[1], expected::kTranslationCodePage);
}

// Window class names ignore case, so this side and the one from ClassName are both lowered before
// they are compared.
std::u16string ClassOf(HWND window) {
  wchar_t name[64] = {};
  int length = GetClassNameW(window, name, 64);
  std::u16string text(reinterpret_cast<const char16_t*>(name), length);
  for (auto& c : text) c = static_cast<char16_t>(towlower(c));
  return text;
}

std::u16string Lower(std::u16string_view text) {
  std::u16string lower(text);
  for (auto& c : lower) c = static_cast<char16_t>(towlower(c));
  return lower;
}

// The class a control of this kind gets: the standard classes by name, others as registered.
std::u16string ClassName(expected::Kind kind) {
  auto stored = expected::KindClass(kind);
  if (const auto* name = std::get_if<std::u16string_view>(&stored)) return Lower(*name);
  switch (std::get<uint16_t>(stored)) {
    case 0x80: return u"button";
    case 0x81: return u"edit";
    case 0x82: return u"static";
    // Of the ordinals KindClass gives for the listed kinds, just 0x85 is left here.
    default: return u"combobox";
  }
}

TEST_F(GlossaLoaded, EveryDialogIsCreatedFromItsTemplateWithItsControlsInTabOrder) {
  // The classes have to be registered first: creating a dialog fails when its template names an
  // unknown class. ICC_INTERNET_CLASSES brings the IP address control.
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_INTERNET_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  for (const auto& dialog : expected::kDialogs) {
    SCOPED_TRACE("dialog " + std::to_string(dialog.number));
    HWND window = CreateHiddenDialog(dialog.number);
    ASSERT_NE(window, nullptr) << "CreateDialogIndirectParam failed with " << GetLastError();
    EXPECT_FALSE(IsWindowVisible(window));
    // Only this bit is compared, because Windows sets extended style bits of its own on a dialog.
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW,
              dialog.exStyle & WS_EX_APPWINDOW);

    // Controls are created in template order, each below the one before, so going from the topmost
    // child to the next follows the table. The edit fields inside an IP address control are its
    // own children and do not turn up here.
    HWND child = GetWindow(window, GW_CHILD);
    for (const auto& row : dialog.controls) {
      SCOPED_TRACE("control " + std::to_string(row.id));
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(static_cast<uint32_t>(GetWindowLongPtrW(child, GWLP_ID)),
                expected::StoredId(dialog, row));
      EXPECT_EQ(ClassOf(child), ClassName(row.kind));
      // Reads the style bit, since IsWindowVisible is false for any child of a hidden dialog.
      EXPECT_EQ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0, row.shown);
      child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more controls than the table has";
    DestroyWindow(window);
  }
}

// What the class library does with a dialog-initialisation record when it creates the dialog:
// each record sends its data to its control, the 16-bit-era list messages translated.
void ApplyDialogInit(HWND dialog, std::span<const uint8_t> record) {
  // A record is a control id, a message, a 32-bit length and that many bytes of data; a control id
  // of 0 ends the list. at is the position of the next unread byte.
  size_t at = 0;
  auto word = [&]() -> uint16_t {
    if (at + 2 > record.size()) {  // a record cut short: stop, and fail the check below
      at = record.size() + 1;
      return 0;
    }
    uint16_t value = static_cast<uint16_t>(record[at] | record[at + 1] << 8);
    at += 2;
    return value;
  };
  for (uint16_t control = word(); control != 0; control = word()) {
    uint16_t message = word();
    uint32_t length = word();
    // The length comes low word first: words 5 and 1 would give 0x00010005.
    length |= static_cast<uint32_t>(word()) << 16;
    // The first comparison has to come first: with at beyond the end, the unsigned subtraction
    // would wrap to a huge number.
    if (at > record.size() || length > record.size() - at) break;
    const char* data = reinterpret_cast<const char*>(&record[at]);
    at += length;
    // In Win32, numbers from 0x0400 up are private to each window class, so the old values would
    // not add an item. Other messages pass unchanged.
    UINT translated = message == 0x0401 ? LB_ADDSTRING : message == 0x0403 ? CB_ADDSTRING : message;
    // The ANSI form, because the record holds its text as bytes.
    SendDlgItemMessageA(dialog, control, translated, 0, reinterpret_cast<LPARAM>(data));
  }
  EXPECT_EQ(at, record.size()) << "bytes after the end mark";
}

TEST_F(GlossaLoaded, PortListOfTheTcpIpDialogGetsOneEmptyItem) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_INTERNET_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&controls));
  HWND dialog = CreateHiddenDialog(132);
  ASSERT_NE(dialog, nullptr);
  // The list is still empty after creation: CreateDialogIndirectParamW does not apply the record
  // itself.
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1021, CB_GETCOUNT, 0, 0), 0);

  ApplyDialogInit(dialog, ResourceBytes(module_, expected::kDialogInitType,
                                        expected::kDialogInitNumber, kChinese));
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1021, CB_GETCOUNT, 0, 0), 1);
  // A missing item would give CB_ERR, which is -1, so 0 means that the item is there and empty.
  EXPECT_EQ(SendDlgItemMessageW(dialog, 1021, CB_GETLBTEXTLEN, 0, 0), 0);
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace kerfline
