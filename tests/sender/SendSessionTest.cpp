// The send session against a work folder: what it refuses before the first byte, what it deletes after the last, and strips that go on where they stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sender/SendSession.h"
#include "sender/SenderLock.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

using namespace std::chrono_literals;

// A session on the folder, its choices taken, planned, over an in-memory line it hands back.
struct Session {
  // Owns the transport that line points at, so line may be read for as long as this session lives,
  // also after Run has ended it.
  std::unique_ptr<SendSession> session;
  MemoryTransport* line = nullptr;
  std::vector<int32_t> asked;  // the strip numbers asked about

  // Planning is finished before the constructor returns. A test that changes the folder after
  // making a Session therefore changes it behind a finished plan, while flags on line can still be
  // set before Run sends anything.
  explicit Session(const WorkFolder& work, const SendChoices& choices = {}) {
    session = SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path());
    session->Choose(choices);
    session->Plan();
    auto memory = std::make_unique<MemoryTransport>();
    // Taken before the move, which leaves memory null; afterwards there would be nothing left to
    // take the pointer from.
    line = memory.get();
    session->UseLine(std::move(memory));
  }

  // Sends part by part while answer says yes; the report after the clean-up.
  SendReport Run(const std::function<bool(int32_t strip)>& answer = {}, bool keep = false) {
    // An empty answer counts as yes to each strip. The token is local and is not cancelled here,
    // so a run ends early through a refusal or a part that was not sent.
    CancelToken cancel;
    for (int32_t k = 0; k < session->PartCount(); ++k) {
      // A job that does not ask leaves asked empty, so a test on asked also tells whether the
      // session put the question at all.
      if (session->AsksBeforeEachPart()) {
        const PartInfo part = session->Part(k);
        asked.push_back(part.strip);
        EXPECT_EQ(part.stripCount, session->GetJob().stripCount);
        if (answer && !answer(part.strip)) {
          // No SendPart runs for the refused strip, so the session has to be told the outcome
          // here; End then reports kRefused, and the strips before k can still be cleaned up.
          session->StopBefore(k, SendOutcome::kRefused);
          break;
        }
      }
      // Leaves the loop but not the function: End must follow a failed part too, as it makes the
      // report and settles which files go.
      if (session->SendPart(k, cancel) != SendOutcome::kSent) break;
    }
    return session->End(keep);
  }
};

// Names keep the report's order and lose their folder, so comparing with a whole vector also
// proves that no other file was kept.
std::vector<std::string> Kept(const SendReport& report) {
  std::vector<std::string> kept;
  for (const FileFate& file : report.files) {
    if (!file.deleted) kept.push_back(std::filesystem::path(file.path).filename().string());
  }
  return kept;
}

// An empty result means the step threw nothing. Another kind of exception than SenderError passes
// through and fails the test by itself. The description carries the details the tests search for,
// such as a file's path or the offending value.
std::string FailureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const SenderError& failure) {
    return failure.Description();
  }
  return {};
}

// Both cases fail at the same byte and count two parts sent, but deletion follows partsDelivered.
// The serial line confirmed strips 1 and 2, so f1.plt and f2.plt go; over TCP nothing was
// confirmed, so all four files stay. MS.plt stays in both, since strip 3 still needs it.
TEST(SendSession, ALineThatFailsMidJobDeletesEveryStripThatReachedTheCutter) {
  struct Case {
    const char* name;
    bool confirmEachPart;  // a serial line drains after each strip; TCP tells only at the end
    std::vector<const char*> left;
  };
  const Case cases[] = {
      {"serial line", true, {"MS.plt", "f3.plt"}},
      {"tcp", false, {"MS.plt", "f1.plt", "f2.plt", "f3.plt"}},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.MultiSegmentJob();
    Session run(work);
    run.line->confirmEachPart = c.confirmEachPart;
    // Inside strip 3: the first two went whole.
    run.line->failAt = AllBytes(run.session->GetJob(), {}).size() - 10;
    const SendReport report = run.Run();
    EXPECT_EQ(report.outcome, SendOutcome::kFailed) << c.name;
    ASSERT_TRUE(report.failure) << c.name;
    EXPECT_EQ(report.partsSent, 2) << c.name;
    EXPECT_EQ(report.partsDelivered, c.confirmEachPart ? 2 : 0) << c.name;
    for (const char* name : {"MS.plt", "f1.plt", "f2.plt", "f3.plt"}) {
      // Compared as string_view because == on two const char* would compare addresses, not the
      // letters.
      const bool left = std::find_if(c.left.begin(), c.left.end(), [&](const char* l) {
                          return std::string_view(l) == name;
                        }) != c.left.end();
      EXPECT_EQ(work.Exists(name), left) << c.name << ": " << name;
    }
    // After a failure the line has to be dropped, not finished as if the job had ended well.
    EXPECT_TRUE(run.line->abandoned) << c.name;
  }
}

