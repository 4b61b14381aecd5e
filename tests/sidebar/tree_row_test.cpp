// The generic tree row: the room its hover buttons take, its buttons, and its fold control.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_row.h"

using namespace sidebar;
using namespace tree_test;

namespace {

// The first button takes 28 px and each further one 24 px, up to four: 28 + 3 * 24 = 100. A fifth
// adds nothing, so n = 5 gives 100 again.
TEST(TreeRowActions, ReserveRoomForAtMostFour) {
  const std::pair<std::size_t, float> cases[] = {{0, 0}, {1, 28}, {2, 52}, {3, 76}, {4, 100}, {5, 100}};
  for (auto [n, w] : cases) EXPECT_FLOAT_EQ(tree_row_action_width(n), w) << n;
}

// Builds its one row afresh on each render, so the caret follows the sidebar's current folds. The
// click handlers capture `this` and write through `log`, so the host has to outlive the drawn row
// and `log` has to be set before a click.
struct RowHost {
  gui::Entity<Sidebar> sidebar;
  std::size_t actions = 0;
  std::vector<std::string>* log = nullptr;
  gui::AnyElement render(gui::Window&, gui::Context<RowHost>& cx) {
    std::optional<gui::AnyElement> out;
    // fold_button takes a Sidebar context, so the row is built inside the sidebar's update and
    // carried out through `out`.
    sidebar.update(cx.app(), [&](Sidebar& s, gui::Context<Sidebar>& c) {
      TreeRowItem item;
      item.key = "pr.7";
      item.title = "Fix the login redirect";
      item.subtitle = "web";
      item.leading = gui::AnyElement(gui::div().size(gui::px(14)));
      // The second argument is the open state: a key missing from `folded` means open.
      item.fold_control = fold_button("pr.7", !s.folded.count("pr.7"), c);
      // The index is captured by value, so each button logs its own number once the loop has
      // ended.
      for (std::size_t i = 0; i < actions; ++i) {
        item.actions.push_back({"Act " + std::to_string(i), "close",
                                [this, i](gui::Window&, gui::App&) { log->push_back("action " + std::to_string(i)); }});
      }
      item.on_click = [this](const gui::ClickEvent&, gui::Window&, gui::App&) { log->push_back("row"); };
      out = gui::AnyElement(gui::div().w(gui::px(300)).child(render_tree_row(std::move(item))));
    });
    return std::move(*out);
  }
};

class TreeRow : public TreeTest {
 protected:
  void open(std::size_t actions) {
    start();
    auto sb = *sidebar;
    row_host = t.app().new_entity<RowHost>([&](auto&) { return RowHost{sb, actions, &log}; });
    auto h = *row_host;
    window.emplace(t.open_window([h](gui::Window&, gui::App&) { return gui::AnyView(h); }));
    // The fold lives in the sidebar, so its notices are passed on to the host, which would
    // otherwise not hear of a toggle.
    subscriptions.push_back(t.app().observe_entity(sb.id(), [h](gui::App& a) {
      h.update(a, [](RowHost&, gui::Context<RowHost>& c) { c.notify(); });
    }));
    window->draw();
  }
  std::optional<gui::Entity<RowHost>> row_host;
  std::vector<std::string> log;
};

// All five buttons are drawn although the reserved width stops growing at four. The log is
// compared whole, so an extra "row" entry would fail the test.
TEST_F(TreeRow, FiveActionsShowFiveButtonsThatDoNotClickTheRow) {
  open(5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(shown("pr.7.action." + std::to_string(i))) << i;
  window->simulate_click("pr.7.action.4");
  t.run_until_parked();
  EXPECT_EQ(log, (std::vector<std::string>{"action 4"}));
  EXPECT_EQ(text("pr.7.title"), no_spaces("Fix the login redirect"));
  EXPECT_EQ(text("pr.7.subtitle"), "web");
}

TEST_F(TreeRow, WithoutActionsThereIsNoButtonBox) {
  open(0);
  EXPECT_TRUE(shown("pr.7"));
  EXPECT_FALSE(shown("pr.7.actions"));
}

// The empty log after the caret click shows that the row's handler did not run; the title click
// then shows that it does work.
TEST_F(TreeRow, CaretTogglesTheFoldAndNotTheRow) {
  open(1);
  window->simulate_click("caret.pr.7");
  t.run_until_parked();
  EXPECT_TRUE(read().folded.count("pr.7"));
  EXPECT_TRUE(log.empty());
  window->simulate_click("pr.7.title");
  t.run_until_parked();
  EXPECT_EQ(log, (std::vector<std::string>{"row"}));
}

}  // namespace

namespace {

// One tab is changed step by step and keeps each change, so the order of the checks matters: every
// new field has to win over those set before it.
TEST(SingleTabTooltip, FileThenTerminalAgentThenLabel) {
  using namespace sidebar;
  auto t = tree_test::tab("t", "s", 3, "build", 1);
  t.label_source = api::LabelSource::Agent;
  EXPECT_EQ(single_tab_tooltip(t, "/src/app"), "build");
  t.label_source = api::LabelSource::Number;
  EXPECT_EQ(single_tab_tooltip(t, "/src/app"), "/src/app");
  t.panes[0].tool = "claude";
  EXPECT_EQ(single_tab_tooltip(t, "/src/app"), "claude \u00b7 started in terminal build");
  t.panes[0].title = "Refactor";
  EXPECT_EQ(single_tab_tooltip(t, "/src/app"), "Refactor \u00b7 started in terminal build");
  // With a conversation id the tooltip goes back from the pane's title to the tab's label.
  t.panes[0].conversation_id = "c1";
  EXPECT_EQ(single_tab_tooltip(t, "/src/app"), "build");
  t.panes[0].file = api::PaneFileRef{"/src/app/main.cpp", "main.cpp"};
  EXPECT_EQ(single_tab_tooltip(t, "/src/app"), "/src/app/main.cpp");  // the row already names the file
}

}  // namespace
