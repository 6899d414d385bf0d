// The Help menu's actions and the window's menu table, on any system.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "shell/HelpMenu.h"
#include "shell/WindowLayout.h"
#include "tests/foundation/FakePlatform.h"

namespace kerfline {
namespace {

// The icon is checked inside the sink, so a message with another icon fails whichever test it
// appears in.
class RecordedMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text, MessageIcon icon) override {
    // The text arrives as a view that may not outlive the call, so a string is made from it.
    texts.emplace_back(text);
    EXPECT_EQ(icon, MessageIcon::kWarning);
  }
  std::vector<std::string> texts;
};

// A system on which no program can be started.
class NoProgramsPlatform : public FakePlatform {
 public:
  // The attempt is recorded before the throw, as a start that fails is still a call made.
  void StartProcess(const std::string& path) override {
    calls.push_back("start " + path);
    throw FileNotFoundError(path);
  }
};

TEST(HelpMenu, EachItemStartsItsTutorialOrOpensItsPageFromTheProgramFolder) {
  struct Case {
    MenuId item;
    std::string call;
  };
  const std::string folder = "C:\\Program";
  // The two pages are looked for in the Help folder, the tutorials directly in the program folder.
  const std::string help = JoinPath(folder, "Help");
  for (const Case& c :
       {Case{MenuId::kTraceContour, "start " + JoinPath(folder, "lesson1.exe")},
        Case{MenuId::kAddMark, "start " + JoinPath(folder, "lesson2.exe")},
        Case{MenuId::kCut, "start " + JoinPath(folder, "lesson3.exe")},
        Case{MenuId::kContour, "start " + JoinPath(folder, "lesson4.exe")},
        Case{MenuId::kImprove, "open " + JoinPath(help, "add nodes.html")},
        Case{MenuId::kProblemHelp, "open " + JoinPath(help, "Product Help.html")}}) {
    FakePlatform platform;
    platform.programFolder = folder;
    RecordedMessages messages;
    EXPECT_TRUE(RunHelpAction(platform, messages, c.item)) << c.call;
    // The platform is new for each item and the whole list is compared, so one start or open must
    // be the only call. Even a check that the file exists beforehand would fail here.
    EXPECT_EQ(platform.calls, std::vector<std::string>{c.call});
    EXPECT_TRUE(messages.texts.empty()) << c.call;
  }
}

TEST(HelpMenu, OtherItemsAreNoHelpAction) {
  // Some names are close to those of help items: kCut and kContour start tutorials, while kCutout
  // and kContourout must return false and leave platform and messages untouched.
  for (MenuId item : {MenuId::kHelp, MenuId::kOperationVideo, MenuId::kCutout, MenuId::kCutPolt,
                      MenuId::kContourout}) {
    FakePlatform platform;
    RecordedMessages messages;
    EXPECT_FALSE(RunHelpAction(platform, messages, item)) << static_cast<unsigned>(item);
    EXPECT_TRUE(platform.calls.empty());
    EXPECT_TRUE(messages.texts.empty());
  }
}

TEST(HelpMenu, TutorialThatCannotStartIsReportedWithTheReason) {
  NoProgramsPlatform platform;
  RecordedMessages messages;
  // The result is true even though the start throws: the item counts as handled, and the error
  // must not leave RunHelpAction.
  EXPECT_TRUE(RunHelpAction(platform, messages, MenuId::kContour));
  const std::string path = JoinPath(platform.programFolder, "lesson4.exe");
  // Exactly one message is expected: the fixed sentence, a line break, then the text of the same
  // error built anew for lesson4.exe.
  EXPECT_EQ(messages.texts, std::vector<std::string>{"The tutorial could not be started.\r\n" +
                                                     std::string(FileNotFoundError(path).what())});
}

// The window builds its menus in table order, so a submenu must exist before its items.
TEST(WindowLayout, MenusComeBeforeTheirItemsAndEveryHelpActionHasAnItem) {
  // No table row makes kTopLevel, so it is put in beforehand as the parent that the first entries
  // need.
  std::set<MenuId> made = {MenuId::kTopLevel};
  for (const MenuEntry& entry : kMenuTable) {
    EXPECT_TRUE(made.contains(entry.parent)) << entry.name;
    // The id goes in after its parent was looked up, so an entry that names itself as parent fails
    // the check above. A repeated id makes insert return false in second.
    EXPECT_TRUE(made.insert(entry.id).second) << entry.name << " twice";
  }
  // By now the set holds each id in the table. A help action whose item is not among them could
  // not be chosen from the menus.
  for (const HelpAction& action : kHelpActions) {
    EXPECT_TRUE(made.contains(action.item)) << action.file;
  }
}

}  // namespace
}  // namespace kerfline