// Every byte is handed over, hence partsSent is 1, but the line's end is not confirmed, hence
// partsDelivered is 0. The file has to outlive that doubt: it is what the job would be sent from
// again.
TEST(SendSession, AnEndTheCutterNeverConfirmsDeletesNothing) {
  WorkFolder work;
  work.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
  work.Write("Bladesend1.tmp", "DB0,0,400,400;\r\nPU0,0;PD400,400;");
  Session run(work);
  run.line->finishStalls = true;
  const SendReport report = run.Run();
  EXPECT_EQ(report.outcome, SendOutcome::kFailed);
  EXPECT_EQ(report.partsSent, 1);
  EXPECT_EQ(report.partsDelivered, 0);
  EXPECT_TRUE(work.Exists("Bladesend1.tmp"));
}

// The session sends what it read when it was opened, and at the end deletes a file only if it is
// still the one it read. Without that check the clean-up would delete the newer job unsent.
TEST(SendSession, AJobWrittenWhileTheOldOneWasSentStays) {
  struct Case {
    const char* name;
    std::function<void(const WorkFolder&)> rewrite;
  };
  const Case cases[] = {{"replaced by a new file",
                         [](const WorkFolder& w) {
                           w.Write("new.tmp", "DB0,0,800,800;\r\nPU0,0;PD800,800;");
                           // The new file has the old one's name and the same length, 32 bytes, so
                           // neither name nor size gives the change away.
                           std::filesystem::rename(w.Path("new.tmp"), w.Path("Bladesend1.tmp"));
                         }},
                        // As the toolbar writes a job header: over the first bytes, in place.
                        {"rewritten in place", [](const WorkFolder& w) {
                           // Written over the existing file and 38 bytes long instead of 32. Here
                           // a check for a different file under the name would not be enough; the
                           // change has to show in the file itself.
                           w.Write("Bladesend1.tmp", "DB0,0,800,800;\r\nPU0,0;PD800,800;PD0,0;");
                         }}};
  for (const Case& c : cases) {
    WorkFolder work;
    work.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
    work.Write("Bladesend1.tmp", "DB0,0,400,400;\r\nPU0,0;PD400,400;");
    Session run(work);
    // Has to stand between the constructor, which reads and plans the old job, and Run, which
    // sends and cleans up.
    c.rewrite(work);
    const SendReport report = run.Run();
    EXPECT_EQ(report.outcome, SendOutcome::kSent) << c.name;
    // The old drawing with its 400s, although the file already holds the 800s. The DB header is
    // not sent, and a closing PU; is added.
    EXPECT_EQ(run.line->received, "PU0,0;PD400,400;PU;") << c.name;
    // Keeping the file is no failure: the outcome is still kSent, and the report lists the file as
    // not deleted.
    EXPECT_EQ(Kept(report), std::vector<std::string>{"Bladesend1.tmp"}) << c.name;
    EXPECT_TRUE(work.Exists("Bladesend1.tmp")) << c.name;
  }
}

