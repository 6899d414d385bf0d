// What the sender expects of Glossa's resources, as tables: dialogs and their controls, strings, icon, manifest, version record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace kerfline::expected {

// Spells out, as compile-time constants, the values that the resource tests compare with a
// compiled resource file and with the loaded library. A Dialog row leads to its Control rows
// through a span, and KindClass, KindStyle, FullStyle and StoredId turn a row into the numbers or
// names a dialog template stores. Nothing here holds state, so no order of calls matters, but the
// order of rows does: child windows are walked in table order, and version strings are compared by
// index.
inline constexpr uint16_t kChinese = 2052;  // LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED
// A language id keeps the primary language in its low ten bits and the sublanguage above them:
// 1033 is 1 << 10 | 9, and 2052 is 2 << 10 | 4.
inline constexpr uint16_t kEnglish = 1033;  // LANG_ENGLISH, SUBLANG_ENGLISH_US

// Resource types.
inline constexpr uint16_t kIconType = 3;
inline constexpr uint16_t kDialogType = 5;
// Strings are stored in blocks of sixteen, so a lookup by this type takes the block's number, not
// a string's: string 101 is in block 101 / 16 + 1 = 7.
inline constexpr uint16_t kStringType = 6;
// A group is a directory that names its kIconType images by number, so the image is reached
// through the group.
inline constexpr uint16_t kIconGroupType = 14;
inline constexpr uint16_t kVersionType = 16;
inline constexpr uint16_t kManifestType = 24;
inline constexpr uint16_t kDialogInitType = 240;

// Window and control styles, spelled out so that the tables need no Windows header.
inline constexpr uint32_t kPopup = 0x80000000, kChild = 0x40000000, kVisible = 0x10000000;
// kCaption already contains the kBorder bit, so a test for a caption has to compare the whole
// mask.
inline constexpr uint32_t kCaption = 0x00C00000, kBorder = 0x00800000, kSysMenu = 0x00080000;
inline constexpr uint32_t kVScroll = 0x00200000, kGroup = 0x00020000, kTabStop = 0x00010000;
// The low 16 bits of a style belong to the window's class, so equal values differ in meaning: 0x80
// is kModalFrame on a dialog, kNoPrefix on a static and kEditAutoHScroll on an edit. Combine them
// only with the class they are listed for.
inline constexpr uint32_t kModalFrame = 0x80, kSetFont = 0x40;
// Goes into Dialog::exStyle; in the ordinary style word the same bit means something else.
inline constexpr uint32_t kAppWindow = 0x00040000;                    // extended style
inline constexpr uint32_t kNoPrefix = 0x80;                           // static
inline constexpr uint32_t kSort = 0x100, kComboAutoHScroll = 0x40;    // combo box
inline constexpr uint32_t kEditAutoHScroll = 0x80, kNumber = 0x2000;  // edit
inline constexpr uint32_t kAlignRight = 0x04, kArrowKeys = 0x20;      // up-down
inline constexpr uint32_t kSmooth = 0x01;                             // progress bar

// Finer than a window class: several kinds share one class and differ in the style KindStyle adds.
// A new kind needs a case in KindClass, and one in KindStyle unless its style is 0.
enum class Kind {
  kIcon,
  kLeftText,
  kBlackFrame,  // class Static
  kPushButton,
  kDefPushButton,
  kAutoCheckBox,
  kGroupBox,  // class Button
  kEditBox,
  kDropDownList,  // classes Edit, ComboBox
  kUpDown,
  kProgressBar,
  kIpAddress,  // common controls
};

// The style each kind brings with it (SS_ICON, BS_DEFPUSHBUTTON, CBS_DROPDOWNLIST ...).
constexpr uint32_t KindStyle(Kind kind) {
  // Button, static and combo box types are numbers in the low bits, not flags. Joining two gives a
  // third meaning or hides one: 0x01 | 0x03 is 0x03, which turns a default button into a check
  // box. So no type value belongs in Control::styles.
  switch (kind) {
    case Kind::kIcon: return 0x03;
    case Kind::kBlackFrame: return 0x07;
    case Kind::kDefPushButton: return 0x01;
    case Kind::kAutoCheckBox: return 0x03;
    case Kind::kGroupBox: return 0x07;
    case Kind::kDropDownList: return 0x03;
    default: return 0;  // SS_LEFT, BS_PUSHBUTTON, ES_LEFT, and none for common controls
  }
}

