// Generated sheets for the cut order: rows of text-like letters with counters and sheets of small stickers with holes, in the order a host might export them.
//
// Every outline is a closed polygon in whole plotter units. Each sheet comes in its drawing
// order (a letter's outline, then its counters; a sticker's outline, then what lies inside it)
// and can be shuffled, as a drawing put together and edited over time is exported. The shuffle
// is written out here (mt19937 is the same everywhere; the standard's distributions are not), so
// that a sheet is the same on every system.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Numbers.h"

namespace kerfline::bench {

using Outline = std::vector<std::pair<int64_t, int64_t>>;

struct Sheet {
  std::vector<Outline> outlines;  // in export order
  // For each outline, the index of the one it lies directly inside, or -1: what the generator
  // knows, for the checks.
  std::vector<int32_t> inside;
};

namespace sheets {

// A polygon of unit coordinates placed at (x, y) scaled by (w, h), closed.
inline Outline Place(const std::vector<std::pair<double, double>>& unit, double x, double y,
                     double w, double h) {
  Outline out;
  for (const auto& [u, v] : unit)
    out.emplace_back(std::llround(x + u * w), std::llround(y + v * h));
  out.push_back(out.front());
  return out;
}

inline std::vector<std::pair<double, double>> Ellipse(double cx, double cy, double rx, double ry,
                                                      int sides) {
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * std::numbers::pi * k / sides;
    points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
  }
  return points;
}

using Unit = std::vector<std::pair<double, double>>;

// A few glyphs in a unit box: the outline first, then its counters.
inline std::vector<std::vector<Unit>> Glyphs() {
  return {
      {Ellipse(0.5, 0.5, 0.5, 0.5, 32), Ellipse(0.5, 0.5, 0.3, 0.34, 24)},  // O
      {{{0, 0}, {0.2, 0}, {0.3, 0.3}, {0.7, 0.3}, {0.8, 0}, {1, 0}, {0.6, 1}, {0.4, 1}},
       {{0.38, 0.45}, {0.62, 0.45}, {0.5, 0.8}}},  // A
      {{{0, 0}, {0.7, 0}, {1, 0.2}, {1, 0.4}, {0.85, 0.5}, {1, 0.6}, {1, 0.8}, {0.7, 1}, {0, 1}},
       {{0.2, 0.15}, {0.7, 0.15}, {0.8, 0.3}, {0.7, 0.42}, {0.2, 0.42}},
       {{0.2, 0.58}, {0.7, 0.58}, {0.8, 0.7}, {0.7, 0.85}, {0.2, 0.85}}},  // B
      {{{0, 0}, {0.6, 0}, {1, 0.3}, {1, 0.7}, {0.6, 1}, {0, 1}},
       {{0.2, 0.2}, {0.55, 0.2}, {0.8, 0.4}, {0.8, 0.6}, {0.55, 0.8}, {0.2, 0.8}}},  // D
      {{{0, 0}, {0.2, 0}, {0.2, 0.4}, {0.7, 0.4}, {1, 0.6}, {1, 0.8}, {0.7, 1}, {0, 1}},
       {{0.2, 0.55}, {0.65, 0.55}, {0.8, 0.7}, {0.65, 0.85}, {0.2, 0.85}}},                // P
      {{{0, 0}, {1, 0}, {1, 0.2}, {0.2, 0.2}, {0.2, 1}, {0, 1}}},                          // L
      {{{0.4, 0}, {0.6, 0}, {0.6, 0.8}, {1, 0.8}, {1, 1}, {0, 1}, {0, 0.8}, {0.4, 0.8}}},  // T
      {{{0, 0},
        {1, 0},
        {1, 0.18},
        {0.2, 0.18},
        {0.2, 0.42},
        {0.8, 0.42},
        {0.8, 0.58},
        {0.2, 0.58},
        {0.2, 0.82},
        {1, 0.82},
        {1, 1},
        {0, 1}}},  // E
  };
}

// Fisher-Yates with mt19937 taken modulo: the same permutation on every system.
template <class T>
void Shuffle(std::vector<T>& items, std::mt19937& random) {
  for (size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random() % i]);
}

}  // namespace sheets