TEST(SendSession, AStripJobGoesOnAtTheFirstStripStillThere) {
  WorkFolder work;
  work.MultiSegmentJob();
  {
    // The block ends the first session before the second opens the same folder, since a session
    // holds the folder's lock while it lives.
    Session first(work);
    first.line->confirmEachPart = true;
    // Yes to strips 1 and 2, no to 3. The refusal does not undo the two that the line confirmed,
    // so f1.plt and f2.plt are deleted and strip 3 is left for the next session.
    const SendReport report = first.Run([](int32_t strip) { return strip < 3; });
    EXPECT_EQ(report.outcome, SendOutcome::kRefused);
    EXPECT_EQ(first.asked, (std::vector<int32_t>{1, 2, 3}));
  }
  EXPECT_FALSE(work.Exists("f1.plt"));
  EXPECT_FALSE(work.Exists("f2.plt"));

  Session second(work);
  const SendReport report = second.Run([](int32_t) { return true; });
  EXPECT_EQ(report.outcome, SendOutcome::kSent);
  // Strips keep their numbers when the earlier ones are gone: the one part left is asked about as
  // strip 3, not as strip 1, and Run checks that its stripCount agrees with the job's.
  EXPECT_EQ(second.asked, std::vector<int32_t>{3});
  // Strip 3 alone reaches the line; nothing of the two strips already cut is sent again.
  EXPECT_EQ(second.line->received, "TB4000,2000,4400,4800;SB0;PU400,4800;PD800,4700;VS5;PU;");
  // The whole job went with its last strip.
  EXPECT_FALSE(work.Exists("f3.plt"));
  EXPECT_FALSE(work.Exists("MS.plt"));

  // A gap after the first strip there is a strip lost, not one sent.
  WorkFolder gap;
  gap.MultiSegmentJob();
  // Here f1.plt is still there, so the missing f2.plt cannot have been sent before it. Starting at
  // strip 1 and skipping 2 would leave a hole in the cut, so reading the job fails and names the
  // missing file.
  std::filesystem::remove(gap.Path("f2.plt"));
  EXPECT_EQ(MessageOf([&] { ReadWorkFolderJob(SystemPlatform(), gap.folder.Path()); }), kNoPltFile);
  EXPECT_NE(
      FailureOf([&] { ReadWorkFolderJob(SystemPlatform(), gap.folder.Path()); }).find("f2.plt"),
      std::string::npos);
}

// A job file may be read while it is still being written, or be damaged. Each bad case is refused
// on opening, and the file stays where it is. A missing final semicolon is the sign of a cut-off
// file: PD400,4 would otherwise pass for a valid move to the wrong place.
TEST(SendSession, JobFilesThatAreNoWholeJobAreRefusedAndKept) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;  // empty: sent
  };
  const Case cases[] = {
      {"complete", "DB0,0,400,400;\r\nPU0,0;PD400,400;\r\n", ""},
      {"cut short in a number", "DB0,0,400,400;\r\nPU0,0;PD400,4", "has no \";\""},
      {"cut short after the header", "DB0,0,400,400;\r\nPU0", "has no \";\""},
      {"empty", "", "holds no command"},
      {"a command over a megabyte", "PU0,0;LB" + std::string(kMostCommandBytes + 1, 'A') + ";",
       "more than any drawing holds"},
      {"nan", "PU0,0;PDnan,5;", "not numbers: \"PDnan,5\""},
      {"1e308", "PU0,0;PD1e308,5;", "not numbers"},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
    work.Write("Bladesend1.tmp", c.bytes);
    // Opening alone must find the problem; neither Choose nor Plan is called. In the complete case
    // the session returned is dropped at once within the step.
    const std::string failure =
        FailureOf([&] { SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path()); });
    if (*c.problem == '\0') {
      EXPECT_EQ(failure, "") << c.name;
      continue;
    }
    EXPECT_NE(failure.find(c.problem), std::string::npos) << c.name << ": " << failure;
    // The message has to name the file as well as the problem, so that the user knows which one to
    // look at.
    EXPECT_NE(failure.find(work.Path("Bladesend1.tmp")), std::string::npos) << failure;
    EXPECT_TRUE(work.Exists("Bladesend1.tmp"));
  }
}

