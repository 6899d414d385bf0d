// The names the toolbar shell itself owns: its work folder, its settings file, the files it clears.
#pragma once

namespace kerfline {

// The work folder under the temp path, shared with the senders.
inline constexpr const char* kWorkFolderName = "Kerfline-CUT-8.4.2";
// The settings file in the work folder, read by the senders too.
inline constexpr const char* kSettingsFileName = "Config.ini";
// Files other programs leave beside the toolbar program, deleted when it closes.
inline constexpr const char* kLeftoverFiles[] = {"dbposxy.txt", "dbposxy1.txt", "TB25.txt",
                                                 "TBHeight.txt"};

}  // namespace kerfline