// The sheet's outlines in a new order, `inside` following them.
inline Sheet Shuffled(const Sheet& sheet, uint32_t seed) {
  std::vector<size_t> order(sheet.outlines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 random(seed);
  sheets::Shuffle(order, random);
  std::vector<int32_t> at(order.size());
  for (size_t k = 0; k < order.size(); ++k) at[order[k]] = static_cast<int32_t>(k);
  Sheet out;
  for (const size_t i : order) {
    out.outlines.push_back(sheet.outlines[i]);
    out.inside.push_back(sheet.inside[i] < 0 ? -1 : at[static_cast<size_t>(sheet.inside[i])]);
  }
  return out;
}

// Rows of words of letters `heightMm` high on a sheet `widthMm` wide, `rows` rows.
inline Sheet TextSheet(int rows, double widthMm, double heightMm, uint32_t seed) {
  const std::vector<std::vector<sheets::Unit>> glyphs = sheets::Glyphs();
  std::mt19937 random(seed);
  Sheet sheet;
  const double h = heightMm * 40, w = h * 0.7, gap = h * 0.15;
  for (int row = 0; row < rows; ++row) {
    const double y = (rows - row) * h * 1.6;
    double x = h;
    while (x + w < widthMm * 40) {
      const int letters = 2 + static_cast<int>(random() % 7);
      for (int l = 0; l < letters && x + w < widthMm * 40; ++l) {
        const std::vector<sheets::Unit>& glyph = glyphs[random() % glyphs.size()];
        const auto outer = static_cast<int32_t>(sheet.outlines.size());
        for (size_t k = 0; k < glyph.size(); ++k) {
          sheet.outlines.push_back(sheets::Place(glyph[k], x, y, w, h));
          sheet.inside.push_back(k == 0 ? -1 : outer);
        }
        x += w + gap;
      }
      x += w;  // the space between words
    }
  }
  return sheet;
}

// A grid of stickers about `sizeMm` across: round, square or star outlines; a third with a
// hole, a sixth with a kiss-cut shape inside that has a hole of its own (three deep).
inline Sheet StickerSheet(int columns, int rows, double sizeMm, uint32_t seed) {
  std::mt19937 random(seed);
  Sheet sheet;
  const double size = sizeMm * 40, pitch = size * 1.25;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double x = c * pitch + size, y = r * pitch + size;
      const uint32_t kind = random() % 3, inner = random() % 6;
      sheets::Unit outline;
      if (kind == 0) {
        outline = sheets::Ellipse(0.5, 0.5, 0.5, 0.5, 40);
      } else if (kind == 1) {
        outline = {{0, 0.1}, {0.1, 0}, {0.9, 0}, {1, 0.1}, {1, 0.9}, {0.9, 1}, {0.1, 1}, {0, 0.9}};
      } else {
        for (int k = 0; k < 10; ++k) {
          const double a = std::numbers::pi / 2 + std::numbers::pi * k / 5;
          const double radius = k % 2 ? 0.3 : 0.5;
          outline.emplace_back(0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a));
        }
      }
      const auto outer = static_cast<int32_t>(sheet.outlines.size());
      sheet.outlines.push_back(sheets::Place(outline, x, y, size, size));
      sheet.inside.push_back(-1);
      if (inner < 2) {
        sheet.outlines.push_back(
            sheets::Place(sheets::Ellipse(0.5, 0.5, 0.08, 0.08, 16), x, y, size, size));
        sheet.inside.push_back(outer);
      } else if (inner == 2) {
        const auto shape = static_cast<int32_t>(sheet.outlines.size());
        sheet.outlines.push_back(
            sheets::Place(sheets::Ellipse(0.5, 0.5, 0.22, 0.22, 24), x, y, size, size));
        sheet.inside.push_back(outer);
        sheet.outlines.push_back(
            sheets::Place(sheets::Ellipse(0.5, 0.5, 0.07, 0.07, 12), x, y, size, size));
        sheet.inside.push_back(shape);
      }
    }
  }
  return sheet;
}

// The sheet as a host's HPGL export: IN, SP1, each outline PU then PD, SP0.
inline std::string SheetHpgl(const Sheet& sheet) {
  std::string text = "IN;SP1;";
  const auto point = [&](std::pair<int64_t, int64_t> p) {
    AppendDecimal(text, p.first);
    text += ',';
    AppendDecimal(text, p.second);
  };
  for (const Outline& outline : sheet.outlines) {
    text += "PU";
    point(outline[0]);
    text += ";PD";
    for (size_t i = 1; i < outline.size(); ++i) {
      if (i > 1) text += ',';
      point(outline[i]);
    }
    text += ';';
  }
  return text + "SP0;";
}

}  // namespace kerfline::bench
