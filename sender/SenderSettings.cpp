// Reading and writing the SENDER section of Config.ini through the profile functions.
#include "sender/SenderSettings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/Numbers.h"

namespace kerfline::sender {

namespace {

// Carries the sender's settings between the settings file and SenderSettings, in both directions.
// On reading, ReadSection goes through the keys with a SectionReader, first for the main section
// and then, if a profile is named, for the profile's section into the same SavedSettings. A value
// that cannot be used leaves its setting as it stood and adds a SettingProblem; nothing is thrown
// for it here. The second pass thus lays the profile over the main section, key by key. On
// writing, SettingValues turns the settings into key and text pairs, which SaveSenderSettings
// writes one by one.
class SectionReader {
 public:
  SectionReader(Platform& platform, const std::string& path, std::string section,
                SavedSettings& into)
      : platform_(platform), path_(path), section_(std::move(section)), into_(into) {}

  // The value as it stands; nothing when the key is missing or empty.
  std::optional<std::string> Value(const char* key) {
    // One character more than the limit, plus the terminator: a value of exactly kMostSettingChars
    // is accepted, and a longer one is noticed rather than silently cut.
    char buffer[kMostSettingChars + 2];
    const uint32_t got =
        platform_.ReadProfileString(section_, key, "", buffer, sizeof buffer, path_);
    // Returns before the problems are touched, so a key absent from a profile keeps both the main
    // section's value and any problem found with it.
    if (got == 0) return std::nullopt;
    // A value here stands in for what a section read before held, problem and all.
    std::erase_if(into_.problems, [&](const SettingProblem& p) { return p.key == key; });
    if (got > kMostSettingChars) {
      // Built by appending: GCC 12 for i686 takes "text" + std::string for an overlapping copy.
      std::string shown(buffer, got);
      shown.append("...");
      std::string reason("longer than ");
      AppendDecimal(reason, static_cast<int64_t>(kMostSettingChars));
      reason.append(" characters");
      Problem(key, std::move(shown), std::move(reason));
      return std::nullopt;
    }
    return std::string(buffer, got);
  }

  void Number(const char* key, ValueRange range, double& into) {
    const auto text = Value(key);
    if (!text) return;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too:
    // "0.25mm" is refused, not read as 0.25. It also reads "inf" and "nan", hence the isfinite
    // test. The decimal sign is '.' in any locale.
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) ||
        !range.Holds(value)) {
      Problem(
          key, *text,
          "takes a number from " + FractionText(range.least) + " to " + FractionText(range.most));
      return;
    }
    into = value;
  }

  // A whole number in range; a fraction is named as it stands.
  template <class Whole>
  void WholeNumber(const char* key, ValueRange range, Whole& into) {
    // Starts from the current value, so when Number finds no key or refuses the text, value is
    // still whole, passes the test below and is stored back unchanged. A refused text is therefore
    // reported once, by Number. A double holds every 32-bit whole number exactly, so the round
    // trip loses nothing.
    double value = static_cast<double>(into);
    Number(key, range, value);
    // Number has already checked the range, so this catches fractions only: 2.5 has floor 2 and is
    // refused, not rounded, while "2.0" passes as 2.
    if (value != std::floor(value)) {
      Problem(key, FractionText(value), "takes a whole number");
      return;
    }
    into = static_cast<Whole>(value);
  }

  template <class Flag>  // bool, or std::optional<bool> for a switch that may stay unset
  void Switch(const char* key, Flag& into) {
    const auto text = Value(key);
    if (!text) return;
    // Only these two texts count; "true" or "01" is a problem. With an optional flag, either one
    // sets it, and a missing or empty key leaves it as it was.
    if (*text == "0" || *text == "1") {
      into = *text == "1";
      return;
    }
    Problem(key, *text, "takes 0 or 1");
  }