TEST(SendSession, SpecialFilesAreRefusedAtOnce) {
  WorkFolder work;
  work.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
  // A FIFO nobody writes would hold an open forever; /dev/zero would never end.
  ASSERT_EQ(::mkfifo(work.Path("Bladesend1.tmp").c_str(), 0600), 0);
  EXPECT_EQ(MessageOf([&] { SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path()); }),
            kNoPltFile);
  // Files named directly by the caller go through the same check as those of a work folder.
  EXPECT_EQ(MessageOf([] { SendSession::OpenFiles({"/dev/zero"}); }), kNoPltFile);
  EXPECT_NE(FailureOf([] { SendSession::OpenFiles({"/dev/zero"}); }).find("/dev/zero"),
            std::string::npos);
}

// The range is that of a signed 32-bit integer, -2147483648 to 2147483647, and it holds for the
// numbers that would be sent. 30000000 fits as written and leaves the range only once converted,
// so checking the input alone would not do. The last case sits on both limits and must pass.
TEST(SendSession, CoordinatesBeyondTheCuttersRangeAreRefusedBeforeTheFirstByte) {
  struct Case {
    const char* name;
    const char* drawing;
    SendChoices choices;
  };
  SendChoices scaled;
  scaled.unitsPerInchX = scaled.unitsPerInchY = 100000;
  SendChoices rotated;
  rotated.rotate = true;
  const Case cases[] = {
      {"beyond 32 bits as written", "PU0,0;PD2147483649,5;", {}},
      {"beyond 32 bits once in the cutter's units", "PU0,0;PD30000000,5;", scaled},
      {"beyond 32 bits once turned", "PU0,-2147483648;PD10,2147483647;", rotated},
      {"a mark line beyond 32 bits", "TB4000,2000,4400,9999999999;PU0,0;PD10,10;", {}},
      {"the largest the cutter takes", "PU-2147483648,0;PD2147483647,5;", {}},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.Write("Config.ini", "[SYS]\r\nLANG=EN\r\n");
    work.Write("f.plt", c.drawing);
    // Opening stands outside FailureOf: such a drawing opens without complaint, and the refusal
    // comes from Plan, before a line has even been attached.
    const auto session = SendSession::OpenFiles({work.Path("f.plt")});
    session->Choose(c.choices);
    const std::string failure = FailureOf([&] { session->Plan(); });
    // The accepted case is picked by the start of its name, so renaming it would turn it into one
    // that expects a refusal.
    if (std::string_view(c.name).starts_with("the largest")) {
      EXPECT_EQ(failure, "") << c.name;
      continue;
    }
    EXPECT_NE(failure.find("beyond its range"), std::string::npos) << c.name << ": " << failure;
    EXPECT_NE(failure.find(work.Path("f.plt")), std::string::npos) << c.name;
  }
}

