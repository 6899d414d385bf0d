// The exact steps between the ready and the busy toolbar, and the state they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/BusyState.h"

namespace kerfline {
namespace {

// Records each step and keeps the state the steps build up.
class RecordingControls : public ToolbarControls {
 public:
  void SetVisible(ToolbarControl control, bool visible) override {
    steps.push_back((visible ? "show " : "hide ") + Name(control));
    // The state is kept apart from the recorded steps, so Ready() and Busy() judge where a
    // sequence ends, whatever order led there.
    visible_[Index(control)] = visible;
  }
  void SetEnabled(ToolbarControl control, bool enabled) override {
    steps.push_back((enabled ? "enable " : "disable ") + Name(control));
    enabled_[Index(control)] = enabled;
  }
  void SetOuterWidth(int twips) override {
    steps.push_back("width " + std::to_string(twips));
    width = twips;
  }

  // Image7's enabled flag is left out here and in Busy(), since neither sequence of steps touches
  // it.
  bool Ready() const {
    return visible_[0] && visible_[1] && enabled_[0] && enabled_[1] && !visible_[2] &&
           width == kReadyWidthTwips;
  }
  bool Busy() const {
    return !visible_[0] && !visible_[1] && !enabled_[0] && !enabled_[1] && visible_[2] &&
           width == kBusyWidthTwips;
  }

  std::vector<std::string> steps;
  // Zero matches neither the ready nor the busy width, so both checks stay false until a step sets
  // one.
  int width = 0;

 private:
  // The enum's values serve as array indexes, so they must run 0, 1, 2 in the order Image2,
  // Image4, Image7.
  static int Index(ToolbarControl control) { return static_cast<int>(control); }
  static std::string Name(ToolbarControl control) {
    const char* names[] = {"Image2", "Image4", "Image7"};
    return names[Index(control)];
  }
  bool visible_[3] = {true, true, false};
  bool enabled_[3] = {true, true, true};
};

TEST(BusyStateTest, BeforeSendStepsInOrder) {
  RecordingControls controls;
  BeforeSend(controls);
  EXPECT_EQ(controls.steps,
            (std::vector<std::string>{"hide Image2", "hide Image4", "disable Image2",
                                      "disable Image4", "width 2650", "show Image7"}));
  EXPECT_TRUE(controls.Busy());
}

TEST(BusyStateTest, AfterSendStepsInOrder) {
  RecordingControls controls;
  AfterSend(controls);
  // The whole list is compared, so an extra, missing or swapped step fails. This is not BeforeSend
  // backwards: both buttons are shown before either is enabled.
  EXPECT_EQ(controls.steps,
            (std::vector<std::string>{"hide Image7", "width 1125", "show Image2", "show Image4",
                                      "enable Image2", "enable Image4"}));
  EXPECT_TRUE(controls.Ready());
}

TEST(BusyStateTest, NoNestingCount) {
  RecordingControls controls;
  BeforeSend(controls);
  // A second BeforeSend must leave the same busy state, and the single AfterSend below must end
  // it. With a nesting count, two calls would need two AfterSends and the first Ready() check
  // would fail.
  BeforeSend(controls);
  EXPECT_TRUE(controls.Busy());
  AfterSend(controls);
  EXPECT_TRUE(controls.Ready());
  AfterSend(controls);
  EXPECT_TRUE(controls.Ready());
}

}  // namespace
}  // namespace kerfline