  void Problem(const char* key, std::string value, std::string reason) {
    into_.problems.push_back({section_, key, std::move(value), std::move(reason)});
  }

 private:
  Platform& platform_;
  // Held by reference, so the path must outlive the reader. The section name is a copy, because a
  // profile's name is built as a temporary.
  const std::string& path_;
  std::string section_;
  SavedSettings& into_;
};

// Each key is read on its own, so one bad value does not keep the rest from being read. A key
// added here needs its pair in SettingValues, or saving would drop it.
void ReadSection(SectionReader& read, SenderSettings& settings) {
  if (const auto port = read.Value(keys::kPort)) {
    // Parsed only to check the form; the setting keeps the text as written.
    if (ParsePort(*port)) {
      settings.port = *port;
    } else {
      read.Problem(keys::kPort, *port, "takes serial:DEVICE, tcp:HOST:PORT or file:PATH");
    }
  }
  read.WholeNumber(keys::kBaud, kBaudRange, settings.line.baud);
  if (const auto flow = read.Value(keys::kFlow)) {
    if (const auto parsed = ParseFlow(*flow)) {
      settings.line.flow = *parsed;
    } else {
      read.Problem(keys::kFlow, *flow, "takes none, xonxoff or rtscts");
    }
  }
  read.Switch(keys::kTcpAcknowledge, settings.line.tcpEndOnAcknowledge);
  SendOptions& send = settings.send;
  read.Number(keys::kKnifeOffset, kKnifeOffsetRangeMm, send.knifeOffsetMm);
  read.Number(keys::kOvercut, kLengthRangeMm, send.overcutMm);
  read.Switch(keys::kTurnKnife, send.turnKnife);
  read.Switch(keys::kAlignCut, send.alignCut);
  read.Number(keys::kAlignCutLength, kLengthRangeMm, send.alignCutMm);
  read.Number(keys::kAlignCutGap, kLengthRangeMm, send.alignGapMm);
  read.Switch(keys::kRotate, send.rotate);
  read.Switch(keys::kAdvance, send.advance);
  read.Number(keys::kXUnits, kUnitsPerInchRange, send.unitsPerInchX);
  read.Number(keys::kYUnits, kUnitsPerInchRange, send.unitsPerInchY);
  read.WholeNumber(keys::kSpeed, kSpeedRangeCmPerS, send.speedCmPerS);
  read.WholeNumber(keys::kForce, kForceRangeGrams, send.forceGrams);
  read.Switch(keys::kCutOrder, send.cutOrder);
  read.WholeNumber(keys::kPasses, kPassesRange, send.passes);
  read.WholeNumber(keys::kCopies, kCopiesRange, send.copies);
  if (const auto axis = read.Value(keys::kCopyAxis)) {
    if (const auto parsed = ParseCopyAxis(*axis)) {
      send.copyAxis = *parsed;
    } else {
      read.Problem(keys::kCopyAxis, *axis, "takes x (across) or y (along)");
    }
  }
  read.Number(keys::kCopySpacing, kSpacingRangeMm, send.copySpacingMm);
  read.Switch(keys::kWeedBox, send.weedBox);
  read.Number(keys::kWeedMargin, kLengthRangeMm, send.weedMarginMm);
  read.Switch(keys::kWeedLines, send.weedLines);
  read.Number(keys::kWeedSpacing, kWeedSpacingRangeMm, send.weedSpacingMm);
}

}  // namespace

// Matches lower case only, so "X" gives nothing and ReadSection reports it. CopyAxisText is the
// reverse, and what it writes can be read back here.
std::optional<CopyAxis> ParseCopyAxis(std::string_view text) {
  if (text == "x") return CopyAxis::kAcross;
  if (text == "y") return CopyAxis::kAlong;
  return std::nullopt;
}

std::string_view CopyAxisText(CopyAxis axis) { return axis == CopyAxis::kAcross ? "x" : "y"; }

