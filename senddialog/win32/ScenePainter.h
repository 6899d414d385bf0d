// The sender's preview scene drawn with GDI into a rectangle of a window or a bitmap: to scale, y up, the whole job fitted in.
#pragma once

#include <windows.h>

#include "sender/PreviewScene.h"

namespace kerfline::senddialog {

// The colours of a drawn scene: strokes dark on white, pen-up moves faint, the holder path thin
// in the colour `kerfline preview --sent` gives it.
struct ScenePalette {
  COLORREF background = RGB(0xFF, 0xFF, 0xFF);
  COLORREF cut = RGB(0x1A, 0x1A, 0x1A);
  COLORREF move = RGB(0xC0, 0xC0, 0xC0);
  COLORREF markBox = RGB(0x00, 0x80, 0x00);
  COLORREF seam = RGB(0x00, 0x60, 0xE0);
  COLORREF holder = RGB(0xFF, 0x00, 0xFF);
};

// Pixels kept free inside the rectangle, so that a stroke on the job's edge is not lost under
// the frame around it.
inline constexpr int kSceneMargin = 4;

// Where the scene's plotter units land in the rectangle: the extent scaled alike in x and y to
// fit the rectangle less its margin, centred, y up.
class SceneFit {
 public:
  SceneFit(const PlotBox& extent, const RECT& area, int margin = kSceneMargin);
  POINT ToPixel(const sender::Point& point) const;
  double Scale() const noexcept { return scale_; }  // pixels per plotter unit

 private:
  double scale_ = 0;
  double originX_ = 0, originY_ = 0;  // the pixel of the extent's left bottom corner
  double left_ = 0, bottom_ = 0;
};

// Fills area with the background and draws, in this order, the pen-up moves, the mark boxes,
// the seams, the cut strokes and the holder path over them. Nothing is drawn outside area; the
// device context is left as it was found.
void PaintPreviewScene(HDC dc, const RECT& area, const sender::PreviewScene& scene,
                       const ScenePalette& palette = {});

}  // namespace kerfline::senddialog
