// The toolbar window as designed: its place and size, its four pictures, its hidden menus.
#pragma once

#include "shell/Resource.h"

namespace kerfline {

// Lengths in twips (1/1440 inch), converted to pixels at the screen's resolution.
inline constexpr int kWindowLeftTwips = 900;
inline constexpr int kWindowTopTwips = 2300;
inline constexpr int kClientWidthTwips = 1035;
inline constexpr int kClientHeightTwips = 660;

// The picture controls; the number is also the control's child window id.
enum class ImageId : int { kImage2 = 2, kImage4 = 4, kImage7 = 7, kImageAddNode = 8 };
enum class PictureKind { kIcon, kBitmap };

struct ImageLayout {
  ImageId id;
  const char* name;
  int left, top, width, height;  // twips, inside the client area
  bool visibleAtStart;
  PictureKind kind;
  int resource;                     // IDI_ or IDB_ of Resource.h
  int pictureWidth, pictureHeight;  // pixels
  const char* tooltip;              // nullptr: none
};

// In creation order, which is also the order they are stacked in.
inline constexpr ImageLayout kImageLayout[] = {
    {ImageId::kImage2, "Image2", 100, 120, 480, 480, true, PictureKind::kIcon, IDI_CUT, 32, 32,
     "Cut/Cut Contour(Select object(s) to be cut)"},
    {ImageId::kImage4, "Image4", 600, 165, 360, 360, true, PictureKind::kIcon, IDI_HELP, 24, 24,
     "Help"},
    {ImageId::kImage7, "Image7", 0, 150, 2595, 360, false, PictureKind::kBitmap, IDB_BUSY, 173, 24,
     nullptr},
    {ImageId::kImageAddNode, "Image_AddNode", 480, 600, 480, 480, false, PictureKind::kBitmap,
     IDB_ADDNODE, 32, 32, nullptr},
};

// Menu items; the number is the command id a menu item sends (WM_COMMAND), so that any item,
// the hidden CutPolt and Contourout among them, can be invoked by a message.
enum class MenuId : unsigned {
  kTopLevel = 0,
  kHelp = 100,
  kOperationVideo = 110,
  kTraceContour = 111,
  kAddMark = 112,
  kCut = 113,
  kContour = 114,
  kImprove = 115,
  kProblemHelp = 120,
  kCutout = 200,
  kCutPolt = 201,
  kContourout = 202,
};

struct MenuEntry {
  MenuId id;
  const char* name;
  const char* caption;
  MenuId parent;  // an item with children is a submenu; parents come before their children
};

// Both top-level menus are hidden: the window has no menu bar, Help only pops up from Image4
// and Cutout is never shown. No item has a shortcut key.
inline constexpr MenuEntry kMenuTable[] = {
    {MenuId::kHelp, "Help", "Help", MenuId::kTopLevel},
    {MenuId::kOperationVideo, "OperationVideo", "Operation Help", MenuId::kHelp},
    {MenuId::kTraceContour, "TraceContour", "How to create a image outline?",
     MenuId::kOperationVideo},
    {MenuId::kAddMark, "AddMark", "How to add the Mark to the vector image?",
     MenuId::kOperationVideo},
    {MenuId::kCut, "Cut", "How to cut out the image directly?", MenuId::kOperationVideo},
    {MenuId::kContour, "Contour", "How to cut out the contour?", MenuId::kOperationVideo},
    {MenuId::kImprove, "Improve", "How to improve the accuracy by adding nodes?",
     MenuId::kOperationVideo},
    {MenuId::kProblemHelp, "ProblemHelp", "Problem Help", MenuId::kHelp},
    {MenuId::kCutout, "Cutout", "Cutout", MenuId::kTopLevel},
    {MenuId::kCutPolt, "CutPolt", "Cut/Polt", MenuId::kCutout},
    {MenuId::kContourout, "Contourout", "Cut Contour", MenuId::kCutout},
};

}  // namespace kerfline
