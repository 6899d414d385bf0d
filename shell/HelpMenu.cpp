// Starts the tutorial players and opens the help pages from the program folder.
#include "shell/HelpMenu.h"

#include <exception>
#include <string>

namespace kerfline {

bool RunHelpAction(Platform& platform, MessageSink& messages, MenuId item) {
  for (const HelpAction& action : kHelpActions) {
    if (action.item != item) continue;
    // From the program folder, whatever the current directory is.
    std::string path = platform.ProgramFolder();
    if (*action.folder) path = JoinPath(path, action.folder);
    path = JoinPath(path, action.file);
    if (action.opening == HelpOpening::kShellOpen) {
      platform.ShellOpen(path);
    } else {
      try {
        platform.StartProcess(path);
      } catch (const std::exception& error) {
        messages.ShowMessage("The tutorial could not be started.\r\n" + std::string(error.what()),
                             MessageIcon::kWarning);
      }
    }
    return true;
  }
  return false;
}

}  // namespace kerfline
