// The job commands' shared failure path.
#include "shell/Command.h"

#include <exception>

namespace kerfline {

// Catches a command body's std::exception and returns the toolbar to ready; a body that ends
// normally gets no AfterSend from here.
void RunCommand(Toolbar& toolbar, const std::function<void(bool& documentReached)>& body) {
  bool documentReached = false;
  try {
    body(documentReached);
  } catch (const std::exception&) {
    // The body set the flag through a reference, so its value outlives the throw.
    if (!documentReached) toolbar.ShowMessage(kNoDocumentMessage, MessageIcon::kWarning);
    toolbar.AfterSend();
  }
}

}  // namespace kerfline