TEST(SendSession, ACancelEndsPlanningSoon) {
  WorkFolder work;
  // The large drawing, its one long stroke in commands of a few kilobytes of whole pairs.
  std::string drawing = LargeDrawing(3000000);
  size_t commas = 0, last = 0;
  // The search starts at the first PD, so commas of moves before it do not count. Within PD1,2,3,4
  // the odd commas stand inside a pair and the even ones between pairs; replacing the second gives
  // PD1,2;PD3,4. A split at an odd comma would tear a point apart.
  for (size_t at = drawing.find(',', drawing.find("PD")); at != std::string::npos;
       at = drawing.find(',', at + 1)) {
    if (++commas % 2 == 0 && at - last >= 4096) {
      drawing.replace(at, 1, ";PD");
      last = at;
    }
  }
  work.Write("big.plt", drawing);
  const auto session = SendSession::OpenFiles({work.Path("big.plt")});
  SendChoices knife;
  // Knife offset with turning is what makes planning slow enough to be interrupted; a plain
  // drawing might be done before the cancel comes.
  knife.knifeOffsetMm = 0.5;
  knife.turnKnife = true;
  session->Choose(knife);
  CancelToken cancel;
  cancel.Cancel();
  // A token cancelled beforehand stops planning too. The session stays usable after it, as the
  // next Plan runs on the same one.
  EXPECT_THROW(session->Plan(&cancel), CancelledBeforeSending);

  // Under way: the knife offset of three megabytes takes a while; the cancel, a moment.
  CancelToken later;
  std::thread canceller([&] {
    // Planning has to last longer than these 20 ms, or Plan returns normally and the EXPECT_THROW
    // below fails.
    std::this_thread::sleep_for(20ms);
    later.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(session->Plan(&later), CancelledBeforeSending);
  // EXPECT_THROW does not leave the test when it fails, so the join is reached either way;
  // destroying a thread not yet joined would end the whole program.
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST(SendSession, AWorkFolderOthersCanWriteIsRefused) {
  // Writable by the group, by others, and by both. Whoever can write to a folder can swap the
  // files in it, whatever the files' own permissions are.
  for (const mode_t mode : {mode_t{0770}, mode_t{0707}, mode_t{0777}}) {
    WorkFolder work;
    work.MultiSegmentJob();
    // Changed after the job is written, so the folder's mode is the one thing wrong with it.
    ASSERT_EQ(::chmod(work.folder.Path().c_str(), mode), 0);
    const std::string failure =
        FailureOf([&] { SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path()); });
    EXPECT_NE(failure.find("the work folder " + work.folder.Path()), std::string::npos) << failure;
    EXPECT_TRUE(work.Exists("f1.plt"));
  }
  if (::geteuid() != 0) return;  // only root can give a folder away
  WorkFolder foreign;
  foreign.MultiSegmentJob();
  // The folder goes to another id while the process still runs as root. Root could read it all the
  // same, so the refusal must come from comparing owners, not from a failed open.
  ASSERT_EQ(::chown(foreign.folder.Path().c_str(), 65534, 65534), 0);
  EXPECT_NE(FailureOf([&] {
              SendSession::OpenWorkFolder(SystemPlatform(), foreign.folder.Path());
            }).find("belongs to another user"),
            std::string::npos);
}

// The alignment cut's settings are read from Config.ini and a choice goes over each; a saved
// TURNKNIFE=0 with an offset is a cutter that turns the blade itself, no problem.
TEST(SendSession, AlignmentCutAndTurnKnifeSettingsAreReadAndChosen) {
  WorkFolder work;
  work.MultiSegmentJob();
  TestFolder::Write(work.Path("Config.ini"),
                    *TestFolder::Read(work.Path("Config.ini")) +
                        "[SENDER]\r\nKNIFEOFFSET=0.5\r\nTURNKNIFE=0\r\nALIGNCUT=0\r\n"
                        "ALIGNCUTLENGTH=4\r\nALIGNCUTGAP=3\r\n");
  const auto session = SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path());
  SendChoices choices;
  choices.alignCut = true;
  choices.alignGapMm = 1.5;
  // The choice turns on the cut that ALIGNCUT=0 turns off and replaces the gap of 3 with 1.5. The
  // length is not chosen, so the saved 4 stays.
  session->Choose(choices);
  const SendOptions& send = session->Settings().send;
  EXPECT_FALSE(TurnsKnife(send));
  EXPECT_TRUE(CutsAlignment(send));
  EXPECT_EQ(send.alignCutMm, 4);
  EXPECT_EQ(send.alignGapMm, 1.5);
  SendChoices turn;
  // Now the choice overrides TURNKNIFE=0. It needs no offset of its own, because the saved 0.5
  // serves.
  turn.turnKnife = true;
  session->Choose(turn);
  EXPECT_TRUE(TurnsKnife(session->Settings().send));
}

// The job is cut in strips at its marks, which is why saved copies and weeding are refused here. A
// saved value is judged after the choices have gone over it: PORT=usb:1 does no harm once a port
// is chosen, nor COPIES=2 once one copy is.
TEST(SendSession, SavedSettingsThatCannotBeUsedNameTheirKey) {
  struct Case {
    const char* name;
    std::string section;
    SendChoices choices;
    const char* problem;  // empty: accepted
  };
  SendChoices port;
  port.port = "file:/dev/null";
  SendChoices turn;
  turn.turnKnife = true;
  SendChoices oneCopy;
  oneCopy.copies = 1;
  const Case cases[] = {
      {"a port that cannot be read", "PORT=usb:1\r\n", {}, "[SENDER] PORT=usb:1: takes"},
      {"the same replaced by a choice", "PORT=usb:1\r\n", port, ""},
      {"a port longer than a value may be",
       "PORT=file:" + std::string(600, 'x') + "\r\n",
       {},
       "PORT=file:xxx"},
      {"turn knife without an offset", "TURNKNIFE=1\r\n", {}, "TURNKNIFE=1 needs a knife offset"},
      {"a baud rate in words", "BAUD=fast\r\n", {}, "BAUD=fast: takes a number"},
      {"a speed in mm/s", "SPEED=300\r\n", {}, "[SENDER] SPEED=300: takes a number from 0 to 80"},
      {"a speed in part", "SPEED=12.5\r\n", {}, "[SENDER] SPEED=12.5: takes a whole number"},
      {"a force beyond any cutter's",
       "FORCE=601\r\n",
       {},
       "FORCE=601: takes a number from 0 to 600"},
      {"a force below nothing", "FORCE=-1\r\n", {}, "FORCE=-1: takes a number from 0"},
      {"both as far as they go", "SPEED=80\r\nFORCE=600\r\n", {}, ""},
      {"passes by halves", "PASSES=1.5\r\n", {}, "PASSES=1.5: takes a whole number"},
      {"no copies at all", "COPIES=0\r\n", {}, "COPIES=0: takes a number from 1 to 100"},
      {"copies along a third axis", "COPYAXIS=z\r\n", {}, "COPYAXIS=z: takes x (across) or y"},
      {"copies of a job cut at its marks",
       "COPIES=2\r\n",
       {},
       "COPIES=2: copies are for direct cuts only; this job is cut at its registration marks"},
      {"the same, one copy chosen", "COPIES=2\r\n", oneCopy, ""},
      {"a weed box round strips cut apart",
       "WEEDBOX=1\r\n",
       {},
       "WEEDBOX=1: weeding is for a job cut in one piece"},
      {"weed lines too", "WEEDLINES=1\r\n", {}, "WEEDLINES=1: weeding is for a job cut in one"},
      {"the cut order and passes go with any job", "CUTORDER=1\r\nPASSES=3\r\n", {}, ""},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.MultiSegmentJob();
    TestFolder::Write(work.Path("Config.ini"),
                      *TestFolder::Read(work.Path("Config.ini")) + "[SENDER]\r\n" + c.section);
    // Unusable settings do not stop the folder from opening. The error waits for Choose, so the
    // caller still has the chance to replace the value.
    const auto session = SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path());
    const std::string failure = FailureOf([&] { session->Choose(c.choices); });
    if (*c.problem == '\0') {
      EXPECT_EQ(failure, "") << c.name;
      continue;
    }
    EXPECT_NE(failure.find(c.problem), std::string::npos) << c.name << ": " << failure;
    EXPECT_NE(failure.find(work.Path("Config.ini")), std::string::npos) << c.name;
  }
  // The caller's own choice that does not go with the rest is the caller's error.
  WorkFolder work;
  work.MultiSegmentJob();
  {
    const auto session = SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path());
    // The same wish as TURNKNIFE=1 in the file, but here it is the caller's, so the error is a
    // ChoiceError and not one that points at Config.ini.
    EXPECT_THROW(session->Choose(turn), ChoiceError);
  }
  // Each names the setting in the way, for the caller to name its own option.
  SendChoices copies, weed;
  copies.copies = 2;
  weed.weedLines = true;
  // The key is that of the setting in the way, not always the one chosen: turning the knife
  // without an offset names the knife offset.
  for (const auto& [choices, key] :
       {std::pair{turn, keys::kKnifeOffset}, std::pair{copies, keys::kCopies},
        std::pair{weed, keys::kWeedLines}}) {
    try {
      // The session is a temporary, gone by the time the handler runs, so the next round can open
      // the folder again.
      SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path())->Choose(choices);
      ADD_FAILURE() << key;
    } catch (const ChoiceError& wrong) {
      EXPECT_EQ(wrong.Key(), key);
    }
  }
}

