// Modal messages to the user: the icon of a box, and where a message goes.
#pragma once

#include <string_view>

namespace kerfline {

// Icon of a message box; every box has one OK button and the program's title as caption.
enum class MessageIcon { kNone, kWarning };

// Where modal messages go: a message box in the window, a line on a terminal, a test's record.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::string_view text, MessageIcon icon) = 0;
};

}  // namespace kerfline
