// The rows of a plain list of lines: one per line in order, dividers between them only.
#include "../support/ui_fixture.h"
#include "views/settings/lines.h"

namespace {

using gui::px;

// Draws lists of one and three lines in a 400 px column and checks their height, text order and
// dividers; an empty list gives no rows.
TEST(LineRows, OneRowPerLineWithDividersBetween) {
  EXPECT_TRUE(settings::line_rows({}).empty());
  for (const std::vector<std::string>& lines : {std::vector<std::string>{"only"}, std::vector<std::string>{"one", "two", "three"}}) {
    SCOPED_TRACE(lines.size());
    views_test::Fixture f([&](gui::Window&, gui::App&) {
      auto list = gui::div().id("list").w(px(400)).flex().flex_col();
      for (auto& row : settings::line_rows(lines)) list.child(std::move(row));
      return gui::AnyElement(std::move(list));
    });
    auto list = f.bounds("list");
    // A row takes 40 to 42 px, so three lines measure from 120 to just under 126.5 px.
    EXPECT_GE(list.size.height.value, 40.0f * lines.size());
    EXPECT_LT(list.size.height.value, 42.0f * lines.size() + 0.5f);
    std::string want;
    for (const auto& l : lines) want += l;
    EXPECT_EQ(views_test::text_in(f.w->scene(), list), want);
    std::size_t dividers = 0;
    // A divider is a quad with a bottom border: three lines have two, a single line none.
    for (const auto& q : f.w->scene().quads()) dividers += q.border_widths.bottom > 0;
    EXPECT_EQ(dividers, lines.size() - 1);
  }
}

}  // namespace