// A direct cut takes copies, the cut order and weeding from Config.ini; what is planned shows
// them (a work folder's job with its saved settings, as the senders' windows send it).
TEST(SendSession, SavedCopiesOrderAndWeedingPlanADirectCut) {
  WorkFolder work;
  work.Write("Config.ini",
             "[SYS]\r\nLANG=EN\r\n[SENDER]\r\nCOPIES=2\r\nCOPYAXIS=y\r\nCOPYSPACING=0\r\n"
             "CUTORDER=1\r\nWEEDBOX=1\r\nWEEDMARGIN=1\r\n");
  work.Write("Bladesend1.tmp",
             "DB0,0,400,400;\r\n;;;PU0,0;PD400,0,400,400,0,400,0,0;PU100,100;PD300,100,300,300,"
             "100,300,100,100;");
  const auto session = SendSession::OpenWorkFolder(SystemPlatform(), work.folder.Path());
  session->Choose({});
  const SendOptions& send = session->Settings().send;
  EXPECT_TRUE(send.cutOrder && send.weedBox);
  EXPECT_EQ(send.copies, 2);
  // Both counters, then both outlines, which meet at (0, 400): one pen-down run; then the box.
  EXPECT_EQ(AllBytes(session->GetJob(), send),
            "PU100,300;PD100,100,300,100,300,300,100,300;PU100,500;PD300,500,300,700,100,700,100,"
            "500;PU0,400;PD0,0,400,0,400,400,0,400,400,400,400,800,0,800,0,400;"
            "PU-40,-40;PD440,-40,440,840,-40,840,-40,-40;PU;");
}

