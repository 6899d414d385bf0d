// Cutter profiles in Config.ini: their names, saved and listed, and taken by a session between [SENDER] and the caller's choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sender/SendSession.h"
#include "sender/SenderProfiles.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

// A name becomes part of a section header, [SENDER.name], and an entry in a list parted by commas.
// A bracket or a comma would therefore break the file's own syntax. The limit is tried from both
// sides: 32 characters pass, 33 do not.
TEST(SenderProfiles, NamesAreWhatASectionNameCanHold) {
  struct Case {
    std::string name;
    const char* problem;  // a part of it; empty: a name
  };
  const Case cases[] = {
      {"Roland GX-24", ""},
      {"redsail_720", ""},
      {std::string(kMostProfileNameChars, 'x'), ""},
      {std::string(kMostProfileNameChars + 1, 'x'), "at most 32 characters"},
      {"", "needs a name"},
      {"SENDER]", "only letters"},
      {"a.b", "only letters"},
      {"a,b", "only letters"},
      {"a=b", "only letters"},
      {"caf\xc3\xa9", "only letters"},
      {" lead", "neither begins nor ends with a space"},
      {"trail ", "neither begins nor ends with a space"},
  };
  for (const Case& c : cases) {
    // An empty answer means the name can be used; otherwise the text is the reason, ready to be
    // shown.
    const std::string problem = ProfileNameProblem(c.name);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

TEST(SenderProfiles, SavedUnderANameAndListedOnceWhateverTheLetterCase) {
  WorkFolder work;
  work.MultiSegmentJob();
  const std::string ini = work.Path("Config.ini");
  Platform& platform = SystemPlatform();
  SenderSettings roland;
  roland.port = "serial:/dev/ttyUSB0";
  roland.send.speedCmPerS = 20;
  SenderSettings redsail;
  redsail.port = "tcp:cutter.local:9100";
  redsail.send.forceGrams = 300;
  // Filled with the reason when a save returns false, which is why each ASSERT_TRUE prints it.
  std::string failure;
  ASSERT_TRUE(SaveSenderProfile(platform, ini, "Roland", roland, failure)) << failure;
  ASSERT_TRUE(SaveSenderProfile(platform, ini, "Redsail 720", redsail, failure)) << failure;
  roland.send.speedCmPerS = 30;
  // Differs from the first name in letter case alone, so it has to overwrite that profile. The
  // list keeps its two entries and the first spelling, while reading Roland now gives 30 and not
  // 20.
  ASSERT_TRUE(SaveSenderProfile(platform, ini, "ROLAND", roland, failure)) << failure;

  EXPECT_EQ(ReadProfileNames(platform, ini).names,
            (std::vector<std::string>{"Roland", "Redsail 720"}));
  EXPECT_EQ(ReadSenderSettings(platform, ini, "Roland").settings.send.speedCmPerS, 30);
  EXPECT_EQ(ReadSenderSettings(platform, ini, "Redsail 720").settings.port, redsail.port);
  // [SENDER] itself is none of them; the toolbar's sections stay as they were.
  EXPECT_EQ(ReadSenderSettings(platform, ini).settings.port, "");
  // Saving rewrites parts of a file shared with the toolbar, so a value from one of its sections
  // is read back.
  EXPECT_EQ(platform.ReadProfileInt("PLT", "NUM", 0, ini), 3);

  EXPECT_FALSE(SaveSenderProfile(platform, ini, "a.b", roland, failure));
  EXPECT_NE(failure.find("only letters"), std::string::npos) << failure;
}

TEST(SenderProfiles, ListsThatCannotBeReadAndListsWithoutRoomAreSaid) {
  struct Case {
    const char* name;
    std::string list;
    const char* problem;
  };
  const Case cases[] = {
      {"a name no section can have", "Roland,a.b", "only letters"},
      {"an empty name between two", "Roland,,Redsail", "needs a name"},
      {"longer than a value may be", std::string(600, 'x'), "longer than"},
  };
  Platform& platform = SystemPlatform();
  for (const Case& c : cases) {
    WorkFolder work;
    work.MultiSegmentJob();
    const std::string ini = work.Path("Config.ini");
    // Written past SaveSenderProfile, which would refuse such names; a list edited by hand can
    // hold them.
    platform.WriteProfileValue(kSettingsSection, kProfilesKey, c.list, ini);
    const ProfileNames read = ReadProfileNames(platform, ini);
    // One bad entry makes the whole list unreadable: Roland is a good name, yet it is not returned
    // alone. The problem says why.
    EXPECT_TRUE(read.names.empty()) << c.name;
    ASSERT_TRUE(read.problem) << c.name;
    EXPECT_EQ(read.problem->key, kProfilesKey);
    EXPECT_NE(read.problem->reason.find(c.problem), std::string::npos)
        << c.name << ": " << read.problem->reason;
    std::string failure;
    // Roland would be accepted as a name; it is the unreadable list that stops the save.
    EXPECT_FALSE(SaveSenderProfile(platform, ini, "Roland", {}, failure)) << c.name;
  }
  // Names that fill the list: the next is refused, and nothing of it is written.
  WorkFolder work;
  work.MultiSegmentJob();
  const std::string ini = work.Path("Config.ini");
  std::string failure;
  size_t saved = 0;
  // Each name has 32 characters and differs in its last letter, so none replaces an earlier one.
  // When the loop ends, saved is both the number stored and the index of the name refused.
  while (SaveSenderProfile(platform, ini, std::string(31, 'a') + char('A' + saved), {}, failure)) {
    ++saved;
  }
  // Names of 32 characters need a comma between them, so n names take 33n - 1. Three take 98: (98
  // + 1) / 33 is 3, while with room for 97 the division gives 2.
  EXPECT_EQ(saved, (kMostSettingChars + 1) / (32 + 1));
  EXPECT_NE(failure.find("no room for another profile"), std::string::npos) << failure;
  EXPECT_EQ(ReadProfileNames(platform, ini).names.size(), saved);
  char buffer[8];
  // The default comes back, four characters long, so the refused profile left no section behind. A
  // section without a list entry would be settings nobody could find.
  EXPECT_EQ(platform.ReadProfileString(ProfileSection(std::string(31, 'a') + char('A' + saved)),
                                       keys::kPort, "none", buffer, sizeof buffer, ini),
            4u);
}

// A profile's values go over [SENDER]'s and the caller's choices over both; a [SENDER] value
// the profile replaces is no longer in the way, one of its own is named with its section.
TEST(SenderProfiles, ASessionTakesAProfileBetweenTheSavedSettingsAndTheChoices) {
  WorkFolder work;
  work.MultiSegmentJob();
  const std::string ini = work.Path("Config.ini");
  Platform& platform = SystemPlatform();
  TestFolder::Write(ini,
                    *TestFolder::Read(ini) +
                        "[SENDER]\r\nPORT=usb:1\r\nBAUD=19200\r\nSPEED=10\r\n"
                        "PROFILES=Roland,Broken\r\n"
                        "[SENDER.Roland]\r\nPORT=serial:/dev/ttyUSB0\r\nSPEED=25\r\nFORCE=90\r\n"
                        "[SENDER.Broken]\r\nPORT=file:/dev/null\r\nFORCE=9000\r\n");
  // One session at a time holds the folder's lock.
  auto session = SendSession::OpenWorkFolder(platform, work.folder.Path());
  // Has to come before Choose, which puts the settings together. The name is matched without
  // regard to letter case, and Profile gives it back as the list spells it.
  session->UseProfile(platform, "roland");
  EXPECT_EQ(session->Profile(), "Roland");
  SendChoices choices;
  choices.forceGrams = 120;
  session->Choose(choices);
  const SenderSettings& settings = session->Settings();
  // The saved usb:1 would be refused by itself, but the profile's port has replaced it. The baud
  // rate, absent from the profile, comes from [SENDER]; speed 25 goes over 10; the chosen force
  // 120 goes over the profile's 90.
  EXPECT_EQ(settings.port, "serial:/dev/ttyUSB0");
  EXPECT_EQ(settings.line.baud, 19200u);
  EXPECT_EQ(settings.send.speedCmPerS, 25);
  EXPECT_EQ(settings.send.forceGrams, 120);

  // Released first, because in the assignment alone the new session would be opened while the old
  // one still held the folder's lock.
  session.reset();
  session = SendSession::OpenWorkFolder(platform, work.folder.Path());
  session->UseProfile(platform, "Broken");
  const std::string failure = [&]() -> std::string {
    try {
      // The bad force is noticed here and not in UseProfile, so a choice could still have replaced
      // it. The message names [SENDER.Broken], the section to correct.
      session->Choose({});
    } catch (const SenderError& error) {
      return error.Description();
    }
    return {};
  }();
  EXPECT_NE(failure.find(ini + " [SENDER.Broken] FORCE=9000: takes a number from 0 to 600"),
            std::string::npos)
      << failure;

  // A name not listed is the caller's error, naming those there are.
  session.reset();
  session = SendSession::OpenWorkFolder(platform, work.folder.Path());
  try {
    session->UseProfile(platform, "Graphtec");
    ADD_FAILURE() << "no error";
  } catch (const ChoiceError& error) {
    // The whole text is compared, since the list of existing profiles is what helps the caller
    // pick a right name.
    EXPECT_EQ(std::string(error.what()),
              "no profile \"Graphtec\" in " + ini + "; its profiles: Roland, Broken");
  }
  // The file lies beside a Config.ini that lists Roland, but a session opened on files takes no
  // profile from it.
  EXPECT_THROW(SendSession::OpenFiles({work.Path("f1.plt")})->UseProfile(platform, "Roland"),
               ChoiceError);
}

}  // namespace
}  // namespace kerfline::sender
