// The preview scene in GDI: the fit of the job into the rectangle, and each kind of line with its own pen.
#include "senddialog/win32/ScenePainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kerfline::senddialog {

SceneFit::SceneFit(const PlotBox& extent, const RECT& area, int margin)
    : left_(static_cast<double>(extent.left)), bottom_(static_cast<double>(extent.bottom)) {
  const double width = static_cast<double>(extent.right - extent.left);
  const double height = static_cast<double>(extent.top - extent.bottom);
  const double room = std::max(0, static_cast<int>(area.right - area.left) - 2 * margin);
  const double roomUp = std::max(0, static_cast<int>(area.bottom - area.top) - 2 * margin);
  // A job with no width (one vertical line) is fitted by its height alone, and so on; one point
  // is drawn at one pixel a unit.
  if (width > 0 && height > 0) {
    scale_ = std::min(room / width, roomUp / height);
  } else if (width > 0) {
    scale_ = room / width;
  } else if (height > 0) {
    scale_ = roomUp / height;
  } else {
    scale_ = 1;
  }
  originX_ = area.left + margin + (room - width * scale_) / 2;
  originY_ = area.bottom - margin - (roomUp - height * scale_) / 2;
}

POINT SceneFit::ToPixel(const sender::Point& point) const {
  // Rows grow downwards, plotter y upwards.
  return POINT{static_cast<LONG>(std::lround(originX_ + (point.x - left_) * scale_)),
               static_cast<LONG>(std::lround(originY_ - (point.y - bottom_) * scale_))};
}

namespace {

class Pen {
 public:
  Pen(int style, COLORREF colour) : pen_(CreatePen(style, 1, colour)) {}
  ~Pen() {
    if (pen_) DeleteObject(pen_);
  }
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  HPEN Get() const { return pen_; }

 private:
  HPEN pen_;
};

void DrawPath(HDC dc, const SceneFit& fit, const std::vector<sender::Point>& path,
              COLORREF colour) {
  if (path.empty()) return;
  std::vector<POINT> pixels;
  pixels.reserve(path.size());
  for (const sender::Point& point : path) pixels.push_back(fit.ToPixel(point));
  if (pixels.size() == 1) {
    // A stroke that goes down and up in one place still marks the sheet.
    SetPixel(dc, pixels[0].x, pixels[0].y, colour);
    return;
  }
  Polyline(dc, pixels.data(), static_cast<int>(pixels.size()));
  // Polyline leaves out the last pixel; a cut ends where it ends.
  SetPixel(dc, pixels.back().x, pixels.back().y, colour);
}

void DrawLine(HDC dc, const SceneFit& fit, const sender::Point& from, const sender::Point& to) {
  const POINT a = fit.ToPixel(from), b = fit.ToPixel(to);
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
}

}  // namespace

void PaintPreviewScene(HDC dc, const RECT& area, const sender::PreviewScene& scene,
                       const ScenePalette& palette) {
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  HBRUSH background = CreateSolidBrush(palette.background);
  FillRect(dc, &area, background);
  DeleteObject(background);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, GetStockObject(NULL_BRUSH));

  const SceneFit fit(scene.extent, area);
  const Pen move(PS_SOLID, palette.move), markBox(PS_DOT, palette.markBox),
      seam(PS_DASH, palette.seam), cut(PS_SOLID, palette.cut), holder(PS_SOLID, palette.holder);

  SelectObject(dc, move.Get());
  for (const sender::ScenePart& part : scene.parts) {
    for (const sender::SceneMove& step : part.moves) DrawLine(dc, fit, step.from, step.to);
  }
  SelectObject(dc, markBox.Get());
  for (const sender::ScenePart& part : scene.parts) {
    if (!part.markBox) continue;
    const PlotBox& box = *part.markBox;
    const POINT a = fit.ToPixel({static_cast<double>(box.left), static_cast<double>(box.top)});
    const POINT b = fit.ToPixel({static_cast<double>(box.right), static_cast<double>(box.bottom)});
    // Rectangle's right and bottom edges are outside what it draws.
    Rectangle(dc, a.x, a.y, b.x + 1, b.y + 1);
  }
  SelectObject(dc, seam.Get());
  for (const sender::SceneSeam& line : scene.seams) DrawLine(dc, fit, line.from, line.to);
  SelectObject(dc, cut.Get());
  for (const sender::ScenePart& part : scene.parts) {
    for (const auto& stroke : part.strokes) DrawPath(dc, fit, stroke, palette.cut);
  }
  SelectObject(dc, holder.Get());
  for (const sender::ScenePart& part : scene.parts) {
    for (const auto& path : part.holder) DrawPath(dc, fit, path, palette.holder);
  }
  // The pens go with this scope, after the context has let go of them.
  RestoreDC(dc, saved);
}

}  // namespace kerfline::senddialog
