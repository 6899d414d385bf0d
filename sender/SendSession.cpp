// The send session: the work folder checked and locked, the settings merged, the job planned once and sent part by part.
#include "sender/SendSession.h"

#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "jobs/Names.h"
#include "platform/FileIdentity.h"
#include "platform/Numbers.h"
#include "platform/PrivateFolder.h"
#include "sender/Arcs.h"
#include "sender/SenderProfiles.h"

namespace kerfline::sender {

namespace {

// Two spellings of one file give the same key: weakly_canonical follows links and drops "." and
// ".." for the part of the path that exists and tidies the rest, so a file not made yet has a key
// too. When it fails, the path as given is the key.
std::string PathKey(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
  return error ? path : full.string();
}

}  // namespace

SendSession::SendSession(Job job, SenderSettings settings)
    : job_(std::move(job)), settings_(std::move(settings)) {}

std::unique_ptr<SendSession> SendSession::OpenWorkFolder(Platform& platform,
                                                         const std::string& workFolder,
                                                         JobChoice choice) {
  std::error_code error;
  if (!std::filesystem::is_directory(workFolder, error)) {
    throw SenderError(kKerflineMissing, "no work folder " + workFolder, workFolder);
  }
  if (const std::string problem = PrivateFolderProblem(workFolder); !problem.empty()) {
    throw SenderError(0, "the work folder " + workFolder + " " + problem + "; nothing was sent",
                      workFolder);
  }
  std::unique_ptr<SendSession> session(new SendSession());
  // Locked before the job and settings are read, so both are read under the lock. The session
  // holds it from here on.
  session->lock_ = LockWorkFolder(workFolder);
  session->job_ = ReadWorkFolderJob(platform, workFolder, choice);
  session->choice_ = choice;
  session->settingsPath_ = JoinPath(workFolder, kSettingsFileName);
  SavedSettings saved = ReadSenderSettings(platform, session->settingsPath_);
  session->settings_ = std::move(saved.settings);
  // Saved values that could not be used do not fail the opening: they are kept here, and Choose
  // throws for one only if the caller's choices do not replace it.
  session->problems_ = std::move(saved.problems);
  return session;
}

// Settings, their problems and the lock stay as they are; only the job is read anew. Plan has to
// run again before the next send, since the measured bytes belong to the job before.
void SendSession::ReadJobAgain(Platform& platform) {
  if (job_.workFolder.empty()) throw SenderError(kNoPltFile, "no work folder to read again");
  // The line of the send before is over: the next send opens its own.
  send_.reset();
  // Dropped after send_, which was built on a reference to this line.
  line_.reset();
  bytes_.Clear();
  const std::string folder = job_.workFolder;
  job_.parts.clear();  // nothing to send when the folder holds no job any more
  // If this read throws, job_ is left with no parts but still has its workFolder, so the call can
  // be tried again.
  job_ = ReadWorkFolderJob(platform, folder, choice_);
}

// Such a session has default settings and an empty settingsPath_, and that empty path is what
// makes UseProfile, SaveProfile and SaveSettings refuse later.
std::unique_ptr<SendSession> SendSession::OpenFiles(const std::vector<std::string>& paths) {
  return std::make_unique<SendSession>(ReadFileJob(paths), SenderSettings{});
}

// Merges first and checks afterwards, because the checks are about combinations: a saved value may
// clash with a chosen one. A throw therefore leaves the choices already merged into settings_.
// Call it after UseProfile, which replaces settings_ whole and would wipe out the choices.
void SendSession::Choose(const SendChoices& choices) {
  // Each choice made replaces its saved value, and with it any problem the saved value had.
  std::set<std::string_view> replaced;
  const auto take = [&](std::string_view key, const auto& choice, auto& into) {
    // Tests whether a choice was made, not its value: a chosen false or 0 still replaces what was
    // saved.
    if (!choice) return;
    into = *choice;
    replaced.insert(key);
  };
  take(keys::kPort, choices.port, settings_.port);
  take(keys::kBaud, choices.baud, settings_.line.baud);
  take(keys::kFlow, choices.flow, settings_.line.flow);
  take(keys::kTcpAcknowledge, choices.tcpEndOnAcknowledge, settings_.line.tcpEndOnAcknowledge);
  // Not saved: timeouts are the caller's alone.
  take({}, choices.stallTimeout, settings_.line.stallTimeout);
  take({}, choices.connectTimeout, settings_.line.connectTimeout);
  SendOptions& send = settings_.send;
  take(keys::kKnifeOffset, choices.knifeOffsetMm, send.knifeOffsetMm);
  take(keys::kOvercut, choices.overcutMm, send.overcutMm);
  take(keys::kTurnKnife, choices.turnKnife, send.turnKnife);
  take(keys::kAlignCut, choices.alignCut, send.alignCut);
  take(keys::kAlignCutLength, choices.alignCutMm, send.alignCutMm);
  take(keys::kAlignCutGap, choices.alignGapMm, send.alignGapMm);
  take(keys::kRotate, choices.rotate, send.rotate);
  take(keys::kAdvance, choices.advance, send.advance);
  take(keys::kXUnits, choices.unitsPerInchX, send.unitsPerInchX);
  take(keys::kYUnits, choices.unitsPerInchY, send.unitsPerInchY);
  take(keys::kSpeed, choices.speedCmPerS, send.speedCmPerS);
  take(keys::kForce, choices.forceGrams, send.forceGrams);
  take(keys::kCutOrder, choices.cutOrder, send.cutOrder);
  take(keys::kPasses, choices.passes, send.passes);
  take(keys::kCopies, choices.copies, send.copies);
  take(keys::kCopyAxis, choices.copyAxis, send.copyAxis);
  take(keys::kCopySpacing, choices.copySpacingMm, send.copySpacingMm);
  take(keys::kWeedBox, choices.weedBox, send.weedBox);
  take(keys::kWeedMargin, choices.weedMarginMm, send.weedMarginMm);
  take(keys::kWeedLines, choices.weedLines, send.weedLines);
  take(keys::kWeedSpacing, choices.weedSpacingMm, send.weedSpacingMm);

  for (const SettingProblem& problem : problems_) {
    // With an unusable saved overcut, a call that chooses overcutMm passes and one that does not
    // throws here. problems_ itself is not shortened, so a later Choose without that choice throws
    // again.
    if (replaced.contains(problem.key)) continue;
    throw SenderError(0, problem.Text(settingsPath_), settingsPath_);
  }
  // A choice that cannot apply to this job: the caller's own, or the saved value's key named.
  const auto refuse = [&](bool chosen, const char* key, const std::string& value,
                          const std::string& why) {
    // Both ways out throw, so nothing after a call of refuse runs.
    if (chosen) throw ChoiceError(why, key);
    throw SenderError(0, SettingProblem{kSettingsSection, key, value, why}.Text(settingsPath_),
                      settingsPath_);
  };
  // Turn knife on by itself asks for a swing round a point the blade trails by nothing.
  if (send.turnKnife.value_or(false) && send.knifeOffsetMm <= 0) {
    // An unset turnKnife never gets here, since it counts as false above and merely follows the
    // offset. Which error is thrown depends on who set turnKnife, not the offset: a saved 1 with a
    // chosen offset of 0 gives the second one, naming the settings file.
    if (choices.turnKnife.value_or(false)) {
      throw ChoiceError("turning the knife needs a knife offset", keys::kKnifeOffset);
    }
    throw SenderError(0,
                      settingsPath_ + " [" + kSettingsSection + "] " + keys::kTurnKnife +
                          "=1 needs a knife offset (" + keys::kKnifeOffset + ")",
                      settingsPath_);
  }
  // A mark job is cut where its marks are, which a copy beside it is not.
  bool marks = job_.kind == Job::Kind::kMultiSegment;
  // A job of another kind counts as a mark job too as soon as one part carries a TB or SB line.
  for (const JobPart& part : job_.parts) marks |= part.Line("TB") || part.Line("SB");
  if (send.copies > 1 && marks) {
    refuse(choices.copies.has_value(), keys::kCopies, DecimalText(send.copies),
           "copies are for direct cuts only; this job is cut at its registration marks");
  }
  // A weed box round a strip job would cross the seams between strips cut apart.
  if ((send.weedBox || send.weedLines) && job_.kind == Job::Kind::kMultiSegment) {
    // With both on, the box is the one reported: if it was saved and the caller chose only the
    // lines, the error names the saved box. Unlike copies, weeding is not refused for marks on a
    // job cut in one piece.
    const bool box = send.weedBox;
    refuse(box ? choices.weedBox.value_or(false) : choices.weedLines.value_or(false),
           box ? keys::kWeedBox : keys::kWeedLines, "1",
           "weeding is for a job cut in one piece; this job's strips are cut apart");
  }
}

void SendSession::UseProfile(Platform& platform, const std::string& name) {
  if (settingsPath_.empty()) throw ChoiceError("a profile needs a work folder");
  if (const std::string problem = ProfileNameProblem(name); !problem.empty()) {
    throw ChoiceError(problem + ", not \"" + name + "\"");
  }
  const ProfileNames listed = ReadProfileNames(platform, settingsPath_);
  // Checked before the lookup, so that a list with a problem is not reported as a missing profile.
  if (listed.problem) {
    throw SenderError(0, listed.problem->Text(settingsPath_), settingsPath_);
  }
  const std::optional<std::string> found = FindProfile(listed.names, name);
  if (!found) {
    std::string text = "no profile \"" + name + "\" in " + settingsPath_;
    if (listed.names.empty()) {
      text += ", which has none";
    } else {
      text += "; its profiles: ";
      for (size_t k = 0; k < listed.names.size(); ++k) text += (k ? ", " : "") + listed.names[k];
    }
    throw ChoiceError(text);
  }
  // Read into a local first: if this throws, the session keeps the settings, problems and profile
  // it had.
  SavedSettings saved = ReadSenderSettings(platform, settingsPath_, *found);
  settings_ = std::move(saved.settings);
  problems_ = std::move(saved.problems);
  profile_ = *found;
}

bool SendSession::SaveProfile(Platform& platform, const std::string& name,
                              std::string& failure) const {
  if (settingsPath_.empty()) {
    failure = "a profile needs a work folder";
    return false;
  }
  // Saves the settings as merged, so values set by Choose go into the profile as well.
  return SaveSenderProfile(platform, settingsPath_, name, settings_, failure);
}

// Without a work folder there is nowhere to save and the result is false. No profile name is
// passed on, even when the settings came from UseProfile.
bool SendSession::SaveSettings(Platform& platform) const {
  return !settingsPath_.empty() && SaveSenderSettings(platform, settingsPath_, settings_);
}

// Run it once the settings are final, after Choose, and before Part is asked for sizes or a line
// is used. Any failure to measure a job that has parts clears bytes_, so no half-measured job is
// left to send.
void SendSession::Plan(const CancelToken* cancel) {
  const auto outOfRange = [](const std::string& path, const RunTimeError& failure) {
    return SenderError(kNoPltFile,
                       path + ": " + failure.Description() +
                           ": a coordinate, as the cutter would get it, is beyond its range "
                           "(-2147483648 to 2147483647); nothing was sent",
                       path);
  };
  try {
    bytes_.Measure(job_, settings_.send, cancel);
  } catch (const SenderError&) {
    bytes_.Clear();
    throw;  // a transform's own words (Weeding.h)
  } catch (const RunTimeError& failure) {
    // Without parts there is no file to name, and size() - 1 below would wrap round to a huge
    // index.
    if (job_.parts.empty()) throw;
    // The count of parts measured is also the index of the one that failed: with 2 of 3 done it is
    // 2, the third. A failure after the last part would give 3, which the min brings back to 2. It
    // has to be read before Clear.
    const size_t part = std::min(bytes_.Measured(), job_.parts.size() - 1);
    bytes_.Clear();
    throw outOfRange(job_.parts[part].path, failure);
  } catch (...) {
    bytes_.Clear();
    throw;
  }
  warnings_ = PassThroughWarnings(job_, settings_.send);
}

// The index is not checked: it must be from 0 to one less than the number of parts. Before Plan
// has measured the part, info.bytes keeps its default.
PartInfo SendSession::Part(int32_t index) const {
  const JobPart& part = job_.parts[static_cast<size_t>(index)];
  PartInfo info;
  info.strip = part.strip;
  info.stripCount = job_.stripCount;
  info.path = part.path;
  if (static_cast<size_t>(index) < bytes_.Measured()) {
    info.bytes = bytes_.Size(static_cast<size_t>(index));
  }
  return info;
}

void SendSession::Connect(CancelToken* cancel) {
  const std::optional<PortSpec> port = ParsePort(settings_.port);
  if (!port) {
    throw SenderError(kUnknownPort,
                      settings_.port.empty() ? "no port chosen" : "cannot read " + settings_.port);
  }
  if (port->kind == PortSpec::Kind::kFile) {
    // Writing the job into one of its own files would destroy what it sends.
    std::vector<std::string> own;
    for (const JobPart& part : job_.parts) own.push_back(part.path);
    if (!job_.wholeJobPath.empty()) own.push_back(job_.wholeJobPath);
    if (!settingsPath_.empty()) own.push_back(settingsPath_);
    const std::optional<FileIdentity> target = IdentifyFile(port->target);
    for (const std::string& path : own) {
      const std::optional<FileIdentity> file = IdentifyFile(path);
      // Identity finds one file under two names, such as a hard link, but needs both files to be
      // identified. The path keys cover the rest, such as a target that does not exist yet.
      if ((target && file && *target == *file) || PathKey(path) == PathKey(port->target)) {
        throw SenderError(kUnknownPort, port->Text() + " is " + path + ", a file of the job itself",
                          port->target);
      }
    }
  }
  // Opened only after the check above, since opening a file port may already change the file.
  UseLine(OpenPort(*port, settings_.line, cancel));
}

void SendSession::UseLine(std::unique_ptr<Transport> line) {
  line_ = std::move(line);
  // Built on bytes_ and the line just stored, so line_ has to be set first and both must outlast
  // send_.
  send_ = std::make_unique<LineSend>(bytes_, *line_);
}

SendOutcome SendSession::SendPart(int32_t index, CancelToken& cancel,
                                  const SendProgress& progress) {
  // Needs Connect or UseLine first: send_ is used unchecked here, while StopBefore and End also
  // work when no line was ever opened.
  return send_->SendPart(static_cast<size_t>(index), cancel, progress);
}

void SendSession::StopBefore(int32_t, SendOutcome why) {
  if (send_) send_->StopBetweenParts(why);
}

SendReport SendSession::End(bool keep, CancelToken* cancel) {
  SendReport report;
  // Comes before the deleting, which goes by the partsDelivered this returns.
  if (send_) report = send_->End(cancel);
  // Adds up every part of the job, whether it was sent or not.
  for (const JobPart& part : job_.parts) report.exportBytes += part.size;
  if (!keep) report.files = DeleteDelivered(job_, report.partsDelivered);
  return report;
}

}  // namespace kerfline::sender
