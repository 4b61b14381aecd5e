// Discovered worktree rows: their labels, the click, and the menu's two entries.
#include <gtest/gtest.h>

#include "kit/menu.h"
#include "tree_support.h"
#include "views/sidebar/tree_worktree.h"

using namespace sidebar;
using namespace tree_test;

namespace {

TEST(WorktreeLabel, BranchElseTheFolderName) {
  struct Case {
    const char* path;
    std::optional<std::string> branch;
    const char* label;
  };
  const Case cases[] = {
      {"/home/u/src/app-fix", "fix/login", "fix/login"},
      {"/home/u/src/app-fix", std::nullopt, "app-fix"},
      {"/home/u/src/app-fix/", std::nullopt, "app-fix"},  // the slash at the end does not empty it
      {"app-fix", std::nullopt, "app-fix"},
      {"/", std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(worktree_label({c.path, c.branch, std::nullopt}), c.label) << c.path;
}

struct RowsHost {
  gui::Entity<Sidebar> sidebar;
  std::vector<std::string>* opened;
  gui::AnyElement render(gui::Window&, gui::Context<RowsHost>& cx) {
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](Sidebar&, gui::Context<Sidebar>& c) {
      auto open = [o = opened](const std::string& path, gui::Window&, gui::App&) { o->push_back(path); };
      out = gui::AnyElement(gui::div().w(gui::px(280)).flex().flex_col()
                                .child(render_discovered_row({"/home/u/a/wt", "main", std::nullopt}, open, c))
                                .child(render_discovered_row({"/home/u/b/wt", "main", std::nullopt}, open, c)));
    });
    return std::move(*out);
  }
};

class WorktreeRows : public TreeTest {};

TEST_F(WorktreeRows, SameBranchKeepsDistinctRowsThatOpenTheirOwnFolder) {
  start();
  std::vector<std::string> opened;
  auto sb = *sidebar;
  auto h = t.app().new_entity<RowsHost>([&](auto&) { return RowsHost{sb, &opened}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  EXPECT_EQ(text("discovered./home/u/a/wt.label"), "main");
  EXPECT_EQ(text("discovered./home/u/b/wt.label"), "main");
  window->simulate_click("discovered./home/u/b/wt");
  t.run_until_parked();
  EXPECT_EQ(opened, (std::vector<std::string>{"/home/u/b/wt"}));
  window->simulate_click("discovered./home/u/a/wt", gui::MouseButton::Right);
  t.run_until_parked();
  auto menu = kit::open_menu_of("context-menu-discovered./home/u/a/wt", t.app());
  ASSERT_TRUE(menu);
  const auto& items = menu->read(t.app()).items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Open");
  EXPECT_EQ(items[1].label, "Copy path");
  auto copy = items[1].on_activate;
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { copy(w, a); });
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("/home/u/a/wt"));  // the path, not the label
}

}  // namespace
