// The sender and the work folder: which job it finds, what is missing, strips confirmed or refused, cancel, the lock, settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "preview/SvgPreview.h"
#include "sender/SenderLock.h"
#include "sender/SenderSettings.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

// Each case gets a new folder, changed by its setUp, and a refusal is compared by its message
// number. The last case expects 0, which is what MessageOf gives when nothing is thrown, so the
// refusals above it can't pass merely because reading fails for every folder.
TEST(SenderWorkFolder, WhatIsMissingIsNamedByItsMessage) {
  struct Case {
    const char* name;
    std::function<void(const WorkFolder&)> setUp;
    uint32_t message;
  };
  const Case cases[] = {
      {"no work folder", [](const WorkFolder& w) { std::filesystem::remove_all(w.folder.Path()); },
       kKerflineMissing},
      {"no Config.ini", [](const WorkFolder& w) { w.Write("Bladesend1.tmp", "PU0,0;"); },
       kKerflineMissing},
      {"no job file", [](const WorkFolder& w) { w.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n"); },
       kNoPltFile},
      {"a strip missing",
       [](const WorkFolder& w) {
         // Starting from a whole job and taking one strip away leaves the missing file as the only
         // reason for the refusal.
         w.MultiSegmentJob();
         std::filesystem::remove(w.Path("f3.plt"));
       },
       kNoPltFile},
      {"no strip count",
       [](const WorkFolder& w) {
         w.MultiSegmentJob();
         // Writing Config.ini again without its [PLT] section loses the strip count while every
         // strip file is still there. FindWorkFolderJob accepts a folder without a count, but
         // ReadWorkFolderJob must refuse it, since it can't tell whether the strips are complete.
         w.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
       },
       kNoPltFile},
      {"a job ready", [](const WorkFolder& w) { w.MultiSegmentJob(); }, 0},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    c.setUp(work);
    EXPECT_EQ(MessageOf([&] { ReadWorkFolderJob(SystemPlatform(), work.folder.Path()); }),
              c.message)
        << c.name;
  }
  // A file named directly gives the same message as a work folder without a job.
  EXPECT_EQ(MessageOf([] { ReadFileJob({"/nonexistent/job.plt"}); }), kNoPltFile);
}

TEST(SenderWorkFolder, TheJobWrittenLastIsTheOneSent) {
  WorkFolder work;
  work.MultiSegmentJob();
  work.Write("Bladesend1.tmp", "DB0,0,400,400;\r\nPU0,0;PD400,400;");
  const auto now = std::filesystem::file_time_type::clock::now();
  // Both files were written moments ago, so their own times could be too close to tell apart.
  // Setting the times by hand makes the order certain.
  std::filesystem::last_write_time(work.Path("MS.plt"), now - std::chrono::hours(1));
  std::filesystem::last_write_time(work.Path("Bladesend1.tmp"), now);
  Job job = ReadWorkFolderJob(SystemPlatform(), work.folder.Path());
  EXPECT_EQ(job.kind, Job::Kind::kSingle);
  ASSERT_TRUE(job.header);
  EXPECT_EQ(job.header->text, "DB0,0,400,400;");

  // One second is enough to turn the choice round. Only the time of MS.plt is moved, so the older
  // strip files don't hold the job back.
  std::filesystem::last_write_time(work.Path("MS.plt"), now + std::chrono::seconds(1));
  job = ReadWorkFolderJob(SystemPlatform(), work.folder.Path());
  EXPECT_EQ(job.kind, Job::Kind::kMultiSegment);
  EXPECT_EQ(job.parts.size(), 3u);
  EXPECT_EQ(job.header->text, "DB0,0,4400,6000;");
  // The length equals the header's last number, 6000, but the width is 4000 and not the header's
  // 4400, so a width copied straight from the header would fail here.
  EXPECT_EQ(job.length, 6000);
  EXPECT_EQ(job.width, 4000);
}

// The one rule every reader of the folder follows: the preview draws what the sender sends.
TEST(SenderWorkFolder, ThePreviewAndTheSenderFindTheSameJob) {
  WorkFolder work;
  work.MultiSegmentJob();
  work.Write("Bladesend1.tmp", "DB0,0,400,400;\r\nPU0,0;PD400,400;");
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(work.Path("MS.plt"), now - std::chrono::hours(1));
  std::filesystem::last_write_time(work.Path("Bladesend1.tmp"), now);
  const PreviewInputs drawn = CollectPreviewFiles(SystemPlatform(), {work.folder.Path()});
  // This has to be an ASSERT, because front() on an empty list is undefined. Exactly one file also
  // shows that the older job's strips are not drawn along with the newer one.
  ASSERT_EQ(drawn.files.size(), 1u);
  EXPECT_EQ(drawn.files.front().path, work.Path("Bladesend1.tmp"));
  EXPECT_EQ(ReadWorkFolderJob(SystemPlatform(), work.folder.Path()).parts.front().path,
            work.Path("Bladesend1.tmp"));
}

TEST(SenderWorkFolder, StripsAreFoundByOneListing) {
  struct Case {
    const char* name;
    const char* count;               // PLT / NUM
    std::vector<const char*> files;  // strip files there
    std::vector<int32_t> strips;     // found, in order
    // Zero means that no strip is missing, which works because strip numbers start at 1.
    int32_t firstMissingFrom1;
    bool leftover;
  };
  // The number in the file name counts, within 1 to NUM. With NUM=2, f3.plt is not listed as a
  // strip but sets leftover. With no count the run ends at the first gap, so f1, f2 and f4 give 1
  // and 2, and f4 is not reported as left over. A leading zero, as in f01.plt, makes it no strip
  // name.
  const Case cases[] = {
      {"all there", "3", {"f1.plt", "f2.plt", "f3.plt"}, {1, 2, 3}, 0, false},
      {"the first two sent", "3", {"f3.plt"}, {3}, 1, false},
      {"either letter case", "2", {"F1.PLT", "f2.plt"}, {1, 2}, 0, false},
      {"a strip of an earlier, larger job", "2", {"f1.plt", "f2.plt", "f3.plt"}, {1, 2}, 0, true},
      {"no count: those that follow from f1", "", {"f1.plt", "f2.plt", "f4.plt"}, {1, 2}, 0, false},
      // Two billion strips named: one listing, no lookup per number.
      {"a count of two billion", "2000000000", {"f1.plt"}, {1}, 2, false},
      {"not strip names", "3", {"f01.plt", "f1.plt.bak", "g1.plt"}, {}, 1, false},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    // An empty count still writes the key, as "NUM=" with nothing after it, so that case covers a
    // blank value and not an absent key.
    work.Write("Config.ini", std::string("[PLT]\r\nNUM=") + c.count + "\r\n");
    // MS.plt alone makes this a multi-segment job, which is why the kind is expected even in the
    // case where no strip name is recognised.
    work.Write("MS.plt", "DB0,0,400,400;\r\n");
    for (const char* file : c.files) work.Write(file, "PU0,0;");
    const WorkFolderJob found = FindWorkFolderJob(SystemPlatform(), work.folder.Path());
    EXPECT_EQ(found.kind, WorkFolderJob::Kind::kMultiSegment) << c.name;
    std::vector<int32_t> strips;
    for (const StripFile& strip : found.strips) strips.push_back(strip.number);
    EXPECT_EQ(strips, c.strips) << c.name;
    EXPECT_EQ(found.FirstMissingFrom(1), c.firstMissingFrom1) << c.name;
    EXPECT_EQ(found.leftoverStrip, c.leftover) << c.name;
  }
}

// What one sending left behind: the report, the bytes on the line, and the strip numbers the
// sender asked about, in the order it asked.
struct StripRun {
  SendReport report;
  std::string received;
  std::vector<int32_t> asked;
};

// Sends the folder's three-strip job and answers no for strip number refuse. Strips count from 1,
// so 0 refuses none.
StripRun SendStrips(const WorkFolder& work, int32_t refuse) {
  const Job job = ReadWorkFolderJob(SystemPlatform(), work.folder.Path());
  MemoryTransport transport;
  CancelToken cancel;
  StripRun run;
  SendEvents events;
  events.confirmStrip = [&](int32_t k, int32_t count) {
    EXPECT_EQ(count, 3);
    // The number is noted before the answer is given, so a refused strip is in the list too:
    // refusing 2 leaves 1 and 2, and 3 is never asked.
    run.asked.push_back(k);
    return k != refuse;
  };
  run.report = SendJob(SystemPlatform(), job, {}, transport, cancel, events, true);
  // The transport must be finished after a refusal as well as after a whole job, since both tests
  // come through here.
  EXPECT_TRUE(transport.finished);
  run.received = transport.received;
  return run;
}

TEST(SenderWorkFolder, StripsConfirmedOneByOneAndDeletedOnceSent) {
  WorkFolder work;
  work.MultiSegmentJob();
  const StripRun run = SendStrips(work, 0);
  EXPECT_EQ(run.report.outcome, SendOutcome::kSent);
  EXPECT_EQ(run.asked, (std::vector<int32_t>{1, 2, 3}));
  // Each strip's mark lines first, then its drawing, the pen lifted at its end.
  EXPECT_EQ(run.received,
            "TB4000,2000,4400,800;SB0;PU400,800;PD800,800;PU;"
            "TB4000,2000,4400,2800;SB0;PU400,2800;PD800,2900;PU;"
            "TB4000,2000,4400,4800;SB0;PU400,4800;PD800,4700;VS5;PU;");
  for (const char* name : {"f1.plt", "f2.plt", "f3.plt", "MS.plt"})
    EXPECT_FALSE(work.Exists(name)) << name;
  // Config.ini outlives the job because it also holds the language and the sender's own settings.
  EXPECT_TRUE(work.Exists("Config.ini"));
}

TEST(SenderWorkFolder, ARefusedStripStopsTheRestAndKeepsWhatWasNotSent) {
  WorkFolder work;
  work.MultiSegmentJob();
  const StripRun run = SendStrips(work, 2);
  EXPECT_EQ(run.report.outcome, SendOutcome::kRefused);
  EXPECT_EQ(run.asked, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(run.report.partsSent, 1);
  EXPECT_EQ(run.received, "TB4000,2000,4400,800;SB0;PU400,800;PD800,800;PU;");
  // A strip's file goes once that strip is sent, without waiting for the whole job. What stays,
  // MS.plt with f2 and f3, is enough for the folder to be found as a multi-segment job again.
  EXPECT_FALSE(work.Exists("f1.plt"));
  for (const char* name : {"f2.plt", "f3.plt", "MS.plt"}) EXPECT_TRUE(work.Exists(name)) << name;
}

TEST(SenderWorkFolder, CancelClosesTheCommandLiftsThePenAndDeletesNothing) {
  WorkFolder work;
  work.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
  work.Write("Bladesend1.tmp", LargeDrawing(20000));
  const Job job = ReadWorkFolderJob(SystemPlatform(), work.folder.Path());
  // The full output with the same default choices as the sends below, so that each cancelled
  // output can be compared with it as a prefix.
  const std::string all = AllBytes(job, {});
  // Cancels arriving at every few bytes: inside numbers, after commas, after commands.
  for (size_t at :
       {size_t{0}, size_t{1}, size_t{9}, size_t{10}, size_t{5003}, size_t{5004}, size_t{12345}}) {
    MemoryTransport transport;
    transport.cancelAt = at;
    CancelToken cancel;
    const SendReport report = SendJob(SystemPlatform(), job, {}, transport, cancel, {}, true);
    EXPECT_EQ(report.outcome, SendOutcome::kCancelled) << at;
    const std::string& got = transport.received;
    if (at == 0) {
      EXPECT_EQ(got, "PU;") << "nothing of the job, the pen lifted";
      continue;
    }
    // What arrived is the job up to the next whole pair, that command closed with ";", or up
    // to the next command's end; then the pen lifted.
    ASSERT_TRUE(got.ends_with(";PU;")) << at;
    // Cuts off the four characters ";PU;", the closing semicolon included, because the sender may
    // have added that one itself. For example "PU0,0;PD10,10;PU;" leaves "PU0,0;PD10,10".
    const std::string sent = got.substr(0, got.size() - 4);
    EXPECT_EQ(sent, all.substr(0, sent.size())) << at;
    // The job's own next byte tells the two endings apart: ";" means the command was complete
    // anyway, "," means it was cut between two pairs.
    const char next = all[sent.size()];
    EXPECT_TRUE(next == ';' || next == ',') << at;
    if (next == ',') {
      // Whole pairs hold an odd number of commas: "PD10,10,20,20" has two pairs and three commas.
      // If there is no ";" before, rfind gives npos, and adding 1 wraps to 0, so the count starts
      // at the beginning.
      EXPECT_EQ(
          std::count(sent.begin() + static_cast<long>(sent.rfind(';') + 1), sent.end(), ',') % 2, 1)
          << "a whole pair: " << at;
    }
    // The 1 stands for the closing ";" cut off above. For a cancel at 5003, sent may be from 5002
    // to 5015 bytes long.
    EXPECT_GE(sent.size() + 1, at);
    EXPECT_LE(sent.size(), at + 12) << "stops within a coordinate pair";
    EXPECT_TRUE(work.Exists("Bladesend1.tmp"));
  }
}

TEST(SenderWorkFolder, FilesNamedOnTheCommandLineAreNeverDeleted) {
  WorkFolder work;
  work.Write("job.plt", "PU0,0;PD10,10;");
  // The job comes from ReadFileJob, and SendJob gets the same arguments as for a work folder job,
  // so the job itself must carry whether its files may be deleted.
  const Job job = ReadFileJob({work.Path("job.plt")});
  MemoryTransport transport;
  CancelToken cancel;
  const SendReport report = SendJob(SystemPlatform(), job, {}, transport, cancel, {}, true);
  EXPECT_EQ(report.outcome, SendOutcome::kSent);
  EXPECT_EQ(transport.received, "PU0,0;PD10,10;PU;");
  EXPECT_TRUE(work.Exists("job.plt"));
}

TEST(SenderWorkFolder, OneSenderPerWorkFolder) {
  WorkFolder work;
  {
    // The returned pointer holds the lock, so it must stay in a named variable until the end of
    // this block.
    const auto first = LockWorkFolder(work.folder.Path());
    // The second attempt comes from the same process and must still be refused.
    EXPECT_EQ(MessageOf([&] { LockWorkFolder(work.folder.Path()); }), kAlreadyRunning);
    WorkFolder other;
    EXPECT_NE(LockWorkFolder(other.folder.Path()), nullptr);
  }
  // The lock file stays; the lock went with its holder.
  EXPECT_TRUE(work.Exists(kLockFileName));
  EXPECT_NE(LockWorkFolder(work.folder.Path()), nullptr);
}

TEST(SenderWorkFolder, SettingsHaveTheirOwnSection) {
  WorkFolder work;
  const std::string ini = work.Path("Config.ini");
  const std::string before = "[SYS]\r\nLANG=EN\r\n[PLT]\r\nNUM=3\r\n";
  work.Write("Config.ini", before);
  Platform& platform = SystemPlatform();
  const SenderSettings defaults = ReadSenderSettings(platform, ini).settings;
  EXPECT_EQ(defaults.port, "");
  EXPECT_EQ(defaults.send.knifeOffsetMm, 0);
  EXPECT_FALSE(defaults.send.rotate);
  EXPECT_FALSE(defaults.send.cutOrder || defaults.send.weedBox || defaults.send.weedLines);
  EXPECT_EQ(defaults.send.passes, 1);
  EXPECT_EQ(defaults.send.copies, 1);
  // Turn knife and the alignment cut come with any knife offset unless turned off.
  EXPECT_FALSE(defaults.send.turnKnife.has_value());
  EXPECT_TRUE(defaults.send.alignCut);

  // These values differ from the defaults checked above, so a setting that was not saved shows up
  // as its default when read back.
  SenderSettings chosen;
  chosen.port = "tcp:cutter.local:9100";
  chosen.line.baud = 38400;
  chosen.line.flow = Flow::kXonXoff;
  chosen.send.knifeOffsetMm = 0.25;
  chosen.send.overcutMm = 1.5;
  // turnKnife is an optional and has to stand leftmost: the assignment runs from right to left,
  // and a plain bool can't be assigned from an optional.
  chosen.send.turnKnife = chosen.send.rotate = chosen.send.advance = true;
  chosen.send.alignCut = false;
  chosen.send.alignCutMm = 3;
  chosen.send.alignGapMm = 5;
  chosen.send.unitsPerInchX = 1000;
  chosen.send.unitsPerInchY = 1016;
  chosen.send.speedCmPerS = 25;
  chosen.send.forceGrams = 120;
  chosen.send.cutOrder = chosen.send.weedBox = chosen.send.weedLines = true;
  chosen.send.passes = 3;
  chosen.send.copies = 4;
  chosen.send.copyAxis = CopyAxis::kAlong;
  chosen.send.copySpacingMm = 2.5;
  chosen.send.weedMarginMm = 7;
  chosen.send.weedSpacingMm = 15;
  ASSERT_TRUE(SaveSenderSettings(platform, ini, chosen));
  const std::string saved = *TestFolder::Read(ini);
  // The sections already there must stay byte for byte, line ends included, with the sender's
  // section added after them.
  EXPECT_TRUE(saved.starts_with(before)) << saved;
  EXPECT_NE(saved.find("KNIFEOFFSET=0.25"), std::string::npos) << saved;

  const SenderSettings read = ReadSenderSettings(platform, ini).settings;
  EXPECT_EQ(read.port, chosen.port);
  EXPECT_EQ(read.line.baud, 38400u);
  EXPECT_EQ(read.line.flow, Flow::kXonXoff);
  // Exact comparison works here because 0.25, like the 1.5 and 2.5 below, has an exact binary
  // value.
  EXPECT_EQ(read.send.knifeOffsetMm, 0.25);
  EXPECT_EQ(read.send.overcutMm, 1.5);
  EXPECT_TRUE(read.send.turnKnife == true && read.send.rotate && read.send.advance);
  EXPECT_FALSE(read.send.alignCut);
  EXPECT_EQ(read.send.alignCutMm, 3);
  EXPECT_EQ(read.send.alignGapMm, 5);
  EXPECT_EQ(read.send.speedCmPerS, 25);
  EXPECT_EQ(read.send.forceGrams, 120);
  EXPECT_EQ(defaults.send.speedCmPerS, 0);
  EXPECT_EQ(defaults.send.forceGrams, 0);
  EXPECT_TRUE(read.send.cutOrder && read.send.weedBox && read.send.weedLines);
  EXPECT_EQ(read.send.passes, 3);
  EXPECT_EQ(read.send.copies, 4);
  EXPECT_EQ(read.send.copyAxis, CopyAxis::kAlong);
  EXPECT_EQ(read.send.copySpacingMm, 2.5);
  EXPECT_EQ(read.send.weedMarginMm, 7);
  EXPECT_EQ(read.send.weedSpacingMm, 15);
  // Turn knife saved as unset reads back unset; saved off, the cutter turns the blade itself.
  for (const std::optional<bool> turn : {std::optional<bool>(), std::optional<bool>(false)}) {
    // The file still holds turnKnife as true from the save above, so saving it as unset must also
    // do away with the old value.
    chosen.send.turnKnife = turn;
    ASSERT_TRUE(SaveSenderSettings(platform, ini, chosen));
    EXPECT_EQ(ReadSenderSettings(platform, ini).settings.send.turnKnife, turn);
  }
  EXPECT_EQ(read.send.unitsPerInchX, 1000);

  // A value that cannot be read keeps its default, and is named with its key.
  platform.WriteProfileValue(kSettingsSection, "KNIFEOFFSET", "sharp", ini);
  platform.WriteProfileValue(kSettingsSection, "FLOW", "carrier pigeon", ini);
  const SavedSettings odd = ReadSenderSettings(platform, ini);
  // The file held 0.25 before it was spoiled, so the fallback is the built-in default and not the
  // last good value.
  EXPECT_EQ(odd.settings.send.knifeOffsetMm, 0);
  EXPECT_EQ(odd.settings.line.flow, Flow::kNone);
  ASSERT_EQ(odd.problems.size(), 2u);
  // FLOW comes first although it was spoiled last, so the problems are not in the order of the
  // writes.
  EXPECT_EQ(odd.problems[0].key, "FLOW");
  EXPECT_EQ(odd.problems[0].value, "carrier pigeon");
  EXPECT_EQ(odd.problems[1].key, "KNIFEOFFSET");
}

TEST(SenderWorkFolder, PortTexts) {
  struct Case {
    std::string_view text;
    bool valid;
    // The text the parsed port gives back, compared only where the port is valid.
    std::string_view back;
  };
  // Port numbers run from 1 to 65535, so 0 and 65536 are both refused. The brackets round an IPv6
  // host are dropped in the text given back, so that text can differ from what was typed.
  const Case cases[] = {
      {"serial:/dev/ttyUSB0", true, "serial:/dev/ttyUSB0"},
      {"tcp:192.168.1.20:9100", true, "tcp:192.168.1.20:9100"},
      {"tcp:[::1]:9100", true, "tcp:::1:9100"},
      {"file:out.plt", true, "file:out.plt"},
      {"tcp:host", false, ""},
      {"tcp:host:0", false, ""},
      {"tcp:host:65536", false, ""},
      {"tcp::9100", false, ""},
      {"serial:", false, ""},
      {"usb:/dev/lp0", false, ""},
      {"/dev/ttyS0", false, ""},
  };
  for (const Case& c : cases) {
    const auto port = ParsePort(c.text);
    EXPECT_EQ(port.has_value(), c.valid) << c.text;
    if (port) {
      EXPECT_EQ(port->Text(), c.back);
    }
  }
}

}  // namespace
}  // namespace kerfline::sender
