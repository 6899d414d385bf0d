// Glossa's application class.
#include "glossa/GlossaApp.h"

namespace kerfline {

CGlossaApp::CGlossaApp() : WinApp(nullptr) {}

const MessageMap& CGlossaApp::GetMessageMap() const { return kMessageMap; }

}  // namespace kerfline
