// The toolbar's ready and busy states as the steps that switch its controls, for any window.
#pragma once

namespace kerfline {

enum class ToolbarControl { kImage2, kImage4, kImage7 };

// Outer widths of the toolbar window, in twips.
inline constexpr int kReadyWidthTwips = 1125;
inline constexpr int kBusyWidthTwips = 2650;

// The window side of the busy state: a real window, or a test's record of the steps.
class ToolbarControls {
 public:
  virtual ~ToolbarControls() = default;
  virtual void SetVisible(ToolbarControl control, bool visible) = 0;
  virtual void SetEnabled(ToolbarControl control, bool enabled) = 0;
  virtual void SetOuterWidth(int twips) = 0;
};

// Hides and disables both buttons, widens the window and shows the busy banner.
void BeforeSend(ToolbarControls& controls);
// Hides the banner, narrows the window and shows and enables both buttons. There is no
// nesting count: one call returns the window to ready whatever came before.
void AfterSend(ToolbarControls& controls);

}  // namespace kerfline
