// A message sink that keeps every text shown, for the splitter's tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

namespace kerfline::testing {

class RecordedMessages : public MessageSink {
 public:
  void ShowMessage(std::string_view text, MessageIcon icon) override {
    texts.emplace_back(text);
    icons.push_back(icon);
  }
  std::vector<std::string> texts;
  std::vector<MessageIcon> icons;
};

}  // namespace kerfline::testing
