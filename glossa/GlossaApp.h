// Glossa's application class: the framework's application, with no name, no handlers and no start-up of its own.
#pragma once

#include "glossa/WinApp.h"

namespace kerfline {

class CGlossaApp : public WinApp {
 public:
  CGlossaApp();
  const MessageMap& GetMessageMap() const override;

  // Empty: every message goes on to the base class's map.
  static constexpr MessageMap kMessageMap{&WinApp::kMessageMap, {}};
};

}  // namespace kerfline
