// Compares a compiled dialog template with the table the sender relies on.
#include "tests/glossa/ResourceChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace kerfline::test {

// Checks a dialog template decoded by the resource reader against an expected table, value by
// value. ExpectDialog compares the header first, then walks both control lists by index, and
// passes table values through Stored so that both sides are the same NameOrNumber type. Values the
// table does not carry, such as the dialog's position, menu, class and help id, must be zero or
// empty. The scoped traces put the dialog and control into the failure messages.
res::NameOrNumber Stored(const std::variant<uint16_t, std::u16string_view>& value) {
  if (const auto* number = std::get_if<uint16_t>(&value)) return *number;
  return std::u16string(std::get<std::u16string_view>(value));
}

void ExpectDialog(const res::Dialog& actual, const expected::Dialog& want) {
  SCOPED_TRACE("dialog " + std::to_string(want.number));
  EXPECT_EQ(actual.extended, want.extended);
  EXPECT_EQ(actual.style, want.style);
  EXPECT_EQ(actual.exStyle, want.exStyle);
  EXPECT_EQ(actual.helpId, 0u);
  EXPECT_EQ(actual.x, 0);
  EXPECT_EQ(actual.y, 0);
  EXPECT_EQ(actual.cx, want.cx);
  EXPECT_EQ(actual.cy, want.cy);
  EXPECT_EQ(actual.menu, res::NameOrNumber{u""});
  EXPECT_EQ(actual.windowClass, res::NameOrNumber{u""});
  EXPECT_EQ(actual.caption, want.caption);
  EXPECT_EQ(actual.pointSize, want.pointSize);
  EXPECT_EQ(actual.typeface, want.typeface);
  EXPECT_EQ(actual.weight, want.weight);
  EXPECT_EQ(actual.italic, want.italic);
  EXPECT_EQ(actual.charset, want.charset);

  // Stops here on a count mismatch, because the loop indexes actual.controls by the table's size
  // and would read past a shorter list.
  ASSERT_EQ(actual.controls.size(), want.controls.size());
  for (size_t i = 0; i < want.controls.size(); ++i) {
    const res::Control& control = actual.controls[i];
    const expected::Control& row = want.controls[i];
    SCOPED_TRACE("control " + std::to_string(i + 1) + ", id " + std::to_string(row.id));
    EXPECT_EQ(control.id, expected::StoredId(want, row));
    EXPECT_EQ(res::Describe(control.windowClass),
              res::Describe(Stored(expected::KindClass(row.kind))));
    EXPECT_EQ(control.text, Stored(row.text)) << res::Describe(control.text);
    EXPECT_EQ(control.x, row.x);
    EXPECT_EQ(control.y, row.y);
    EXPECT_EQ(control.cx, row.cx);
    EXPECT_EQ(control.cy, row.cy);
    EXPECT_EQ(control.style, expected::FullStyle(row)) << std::hex << control.style;
    EXPECT_EQ(control.exStyle, 0u);
    EXPECT_EQ(control.helpId, 0u);
    EXPECT_TRUE(control.creationData.empty());
  }
}

}  // namespace kerfline::test
