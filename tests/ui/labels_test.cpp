// The label menu: loose labels, then each group under its heading, then "New label…".
#include "../support/ui_fixture.h"
#include "views/ui/labels.h"

namespace {

TEST(LabelMenu, OrderHeadingsAndActions) {
  // The third field marks a group heading and the second names an entry's parent. "api" comes
  // after the Size group here but must still be listed under Area, and "stray" must yield no item.
  std::vector<labels::LabelEntry> entries = {
      {"bug", std::nullopt, false},        {"Area", std::nullopt, true}, {"ui", "Area", false},
      {"docs", std::nullopt, false},       {"Size", std::nullopt, true}, {"big", "Size", false},
      {"api", "Area", false},              {"stray", "Missing", false},  // a parent that is not listed
  };
  std::vector<std::string> chosen;
  int created = 0;
  auto items = labels::menu_items(
      entries, [&](const std::string& name, gui::Window&, gui::App&) { chosen.push_back(name); },
      [&](gui::Window&, gui::App&) { ++created; });

  // Each item is reduced to one string, so a single comparison checks order, separators and
  // headings together; a separator's label is not read.
  std::vector<std::string> shape;
  for (const auto& e : items) shape.push_back(e.separator ? "---" : (e.header ? "#" : "") + std::string(e.label.view()));
  // The indexes used below follow from this list: 3 is the Area heading, 4 is "ui" and 10 is "New
  // label…".
  EXPECT_EQ(shape, (std::vector<std::string>{"bug", "docs", "---", "#Area", "ui", "api", "---", "#Size", "big", "---",
                                             "New label…"}));
  EXPECT_FALSE(items[3].on_click);  // a heading does nothing

  views_test::Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  (*items[4].on_click)(gui::ClickEvent{}, f.window(), f.t.app());
  (*items[10].on_click)(gui::ClickEvent{}, f.window(), f.t.app());
  EXPECT_EQ(chosen, std::vector<std::string>{"ui"});
  EXPECT_EQ(created, 1);
  ASSERT_TRUE(items[10].icon);
  EXPECT_EQ(std::get<menu::icon::Named>(*items[10].icon).name, "plus");
}

}  // namespace
