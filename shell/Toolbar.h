// What a job command needs of the toolbar window: the busy state and message boxes.
#pragma once

#include <string_view>

#include "platform/Platform.h"

namespace kerfline {

// Where modal messages go: a message box in the window, a line on a terminal, a test's record.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::string_view text, MessageIcon icon) = 0;
};

class Toolbar : public MessageSink {
 public:
  virtual void BeforeSend() = 0;  // busy: buttons hidden and disabled, banner shown
  virtual void AfterSend() = 0;   // ready again
};

}  // namespace kerfline
