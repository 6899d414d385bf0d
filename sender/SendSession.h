// One send from a work folder (or job files) to the cutter, part by part: the one path every sender drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "jobs/WorkFolderJob.h"
#include "platform/Platform.h"
#include "sender/Send.h"
#include "sender/SenderLock.h"
#include "sender/SenderSettings.h"

namespace kerfline::sender {

// What the caller chose over the saved settings; each one unset keeps the saved value.
struct SendChoices {
  std::optional<std::string> port;
  std::optional<uint32_t> baud;
  std::optional<Flow> flow;
  std::optional<bool> tcpEndOnAcknowledge;
  std::optional<double> knifeOffsetMm, overcutMm;
  std::optional<bool> turnKnife, rotate, advance;
  std::optional<bool> alignCut;
  std::optional<double> alignCutMm, alignGapMm;
  std::optional<double> unitsPerInchX, unitsPerInchY;
  std::optional<int32_t> speedCmPerS, forceGrams;
  std::optional<bool> cutOrder;
  std::optional<int32_t> passes, copies;
  std::optional<CopyAxis> copyAxis;
  std::optional<double> copySpacingMm;
  std::optional<bool> weedBox, weedLines;
  std::optional<double> weedMarginMm, weedSpacingMm;
  std::optional<std::chrono::milliseconds> stallTimeout, connectTimeout;
};

// The caller's own choices do not go together (a command line's usage error); what was saved
// is never this, but a SenderError naming the key. Key: the setting whose choice stands in
// the way, for the caller to name its own control or option (none for a profile's name).
class ChoiceError : public std::invalid_argument {
 public:
  explicit ChoiceError(const std::string& what, std::string key = {})
      : std::invalid_argument(what), key_(std::move(key)) {}
  const std::string& Key() const { return key_; }

 private:
  std::string key_;
};

// One part as the caller shows it: the question before a strip names its real number.
struct PartInfo {
  int32_t strip = 0;       // k of f<k>.plt; 0 for a job file
  int32_t stripCount = 0;  // N of the multi-segment job
  std::string path;
  uint64_t bytes = 0;  // to send, as planned
};

// Open, choose, plan, connect, send part by part, end. Parts are sent on one thread at a time,
// which need not be the caller's; the question before each strip is the caller's, between
// parts. Failures before the first byte (folder, job, settings, plan, line) are thrown as
// SenderError; a failure once sending began ends in the report, after the clean-up.
class SendSession {
 public:
  // The work folder must be the user's own, writable by nobody else (its [SENDER] PORT can
  // name any file); then its lock is taken (104), its job read (JobChoice: which of the two)
  // and its [SENDER] section read.
  static std::unique_ptr<SendSession> OpenWorkFolder(Platform& platform,
                                                     const std::string& workFolder,
                                                     JobChoice choice = JobChoice::kWrittenLast);
  // Job files named one by one: sent in the order given, never deleted, no saved settings.
  static std::unique_ptr<SendSession> OpenFiles(const std::vector<std::string>& paths);
  // A job read elsewhere, with settings as given (the tests, the fuzz target).
  SendSession(Job job, SenderSettings settings);

  // The work folder's job read again under the same lock, after a send: what is left of it (a
  // strip job goes on at its first strip still there; 106 when nothing is left). The settings
  // stay as chosen; Plan comes next.
  void ReadJobAgain(Platform& platform);

  const Job& GetJob() const { return job_; }
  const std::string& SettingsPath() const { return settingsPath_; }
  // The saved settings with the choices over them.
  const SenderSettings& Settings() const { return settings_; }

  // Takes the profile's values over [SENDER]'s (SenderProfiles.h), before Choose; ChoiceError
  // naming the profiles there are when none has that name (letter case aside), SenderError
  // naming the key when the list cannot be read.
  void UseProfile(Platform& platform, const std::string& name);
  // The profile in use, as Config.ini lists it; empty for [SENDER] alone.
  const std::string& Profile() const { return profile_; }

  // Takes the choices and checks the whole: ChoiceError for the caller's own choices,
  // SenderError naming the Config.ini key for a saved value that cannot be used (unless a choice
  // replaced it). The port must be known by the time Connect comes, not now.
  void Choose(const SendChoices& choices);
  // Writes the settings to Config.ini's [SENDER] section; false when a write failed.
  bool SaveSettings(Platform& platform) const;
  // Saves the settings as chosen under the profile's name; false with why when they could not
  // be saved.
  bool SaveProfile(Platform& platform, const std::string& name, std::string& failure) const;

  // Plans the job with the settings (transforms, compact HPGL) and counts its bytes, keeping
  // none: each part makes them again as it is sent (JobBytes, Send.h). A job whose coordinates
  // leave the cutter's range is refused (106 naming the file they lie in) before any byte; a
  // cancel ends planning soon (CancelledBeforeSending).
  void Plan(const CancelToken* cancel = nullptr);
  // What the plan passes through out of the transforms' reach, one line a file (Arcs.h).
  const std::vector<std::string>& Warnings() const { return warnings_; }
  int32_t PartCount() const { return static_cast<int32_t>(job_.parts.size()); }
  PartInfo Part(int32_t index) const;
  // A multi-segment job asks before each strip (message 102).
  bool AsksBeforeEachPart() const { return job_.kind == Job::Kind::kMultiSegment; }

  // Opens the settings' port (103 when it cannot be opened, or when none is set, or when it
  // names one of the job's own files; CancelledBeforeSending on a cancel while it connects);
  // or uses a line the caller opened.
  void Connect(CancelToken* cancel = nullptr);
  void UseLine(std::unique_ptr<Transport> line);

  // Sends one part; kSent, kCancelled or kFailed. After anything but kSent, End comes next.
  SendOutcome SendPart(int32_t index, CancelToken& cancel, const SendProgress& progress = {});
  // The job stops before part index: refused (the user said no) or cancelled.
  void StopBefore(int32_t index, SendOutcome why);
  // Ends the job on the line, then deletes the work folder's files that reached the cutter,
  // each only while it is still the very file that was read (none when keep).
  SendReport End(bool keep, CancelToken* cancel = nullptr);

 private:
  SendSession() = default;

  Job job_;
  JobChoice choice_ = JobChoice::kWrittenLast;
  std::string settingsPath_;  // empty for files named one by one
  std::string profile_;
  std::vector<std::string> warnings_;
  std::vector<SettingProblem> problems_;
  SenderSettings settings_;
  std::unique_ptr<SenderLock> lock_;
  JobBytes bytes_;
  std::unique_ptr<Transport> line_;
  std::unique_ptr<LineSend> send_;
};

}  // namespace kerfline::sender
