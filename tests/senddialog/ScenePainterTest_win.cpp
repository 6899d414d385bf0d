// The preview scene drawn with GDI into a memory bitmap: the fit, and each kind of line at the pixels it must reach, the rest left alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "senddialog/win32/ScenePainter.h"
#include "tests/window/Png.h"

namespace kerfline::senddialog {
namespace {

// The scale is the smaller of the two ratios of room to extent, and the room left on the other
// axis is halved on both sides. For the job 1000 wide and 4000 tall it is 200 / 4000 = 0.05: the
// job takes 50 of the 400 pixels across, 175 stay free on the left, and its right edge falls at 5
// + 175 + 50 = 230.
TEST(SceneFit, TheJobIsScaledAlikeCentredAndTurnedYUp) {
  struct Case {
    const char* what;
    PlotBox extent;
    sender::Point point;
    POINT pixel;
  };
  const RECT area{0, 0, 410, 210};  // 400 x 200 inside a margin of 5
  // The last case has no height, so the width alone must settle the scale and the line lies
  // halfway down, at 5 + 100 = 105.
  const Case cases[] = {
      {"left bottom corner", {0, 0, 4000, 2000}, {0, 0}, {5, 205}},
      {"right top corner", {0, 0, 4000, 2000}, {4000, 2000}, {405, 5}},
      {"an extent off the origin", {1000, -500, 5000, 1500}, {3000, 500}, {205, 105}},
      {"a wide job, centred up and down", {0, 0, 4000, 1000}, {0, 0}, {5, 155}},
      {"a tall job, centred left to right", {0, 0, 1000, 4000}, {1000, 4000}, {230, 5}},
      {"a job of one line across", {0, 700, 4000, 700}, {2000, 700}, {205, 105}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT pixel = SceneFit(c.extent, area, 5).ToPixel(c.point);
    EXPECT_EQ(pixel.x, c.pixel.x);
    EXPECT_EQ(pixel.y, c.pixel.y);
  }
}

class MemoryBitmap {
 public:
  // The header starts zeroed, which leaves its compression at BI_RGB, so no colour masks are
  // needed. The negative height makes row 0 the top one, as Pixel's indexing expects.
  MemoryBitmap(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    // The pixel memory belongs to the bitmap: bits_ is valid only until the bitmap is deleted.
    bitmap_ =
        CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // A new memory context holds a one-pixel monochrome bitmap, so nothing useful can be drawn
    // before this. The old one is kept for the destructor.
    old_ = SelectObject(dc_, bitmap_);
  }
  // The order matters: a bitmap cannot be deleted while a context has it selected, so the old one
  // goes back in first.
  ~MemoryBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  COLORREF Pixel(int x, int y) const {
    // GDI may batch drawing calls, so they must be finished before the memory is read directly.
    GdiFlush();
    // Rows of 32-bit pixels have no padding, so a row is exactly width_ values: in a bitmap 420
    // wide, (3, 2) is value 2 * 420 + 3 = 843. Coordinates are not checked and must lie inside the
    // bitmap.
    const uint32_t value = bits_[static_cast<size_t>(y) * width_ + x];
    // The bitmap holds red in bits 16 to 23 and blue in the lowest byte, a COLORREF the reverse,
    // so the channels are taken apart and put together again.
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  }
  bool SavePng(const std::string& path) const {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const COLORREF pixel = Pixel(x, y);
        rgb.insert(rgb.end(), {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)});
      }
    }
    return test::WritePng(path, width_, height_, rgb);
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

TEST(PaintPreviewScene, EachKindOfLineReachesItsPixelsAndNothingElseIsTouched) {
  // 4000 x 2000 units in 408 x 208 pixels from (1, 1) less the margin of 4: 0.1 pixel a unit,
  // x = 5 + u / 10, y = 205 - v / 10.
  sender::PreviewScene scene;
  scene.extent = {0, 0, 4000, 2000};
  sender::ScenePart part;
  part.strokes = {{{1000, 500}, {3000, 500}}, {{500, 1500}, {500, 1900}}, {{2500, 1800}}};
  part.moves = {{{3000, 500}, {3000, 1500}}};
  part.markBox = PlotBox{3600, 1600, 3900, 1900};
  part.holder = {{{1000, 520}, {3000, 520}}};
  scene.parts.push_back(part);
  // The seam lies on row 205 - 120 = 85, away from the rows probed below.
  scene.seams.push_back({1, {0, 1200}, {4000, 1200}});

  // Filled over the whole bitmap first, so that paint beyond the area shows up as a changed pixel.
  const COLORREF outside = RGB(0x40, 0x40, 0x40);
  MemoryBitmap bitmap(420, 220);
  const RECT all{0, 0, 420, 220};
  HBRUSH grey = CreateSolidBrush(outside);
  FillRect(bitmap.Dc(), &all, grey);
  DeleteObject(grey);
  const HGDIOBJ penBefore = GetCurrentObject(bitmap.Dc(), OBJ_PEN);
  const ScenePalette palette;
  const RECT area{1, 1, 409, 209};
  PaintPreviewScene(bitmap.Dc(), area, scene, palette);
  // Saved before the colours are checked, so the picture is there to look at when a probe fails.
  ASSERT_TRUE(bitmap.SavePng("scene-preview.png"));
  EXPECT_EQ(GetCurrentObject(bitmap.Dc(), OBJ_PEN), penBefore) << "the context as it was";

  const SceneFit fit(scene.extent, area);
  // Asserted, not just expected: the probes and the dot and dash limits below make sense only at
  // this scale.
  ASSERT_DOUBLE_EQ(fit.Scale(), 0.1);
  ASSERT_EQ(fit.ToPixel({0, 0}).x, 5);
  ASSERT_EQ(fit.ToPixel({0, 0}).y, 205);
  const auto at = [&](double u, double v) { return fit.ToPixel({u, v}); };
  struct Probe {
    const char* what;
    POINT pixel;
    COLORREF colour;
  };
  const Probe probes[] = {
      {"a cut stroke across", at(2000, 500), palette.cut},
      {"a cut stroke's end", at(3000, 500), palette.cut},
      {"a cut stroke up the sheet, near its top", at(500, 1850), palette.cut},
      {"a stroke of one point", at(2500, 1800), palette.cut},
      {"the pen-up move, faint", at(3000, 1000), palette.move},
      {"the holder path, over the strokes", at(2000, 520), palette.holder},
      {"the sheet between the lines", at(2000, 800), palette.background},
      {"the sheet above the holder path", at(2000, 560), palette.background},
      {"the margin", {3, 100}, palette.background},
      {"outside the area", {412, 100}, outside},
      {"outside the area, below", {100, 212}, outside},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.what);
    EXPECT_EQ(bitmap.Pixel(probe.pixel.x, probe.pixel.y), probe.colour)
        << "at " << probe.pixel.x << "," << probe.pixel.y;
  }
  // y up: the stroke at 500 units is drawn low, the one at 1900 high.
  EXPECT_GT(at(0, 500).y, at(0, 1900).y);
  // The mark box's top edge is dotted, the seam dashed: both partly drawn along their rows.
  int markDots = 0, seamDashes = 0;
  for (int x = at(3600, 0).x; x <= at(3900, 0).x; ++x) {
    markDots += bitmap.Pixel(x, at(0, 1900).y) == palette.markBox;
  }
  for (int x = at(0, 0).x; x <= at(4000, 0).x; ++x) {
    seamDashes += bitmap.Pixel(x, at(0, 1200).y) == palette.seam;
  }
  EXPECT_GT(markDots, 5);
  // The edge spans columns 365 to 395, so a solid line would give 31.
  EXPECT_LT(markDots, at(3900, 0).x - at(3600, 0).x + 1);
  EXPECT_GT(seamDashes, 100);
  // The row has 401 columns, from 5 to 405; a solid seam would reach this limit.
  EXPECT_LT(seamDashes, 400);
}

TEST(PaintPreviewScene, AnEmptySceneIsABlankSheet) {
  MemoryBitmap bitmap(50, 40);
  PaintPreviewScene(bitmap.Dc(), RECT{0, 0, 50, 40}, sender::PreviewScene{});
  // The area's right and bottom are exclusive, so (49, 39) is its last pixel.
  for (auto [x, y] : {std::pair{0, 0}, {25, 20}, {49, 39}}) {
    EXPECT_EQ(bitmap.Pixel(x, y), ScenePalette{}.background);
  }
}

}  // namespace
}  // namespace kerfline::senddialog
