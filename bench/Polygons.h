// The bench's own tests of polylines read back: closed or not, and whether a point lies inside one.
#pragma once

#include <vector>

#include "bench/BladeModels.h"

namespace kerfline::bench {

inline bool IsClosedPolyline(const std::vector<Xy>& points) {
  return points.size() >= 3 && points.front().x == points.back().x &&
         points.front().y == points.back().y;
}

// Even-odd, by the crossings of a ray along +x.
inline bool InPolygon(Xy p, const std::vector<Xy>& polygon) {
  bool inside = false;
  for (size_t i = 0; i + 1 < polygon.size(); ++i) {
    const Xy a = polygon[i], b = polygon[i + 1];
    if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace kerfline::bench