TEST(SendSession, AFilePortNeverNamesOneOfTheJobsOwnFiles) {
  WorkFolder work;
  work.MultiSegmentJob();
  const std::string folder = work.folder.Path();
  // The second target leaves the folder and comes back in, so comparing paths as text would miss
  // it. Config.ini counts as one of the job's files too.
  for (const std::string& target :
       {work.Path("f2.plt"),
        folder + "/../" + std::filesystem::path(folder).filename().string() + "/MS.plt",
        work.Path("Config.ini")}) {
    const auto session = SendSession::OpenWorkFolder(SystemPlatform(), folder);
    SendChoices choices;
    choices.port = "file:" + target;
    session->Choose(choices);
    session->Plan();
    // Choosing the port and planning both pass; Connect is where the target is compared with the
    // job's files, before anything is opened for writing.
    EXPECT_EQ(MessageOf([&] { session->Connect(); }), kUnknownPort) << target;
  }
  // Opening the file for output would already have emptied it, so its bytes are checked and not
  // just its presence.
  EXPECT_EQ(*TestFolder::Read(work.Path("f2.plt")), kStrip2);
}

TEST(SendSession, SerialPortNamesInTheirNaturalOrder) {
  // A name needs a known prefix followed by digits alone, which drops tty0, ttyS, ttySx1 and null.
  // Numbers are ordered by value, so ttyS2 precedes ttyS10, though text order says otherwise. The
  // long one exceeds a signed 64-bit integer and must still sort last among the ttyS names.
  EXPECT_EQ(SerialDeviceNames({"ttyS10", "ttyUSB0", "tty0", "ttyS99999999999999999999", "ttyS2",
                               "ttyS", "ttyACM1", "ttySx1", "null"}),
            (std::vector<std::string>{"ttyACM1", "ttyS2", "ttyS10", "ttyS99999999999999999999",
                                      "ttyUSB0"}));
}

}  // namespace
}  // namespace kerfline::sender
