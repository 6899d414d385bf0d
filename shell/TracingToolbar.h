// A toolbar without a window: its events become lines, for the command line and the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Toolbar.h"

namespace kerfline {

// A message box's text on one line: CR LF and lone CR or LF become one space each.
std::string OneLine(std::string_view text);

// Every event is kept in events and handed to the listener as a line: "busy", "ready",
// "message TEXT", and whatever else its owner adds through Event ("start PATH" when a program
// starts, "skip PLACE ERROR" for a skipped step).
class TracingToolbar final : public Toolbar {
 public:
  using EventListener = std::function<void(const std::string& line)>;
  // Hears each message box, with its text as the event line holds it, before the event.
  using MessageListener = std::function<void(const std::string& text, MessageIcon icon)>;
  enum class MessageForm { kAsShown, kOneLine };

  explicit TracingToolbar(EventListener onEvent = {}, MessageListener onMessage = {},
                          MessageForm form = MessageForm::kAsShown)
      : onEvent_(std::move(onEvent)), onMessage_(std::move(onMessage)), form_(form) {}

  void BeforeSend() override { Event("busy"); }
  void AfterSend() override { Event("ready"); }
  void ShowMessage(std::string_view text, MessageIcon icon) override;
  void Event(std::string line);

  std::vector<std::string> events;

 private:
  EventListener onEvent_;
  MessageListener onMessage_;
  MessageForm form_;
};

}  // namespace kerfline
