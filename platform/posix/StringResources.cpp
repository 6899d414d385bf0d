// Looks a text up by its resource number in the generated string table.
#include "platform/posix/StringResources.h"

#include <algorithm>
#include <span>

namespace kerfline::posix {

std::string_view LookUpStringResource(uint32_t number) {
  const std::span<const StringResource> table(kStringTable, kStringTableSize);
  const auto found = std::ranges::lower_bound(table, number, {}, &StringResource::number);
  return found != table.end() && found->number == number ? found->text : std::string_view();
}

}  // namespace kerfline::posix
