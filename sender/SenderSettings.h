// The sender's own section of Config.ini: port, line and transforms, read as defaults and saved on request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "sender/SendPlan.h"
#include "sender/Transport.h"

namespace kerfline::sender {

inline constexpr const char* kSettingsSection = "SENDER";

// Its keys: the command line's options and the Windows senders' controls take the same values.
namespace keys {
inline constexpr const char* kPort = "PORT";
inline constexpr const char* kBaud = "BAUD";
inline constexpr const char* kFlow = "FLOW";
inline constexpr const char* kTcpAcknowledge = "TCPACK";
inline constexpr const char* kKnifeOffset = "KNIFEOFFSET";
inline constexpr const char* kOvercut = "OVERCUT";
inline constexpr const char* kTurnKnife = "TURNKNIFE";  // empty or missing: on with an offset
inline constexpr const char* kAlignCut = "ALIGNCUT";
inline constexpr const char* kAlignCutLength = "ALIGNCUTLENGTH";  // mm; 0: ten knife offsets
inline constexpr const char* kAlignCutGap = "ALIGNCUTGAP";        // mm
inline constexpr const char* kRotate = "ROTATE";
inline constexpr const char* kAdvance = "ADVANCE";
inline constexpr const char* kXUnits = "XUNITS";
inline constexpr const char* kYUnits = "YUNITS";
// The cutter's own commands at each part's start.
inline constexpr const char* kSpeed = "SPEED";  // cm/s; 0: not sent
inline constexpr const char* kForce = "FORCE";  // grams; 0: not sent
// What is cut, and how often.
inline constexpr const char* kCutOrder = "CUTORDER";
inline constexpr const char* kPasses = "PASSES";
inline constexpr const char* kCopies = "COPIES";
inline constexpr const char* kCopyAxis = "COPYAXIS";        // x (across) or y (along)
inline constexpr const char* kCopySpacing = "COPYSPACING";  // mm
inline constexpr const char* kWeedBox = "WEEDBOX";
inline constexpr const char* kWeedMargin = "WEEDMARGIN";  // mm
inline constexpr const char* kWeedLines = "WEEDLINES";
inline constexpr const char* kWeedSpacing = "WEEDSPACING";  // mm
}  // namespace keys

// The values each setting takes, wherever it is set: Config.ini, the command line, the window.
struct ValueRange {
  double least, most;
  bool Holds(double value) const { return value >= least && value <= most; }
};
inline constexpr ValueRange kBaudRange{50, 4000000};
inline constexpr ValueRange kKnifeOffsetRangeMm{0, 10};
inline constexpr ValueRange kLengthRangeMm{0, 100};  // overcut, the alignment cut and its gap
inline constexpr ValueRange kUnitsPerInchRange{1, 100000};
// Whole numbers, 0 for none. The usual HPGL cutters' top speeds lie between 38 cm/s (HP's own
// VS) and about 80 (Graphtec, the fast Chinese machines), their forces below 600 g; each cutter
// holds a value beyond its own reach at its own limit. A value outside is a slip (mm/s for cm/s,
// a force in another unit), refused before it reaches the knife.
inline constexpr ValueRange kSpeedRangeCmPerS{0, 80};
inline constexpr ValueRange kForceRangeGrams{0, 600};
inline constexpr ValueRange kPassesRange{1, 10};           // whole
inline constexpr ValueRange kCopiesRange{1, 100};          // whole
inline constexpr ValueRange kSpacingRangeMm{0, 1000};      // between copies
inline constexpr ValueRange kWeedSpacingRangeMm{1, 1000};  // the weed margin: kLengthRangeMm

// COPYAXIS as written: x across the material, y along it.
std::optional<CopyAxis> ParseCopyAxis(std::string_view text);
std::string_view CopyAxisText(CopyAxis axis);

// The longest value a key may hold; a longer one is refused, never cut and used.
inline constexpr size_t kMostSettingChars = 511;

struct SenderSettings {
  std::string port;  // as ParsePort reads it; empty: none chosen yet
  PortOptions line;
  SendOptions send;
};

// A saved value that cannot be used: where it stands, the key, the value as it stands, and why.
struct SettingProblem {
  std::string section;
  std::string key;
  std::string value;
  std::string reason;
  // "PATH [SECTION] KEY=VALUE: REASON", as every sender says it.
  std::string Text(const std::string& path) const;
};

struct SavedSettings {
  SenderSettings settings;               // the section's values over the defaults
  std::vector<SettingProblem> problems;  // values that could not be read keep their default
};

// [SENDER]'s values over the defaults; with a profile (SenderProfiles.h), the values its own
// section holds over those, each replacing the problem [SENDER]'s value of that key had.
SavedSettings ReadSenderSettings(Platform& platform, const std::string& settingsPath,
                                 const std::string& profile = {});
// Every key and its value as saved, in the order written.
std::vector<std::pair<const char*, std::string>> SettingValues(const SenderSettings& settings);
// Writes every key of the section ([SENDER], or a profile's) through the profile functions;
// other sections stay as they are. False when a write failed.
bool SaveSenderSettings(Platform& platform, const std::string& settingsPath,
                        const SenderSettings& settings, const std::string& profile = {});

// A profile's section: [SENDER.NAME].
std::string ProfileSection(const std::string& profile);

}  // namespace kerfline::sender
