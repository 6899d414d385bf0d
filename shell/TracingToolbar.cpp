// The window-less toolbar's events as lines.
#include "shell/TracingToolbar.h"

namespace kerfline {

// Turns toolbar calls into text lines that Event stores and passes to the listener, if one is set;
// ShowMessage first shapes its text by form_.
std::string OneLine(std::string_view text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the CR of a CR LF pair so that its LF alone makes the space: "a\r\nb" becomes "a b",
    // while "a\n\nb" gets two spaces.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
  }
  return line;
}

void TracingToolbar::ShowMessage(std::string_view text, MessageIcon icon) {
  const std::string shown = form_ == MessageForm::kOneLine ? OneLine(text) : std::string(text);
  if (onMessage_) onMessage_(shown, icon);
  Event("message " + shown);
}

void TracingToolbar::Event(std::string line) {
  // Stored first, so a listener that looks at events finds this line already there.
  events.push_back(line);
  if (onEvent_) onEvent_(line);
}

}  // namespace kerfline
