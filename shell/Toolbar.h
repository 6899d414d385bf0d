// What a job command needs of the toolbar window: the busy state and message boxes.
#pragma once

#include <string_view>

#include "platform/Messages.h"

namespace kerfline {

class Toolbar : public MessageSink {
 public:
  virtual void BeforeSend() = 0;  // busy: buttons hidden and disabled, banner shown
  virtual void AfterSend() = 0;   // ready again
};

}  // namespace kerfline
