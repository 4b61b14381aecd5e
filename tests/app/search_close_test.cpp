// Closing the search over a workbench hands the keys back to its pane; in the General view the
// search keeps every workspace in scope.
#include "root_fixture.h"
#include "state/keymap.h"
#include "views/app/actions.h"
#include "views/palette/palette.h"
#include "views/terminal/pool.h"

namespace {

class SearchCloseTest : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    views::install_bindings(t_.app());
    palette::Palette::reset_last_query();
  }
  void keys(std::string_view k) {
    window_->draw();
    window_->simulate_keystrokes(k);
    settle();
    window_->draw();
    settle();
    window_->draw();
  }
};

TEST_F(SearchCloseTest, EscapeOverAShellGivesTheKeysBackToIt) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-1", "pane": "p-web-shell"})"));
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  const views::PooledView* held = nullptr;
  for (int i = 0; i < 100 && !(held = app::terminal_pool(t_.app())->get("shell:p-web-shell")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(held && held->terminal());
  auto shell = *held->terminal();
  click("pane-body-p-web-shell");
  ASSERT_TRUE(shell.read(t_.app()).focus_handle().is_focused(window_->window()));
  // The chord's command (the shell takes ctrl-k itself while it has the keys).
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.toggle_palette(false, w, c); });
  keys("");
  ASSERT_TRUE(root().palette.has_value());
  EXPECT_FALSE(shell.read(t_.app()).focus_handle().is_focused(window_->window()));
  keys("escape");
  EXPECT_FALSE(root().palette.has_value());
  EXPECT_TRUE(shell.read(t_.app()).focus_handle().is_focused(window_->window()));
}

TEST_F(SearchCloseTest, TheGeneralViewKeepsEveryWorkspaceInScope) {
  for (bool general : {false, true}) {
    SCOPED_TRACE(general);
    open(general ? std::optional<std::string>(R"({"workspace": "general", "pages": {}, "folds": {}})") : std::nullopt);
    ASSERT_EQ(sidebar().all_workspaces, general);
    keys("ctrl-k");
    ASSERT_TRUE(root().palette.has_value());
    auto view = *root().palette;
    EXPECT_EQ(view.read(t_.app()).all_workspaces(), general);
    EXPECT_EQ(window_->bounds_of("palette-scope").has_value(), !general);
    // Tab flips the scope only where it is not fixed; Backspace in an empty query narrows it.
    keys("tab");
    EXPECT_TRUE(view.read(t_.app()).all_workspaces());
    keys("backspace");
    EXPECT_EQ(view.read(t_.app()).all_workspaces(), general);
    keys("escape");
    window_.reset();
    root_ = {};
  }
}

}  // namespace
