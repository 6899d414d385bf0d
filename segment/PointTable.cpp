// The side list of a coordinate column: the values that do not fit its 32-bit vector.
#include "segment/PointTable.h"

#include <algorithm>

namespace kerfline {

void CoordinateColumn::AppendWide(std::optional<int64_t> value) {
  // Read the size before the push below, so index names the mark's own slot; appending this way
  // keeps wide_ ascending for the binary searches.
  wide_.push_back({static_cast<int32_t>(narrow_.size()), value});
  narrow_.push_back(kWide);
}

void CoordinateColumn::Resize(size_t size) {
  narrow_.resize(size, 0);
  // Side entries must go with their marks: at size 3, index 2 stays and index 3 goes.
  const auto cut = std::lower_bound(wide_.begin(), wide_.end(), size,
                                    [](const Wide& w, size_t i) { return size_t(w.index) < i; });
  wide_.erase(cut, wide_.end());
}

const CoordinateColumn::Wide& CoordinateColumn::WideAt(size_t i) const {
  // There is no end check: the caller must have seen kWide at i, which guarantees an entry.
  return *std::lower_bound(wide_.begin(), wide_.end(), i,
                           [](const Wide& w, size_t index) { return size_t(w.index) < index; });
}

int64_t CoordinateColumn::Used(size_t i) const {
  const std::optional<int64_t> value = WideAt(i).value;
  if (!value) throw CoordinateOverflow();
  return *value;
}

}  // namespace kerfline
