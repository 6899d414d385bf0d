// Checks shared by the tests of the .res file and of the loaded library: a compiled dialog against its table.
#pragma once

#include "tests/glossa/ExpectedResources.h"
#include "tests/glossa/ResourceFile.h"

namespace kerfline::test {

// The header and every control of a compiled dialog template, field by field, in table order.
void ExpectDialog(const res::Dialog& actual, const expected::Dialog& want);

// The table's class or text as a compiled template stores it.
res::NameOrNumber Stored(const std::variant<uint16_t, std::u16string_view>& value);

}  // namespace kerfline::test
