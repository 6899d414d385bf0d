// The exact order of the steps between the ready and the busy toolbar.
#include "shell/BusyState.h"

namespace kerfline {

// Switches the toolbar in an order that keeps the banner and the two buttons from showing
// together: the buttons go before the window widens, and the banner goes before it narrows and
// they return.
void BeforeSend(ToolbarControls& controls) {
  controls.SetVisible(ToolbarControl::kImage2, false);
  controls.SetVisible(ToolbarControl::kImage4, false);
  controls.SetEnabled(ToolbarControl::kImage2, false);
  controls.SetEnabled(ToolbarControl::kImage4, false);
  controls.SetOuterWidth(kBusyWidthTwips);
  controls.SetVisible(ToolbarControl::kImage7, true);
}

void AfterSend(ToolbarControls& controls) {
  controls.SetVisible(ToolbarControl::kImage7, false);
  controls.SetOuterWidth(kReadyWidthTwips);
  controls.SetVisible(ToolbarControl::kImage2, true);
  controls.SetVisible(ToolbarControl::kImage4, true);
  controls.SetEnabled(ToolbarControl::kImage2, true);
  controls.SetEnabled(ToolbarControl::kImage4, true);
}

}  // namespace kerfline
