// Discovered worktree rows: their labels, the click, and the menu's two entries.
#include <gtest/gtest.h>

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

class WorktreeRows : public TreeTest {};

TEST_F(WorktreeRows, SameBranchKeepsDistinctRowsThatOpenTheirOwnFolder) {
  show();
  route(R"({"method":"POST","path":"/api/discovery/open","body":{"id":"s-new"}})");
  // Every repository found, with the checkouts beneath: two of them on a branch of one name.
  auto found = [&] {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
      s.discovery->config.mode = api::DiscoveryMode::All;
      s.discovery->repositories[1].worktrees = {{"/home/u/a/wt", "main", std::nullopt}};
      s.discovery->repositories[2].worktrees = {{"/home/u/b/wt", "main", std::nullopt}, {"/home/u/b/loose/", std::nullopt, std::nullopt}};
      cx.notify();
    });
  };
  found();
  EXPECT_EQ(text("discovered./home/u/a/wt.label"), "main");
  EXPECT_EQ(text("discovered./home/u/b/wt.label"), "main");
  EXPECT_EQ(text("discovered./home/u/b/loose/.label"), "loose");
  clear_log();
  window->simulate_click("discovered./home/u/b/wt");
  t.run_until_parked();
  auto opened = seen("POST", "/api/discovery/open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].body.find("/home/u/b/wt"), std::string::npos) << opened[0].body;
  found();  // the open brought the hub's fresh listing
  window->simulate_click("discovered./home/u/a/wt", gui::MouseButton::Right);
  t.run_until_parked();
  EXPECT_TRUE(shown("menu-row-Open"));
  window->simulate_click("menu-row-Copy path");
  t.run_until_parked();
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("/home/u/a/wt"));  // the path, not the label
}

}  // namespace