// The class as a template stores it: the ordinal of a standard class, or the name.
using ClassRef = std::variant<uint16_t, std::u16string_view>;
// The braces make each ordinal a uint16_t, because the variant does not accept a narrowing int.
// The names are views of string literals, so they stay valid after the return.
constexpr ClassRef KindClass(Kind kind) {
  switch (kind) {
    case Kind::kIcon:
    case Kind::kLeftText:
    case Kind::kBlackFrame: return uint16_t{0x82};
    case Kind::kPushButton:
    case Kind::kDefPushButton:
    case Kind::kAutoCheckBox:
    case Kind::kGroupBox: return uint16_t{0x80};
    case Kind::kEditBox: return uint16_t{0x81};
    case Kind::kDropDownList: return uint16_t{0x85};
    case Kind::kUpDown: return u"msctls_updown32";
    case Kind::kProgressBar: return u"msctls_progress32";
    case Kind::kIpAddress: return u"SysIPAddress32";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, which lets
  // a compiler warn about a kind without a case.
  return uint16_t{0};
}

// A control's text, or the number of the resource it shows.
using TextRef = std::variant<uint16_t, std::u16string_view>;

// Position and size are in dialog units, as in the template, not in pixels.
struct Control {
  int32_t id;  // -1: no id of its own
  Kind kind;
  TextRef text;
  int16_t x, y, cx, cy;
  bool shown;
  // Leave kVisible out of here: FullStyle only adds bits, so it would show a control marked
  // kHidden.
  uint32_t styles;  // the styles listed for the control, beyond its kind's
};

// Every control is a child; shown ones are visible.
constexpr uint32_t FullStyle(const Control& control) {
  // For the button with id 1 in kAboutControls: 0x40000000 | 0x10000000 | 0x01 | 0x00010000 |
  // 0x00020000 = 0x50030001.
  return kChild | (control.shown ? kVisible : 0) | KindStyle(control.kind) | control.styles;
}

inline constexpr bool kShown = true, kHidden = false;

// The icon row's text is a uint16_t, which picks the number side of TextRef: 128 is the icon
// group, and must stay equal to kIconGroupNumber.
inline constexpr Control kAboutControls[] = {
    {-1, Kind::kIcon, uint16_t{128}, 11, 17, 20, 20, kShown, 0},
    {-1, Kind::kLeftText, u"Bladesend 1.0 版", 40, 10, 119, 8, kShown, kNoPrefix | kGroup},
    {-1, Kind::kLeftText, u"Kerfline 切割作业发送程序", 40, 25, 119, 8, kShown, kGroup},
    {1, Kind::kDefPushButton, u"确定", 178, 7, 50, 14, kShown, kTabStop | kGroup},
};

// Rows that accept digits only add kNumber to this.
inline constexpr uint32_t kEditStyles = kEditAutoHScroll | kBorder | kTabStop;

// Hidden rows may share a place with shown ones: 1038 and 1046 lie over the list 1001. A drop-down
// list's height includes its opened list, hence values such as 91. Of the lists here, 1002 alone
// lacks kSort and keeps its items in the order they are added.
inline constexpr Control kSendControls[] = {
    {2, Kind::kPushButton, u"Cannel", 254, 265, 42, 16, kShown, kTabStop},
    {-1, Kind::kGroupBox, u"Port Setting", 7, 7, 139, 93, kShown, 0},
    {-1, Kind::kGroupBox, u"Offset Setting", 7, 108, 138, 106, kShown, 0},
    {-1, Kind::kGroupBox, u"Preview", 153, 7, 158, 206, kShown, 0},
    {1000, Kind::kBlackFrame, u"", 160, 17, 145, 189, kShown, 0},
    {1001, Kind::kDropDownList, u"", 76, 42, 68, 91, kShown, kSort | kVScroll | kTabStop},
    {1002, Kind::kDropDownList, u"", 76, 61, 68, 83, kShown, kVScroll | kTabStop},
    {1037, Kind::kLeftText, u"Port", 11, 45, 26, 12, kShown, kGroup},
    {1010, Kind::kLeftText, u"Baud Rate", 11, 63, 37, 8, kShown, kGroup},
    {1003, Kind::kAutoCheckBox, u"Knife Offset", 15, 117, 66, 16, kShown, kTabStop},
    {1004, Kind::kAutoCheckBox, u"Overcut", 13, 157, 64, 13, kShown, kTabStop},
    {1005, Kind::kEditBox, u"", 23, 136, 56, 16, kShown, kEditStyles},
    {-1, Kind::kLeftText, u"mm", 91, 142, 17, 14, kShown, kGroup},
    {1006, Kind::kEditBox, u"", 23, 174, 56, 16, kShown, kEditStyles},
    {-1, Kind::kLeftText, u"mm", 91, 180, 17, 15, kShown, kGroup},
    {1007, Kind::kUpDown, u"Spin1", 77, 136, 11, 17, kShown, kAlignRight | kArrowKeys},
    {1008, Kind::kUpDown, u"Spin2", 77, 174, 11, 17, kShown, kAlignRight | kArrowKeys},
    {1009, Kind::kPushButton, u"Refresh Port", 19, 265, 55, 16, kShown, kTabStop},
    {1011, Kind::kDefPushButton, u"Send", 143, 265, 42, 16, kShown, kTabStop},
    {1012, Kind::kPushButton, u"TCP", 128, 184, 6, 7, kHidden, kTabStop},
    {1013, Kind::kAutoCheckBox, u"否", 126, 182, 8, 13, kHidden, kTabStop},
    {1014, Kind::kAutoCheckBox, u"Advance", 13, 220, 40, 15, kShown, kTabStop},
    {1032, Kind::kLeftText, u"Sequent Control", 11, 81, 61, 10, kShown, kGroup},
    {1031, Kind::kDropDownList, u"", 76, 80, 68, 75, kShown, kSort | kVScroll | kTabStop},
    {1033, Kind::kLeftText, u"Send data progress", 7, 285, 199, 12, kShown, kGroup},
    {1034, Kind::kProgressBar, u"Progress1", 7, 299, 306, 14, kShown, kSmooth | kBorder},
    {1035, Kind::kAutoCheckBox, u"Turn Knife", 13, 196, 54, 12, kShown, kTabStop},
    {1036, Kind::kDropDownList, u"", 76, 23, 67, 112, kShown, kSort | kVScroll | kTabStop},
    {-1, Kind::kLeftText, u"Port Type", 11, 25, 41, 12, kShown, kGroup},
    {1038, Kind::kPushButton, u"TCP/IP Setting", 76, 43, 67, 16, kHidden, kTabStop},
    {1040, Kind::kAutoCheckBox, u"Continuous Work", 162, 81, 73, 15, kHidden, kTabStop},
    {1041, Kind::kAutoCheckBox, u"Contour Cutting Offset", 161, 112, 102, 14, kHidden, kTabStop},
    {1042, Kind::kEditBox, u"", 187, 133, 42, 16, kHidden, kEditStyles},
    {1043, Kind::kEditBox, u"", 187, 152, 42, 16, kHidden, kEditStyles},
    {1044, Kind::kPushButton, u"Help", 261, 144, 30, 15, kHidden, kTabStop},
    {1045, Kind::kLeftText, u"IPAddress", 11, 45, 40, 10, kHidden, kGroup},
    {1046, Kind::kIpAddress, u"", 76, 43, 68, 16, kHidden, kTabStop},
    {1047, Kind::kLeftText, u"Port", 11, 64, 37, 11, kHidden, kGroup},
    {1048, Kind::kEditBox, u"", 76, 64, 39, 14, kHidden, kEditStyles | kNumber},
    {1039, Kind::kEditBox, u"", 233, 81, 42, 15, kHidden, kEditStyles},
    {1049, Kind::kEditBox, u"", 237, 222, 39, 14, kShown, kEditStyles | kNumber},
    {1050, Kind::kEditBox, u"", 237, 240, 39, 13, kShown, kEditStyles},
    {-1, Kind::kLeftText, u"X Units per Inch", 162, 224, 67, 12, kShown, kGroup},
    {-1, Kind::kLeftText, u"Y Units per Inch", 162, 242, 67, 12, kShown, kGroup},
    {1051, Kind::kAutoCheckBox, u"Rotate", 13, 243, 44, 11, kShown, kTabStop},
};

// The buttons use 1022 and 1023 rather than IDOK and IDCANCEL, so Escape, which sends IDCANCEL,
// does not arrive as a click on 1023.
inline constexpr Control kTcpIpControls[] = {
    {1022, Kind::kDefPushButton, u"OK", 20, 90, 50, 14, kShown, kTabStop},
    {1023, Kind::kPushButton, u"Cancel", 114, 90, 50, 14, kShown, kTabStop},
    {-1, Kind::kGroupBox, u"", 15, 7, 152, 70, kShown, 0},
    {-1, Kind::kLeftText, u"IPADDRESS:", 18, 25, 46, 13, kShown, kGroup},
    {1019, Kind::kIpAddress, u"IPAddress1", 63, 24, 102, 15, kShown, kTabStop},
    {-1, Kind::kLeftText, u"Port:", 20, 50, 40, 13, kShown, kGroup},
    {1021, Kind::kDropDownList, u"", 64, 49, 62, 96, kShown,
     kComboAutoHScroll | kVScroll | kTabStop},
};

// The span does not own its rows; they are the static arrays above. Its size is the expected
// number of controls, so no separate count has to be kept in step.
struct Dialog {
  uint16_t number;
  bool extended;
  uint32_t style;
  uint32_t exStyle;
  std::u16string_view caption;
  uint16_t pointSize;
  std::u16string_view typeface;
  uint16_t weight;  // extended templates only, as are italic and charset
  uint8_t italic;
  uint8_t charset;
  int16_t cx, cy;
  std::span<const Control> controls;
};

// Comes to 0x80C800C0. kSetFont has to be in it, since a template carries point size and typeface
// only when that bit is set.
inline constexpr uint32_t kDialogFrame = kPopup | kCaption | kSysMenu | kModalFrame | kSetFont;

// Dialogs 102 and 132 are visible by their templates and 100 is not. The classic row, 100, leaves
// weight, italic and charset at 0 because its format has no room for them.
inline constexpr Dialog kDialogs[] = {
    {100, false, kDialogFrame, 0, u"关于 Bladesend", 9, u"宋体", 0, 0, 0, 235, 55, kAboutControls},
    {102, true, kDialogFrame | kVisible, kAppWindow, u"Kerfline-CUT", 9, u"宋体", 0, 0, 1, 320, 320,
     kSendControls},
    {132, true, kDialogFrame | kVisible, 0, u"TCP/IP Setting", 9, u"System", 0, 0, 0, 187, 120,
     kTcpIpControls},
};

// A control's id as the template stores it: 16 bits in a classic template, 32 in an extended one.
constexpr uint32_t StoredId(const Dialog& dialog, const Control& control) {
  // An id of -1 becomes 0xFFFFFFFF in an extended template and 0xFFFF in a classic one.
  return dialog.extended ? static_cast<uint32_t>(control.id) : static_cast<uint16_t>(control.id);
}

// The dialog-initialisation record of dialog 132: one empty item for the port list 1021.
inline constexpr uint16_t kDialogInitNumber = 132;
// Compared byte for byte including the length, so the trailing zeros count.
inline constexpr uint8_t kDialogInit[] = {0xFD, 0x03, 0x03, 0x04, 0x01, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00};

struct String {
  uint16_t number;
  std::u16string_view text;
};

// The numbers have to stay within 96 to 111, the range of block 7: the block test uses number - 96
// as an index into sixteen slots.
inline constexpr String kStrings[] = {
    {101, u"About Bladesend(&A)..."},
    {102, u"Mark detection finished ?"},
    {103, u"Unknown send Port ,Please Check Port settings!"},
    {104, u"Another \"Kerfline\" has been lunched,restart your send job after closing it !"},
    {105, u"Lack \"Kerfline\",you can solve this problem by restart it or reinstall it !"},
    {106, u"Lack PLT file to handle ,Please ensure Cut/Plot button has been clicked !"},
    {107, u"Save Successful !"},
};

inline constexpr uint16_t kIconGroupNumber = 128;
// The height is that of the visible picture. The image's own header gives twice as much, 256,
// because it counts the mask too.
inline constexpr int kIconWidth = 76, kIconHeight = 128, kIconBits = 32;

inline constexpr uint16_t kManifestNumber = 2;

inline constexpr uint16_t kVersionNumber = 1;
// Each word packs two 16-bit parts, the higher one first: 1.0 in the first word and 0.1 in the
// second.
inline constexpr uint32_t kVersionMs = 0x00010000, kVersionLs = 0x00000001;  // 1.0.0.1
inline constexpr uint32_t kFileTypeDll = 2;
// Language and code page as eight hex digits: 0804, then 04b0. It has to name the same pair as
// kTranslationLanguage and kTranslationCodePage.
inline constexpr std::u16string_view kVersionBlock = u"080404b0";

struct VersionString {
  std::u16string_view key;
  std::u16string_view value;
};

// The order counts for the resource file test, which compares by index; the library test looks
// each value up by its key.
inline constexpr VersionString kVersionStrings[] = {
    {u"FileDescription", u"Bladesend Microsoft 基础类应用程序"},
    {u"FileVersion", u"1, 0, 0, 1"},
    {u"InternalName", u"Bladesend"},
    {u"LegalCopyright", u"版权所有 (C) Kerfline 开发组。保留所有权利。"},
    {u"OriginalFilename", u"Bladesend.EXE"},
    {u"ProductName", u"Bladesend 应用程序"},
    {u"ProductVersion", u"1, 0, 0, 1"},
};

// The same language as kChinese, 2052, and code page 1200, which is UTF-16.
inline constexpr uint16_t kTranslationLanguage = 0x0804, kTranslationCodePage = 0x04b0;

}  // namespace kerfline::expected