// For section SENDER, key PORT and value x, the text is the path, then " [SENDER] PORT=x: " and
// the reason.
std::string SettingProblem::Text(const std::string& path) const {
  return path + " [" + section + "] " + key + "=" + value + ": " + reason;
}

std::string ProfileSection(const std::string& profile) {
  return std::string(kSettingsSection) + "." + profile;
}

SavedSettings ReadSenderSettings(Platform& platform, const std::string& path,
                                 const std::string& profile) {
  SavedSettings saved;
  // Without a file the defaults of SenderSettings stand and no problem is reported.
  if (!platform.FileExists(path)) return saved;
  SectionReader read(platform, path, kSettingsSection, saved);
  ReadSection(read, saved.settings);
  if (!profile.empty()) {
    // Must come second, for the later section wins. A good value here also clears the main
    // section's problem with that key; a bad one is reported under the profile's section, and the
    // main section's value stays in use. A profile without a section changes nothing.
    SectionReader readProfile(platform, path, ProfileSection(profile), saved);
    ReadSection(readProfile, saved.settings);
  }
  return saved;
}

// Holds the same keys that ReadSection reads, each in a form it accepts: switches as 0 or 1, the
// axis as x or y. An unset turnKnife becomes empty text, which Value treats like a missing key.
std::vector<std::pair<const char*, std::string>> SettingValues(const SenderSettings& settings) {
  const SendOptions& send = settings.send;
  return {
      {keys::kPort, settings.port},
      {keys::kBaud, DecimalText(settings.line.baud)},
      {keys::kFlow, std::string(FlowText(settings.line.flow))},
      {keys::kKnifeOffset, FractionText(send.knifeOffsetMm)},
      {keys::kOvercut, FractionText(send.overcutMm)},
      // Unset stays unset: on with whatever knife offset comes later.
      {keys::kTurnKnife, send.turnKnife ? (*send.turnKnife ? "1" : "0") : ""},
      {keys::kAlignCut, send.alignCut ? "1" : "0"},
      {keys::kAlignCutLength, FractionText(send.alignCutMm)},
      {keys::kAlignCutGap, FractionText(send.alignGapMm)},
      {keys::kRotate, send.rotate ? "1" : "0"},
      {keys::kAdvance, send.advance ? "1" : "0"},
      {keys::kXUnits, FractionText(send.unitsPerInchX)},
      {keys::kYUnits, FractionText(send.unitsPerInchY)},
      {keys::kTcpAcknowledge, settings.line.tcpEndOnAcknowledge ? "1" : "0"},
      {keys::kSpeed, DecimalText(send.speedCmPerS)},
      {keys::kForce, DecimalText(send.forceGrams)},
      {keys::kCutOrder, send.cutOrder ? "1" : "0"},
      {keys::kPasses, DecimalText(send.passes)},
      {keys::kCopies, DecimalText(send.copies)},
      {keys::kCopyAxis, std::string(CopyAxisText(send.copyAxis))},
      {keys::kCopySpacing, FractionText(send.copySpacingMm)},
      {keys::kWeedBox, send.weedBox ? "1" : "0"},
      {keys::kWeedMargin, FractionText(send.weedMarginMm)},
      {keys::kWeedLines, send.weedLines ? "1" : "0"},
      {keys::kWeedSpacing, FractionText(send.weedSpacingMm)},
  };
}

bool SaveSenderSettings(Platform& platform, const std::string& path, const SenderSettings& settings,
                        const std::string& profile) {
  const std::string section = profile.empty() ? kSettingsSection : ProfileSection(profile);
  bool all = true;
  for (const auto& [key, value] : SettingValues(settings)) {
    // A failed write does not stop the loop: the other keys are still tried, and the result is
    // false if even one failed. Values written before or after the failure stay in the file.
    if (!platform.WriteProfileValue(section, key, value, path)) all = false;
  }
  return all;
}

}  // namespace kerfline::sender
