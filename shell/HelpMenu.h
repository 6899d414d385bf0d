// The six actions of the Help menu: tutorial players started, help pages opened.
#pragma once

#include "platform/Platform.h"
#include "shell/Toolbar.h"
#include "shell/WindowLayout.h"

namespace kerfline {

enum class HelpOpening { kStartProgram, kShellOpen };

struct HelpAction {
  MenuId item;
  const char* folder;  // below the program folder; "" for the program folder itself
  const char* file;
  HelpOpening opening;
};

inline constexpr HelpAction kHelpActions[] = {
    {MenuId::kTraceContour, "", "lesson1.exe", HelpOpening::kStartProgram},
    {MenuId::kAddMark, "", "lesson2.exe", HelpOpening::kStartProgram},
    {MenuId::kCut, "", "lesson3.exe", HelpOpening::kStartProgram},
    {MenuId::kContour, "", "lesson4.exe", HelpOpening::kStartProgram},
    {MenuId::kImprove, "Help", "add nodes.html", HelpOpening::kShellOpen},
    {MenuId::kProblemHelp, "Help", "Product Help.html", HelpOpening::kShellOpen},
};

// Runs the action of a Help menu item; false when item is none of them. A tutorial player
// that cannot be started is reported in a warning box; a page the shell cannot open is not.
bool RunHelpAction(Platform& platform, MessageSink& messages, MenuId item);

}  // namespace kerfline
