// A tab's menu in the sidebar does what the tab's own menus do: its rename opens the workbench's
// dialog, and a tab it closes can be reopened.
#include "../support/ui_fixture.h"
#include "root_fixture.h"

namespace {

class SidebarTabMenu : public RootTest {
 protected:
  void wait_for(std::string_view id) {
    for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    ASSERT_TRUE(window_->bounds_of(id)) << "no element " << id;
  }
  // Right-clicks the sidebar's row of the tab and picks `entry` from its menu.
  void choose(const std::string& row, const std::string& entry) {
    wait_for(row);
    window_->simulate_click(row, gui::MouseButton::Right);
    settle();
    window_->draw();
    click("menu-row-" + entry);
  }
};

TEST_F(SidebarTabMenu, RenameOpensTheDialogThatNamesTheFallback) {
  open(session_with_page(R"({"kind": "home"})"));
  choose("conversation.c-login", "Rename tab\u2026");
  ASSERT_TRUE(window_->bounds_of("prompt-hint"));
  std::string hint = views_test::text_in(window_->scene(), *window_->bounds_of("prompt-hint"));
  std::erase(hint, ' ');  // the scene's text has no spaces
  EXPECT_NE(hint.find("Leaveitemptytousetheautomaticname"), std::string::npos) << hint;
  EXPECT_TRUE(window_->bounds_of("prompt-submit"));
  clear_log();
  window_->simulate_input("Build");
  window_->simulate_keystrokes("enter");
  for (int i = 0; i < 100 && !requested("PATCH /api/tabs/t-web-2"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("PATCH /api/tabs/t-web-2"));
}

// The rename closes at once; a hub that refuses it says so in a notice.
TEST_F(SidebarTabMenu, ARefusedRenameClosesAtOnceAndSaysSo) {
  open(session_with_page(R"({"kind": "home"})"));
  route(R"({"method": "PATCH", "path": "/api/tabs/t-web-2", "status": 500, "delayMs": 300})");
  choose("conversation.c-login", "Rename tab\u2026");
  ASSERT_TRUE(window_->bounds_of("prompt-submit"));
  window_->simulate_input("Build");
  window_->simulate_keystrokes("enter");
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("prompt-submit"));
  const std::string words = "Tab name not saved: the server did not answer.";
  auto shown = [&] {
    for (const auto& n : kit::root_of(window_->window())->read(t_.app()).notifications())
      if (n.view() == words) return true;
    return false;
  };
  for (int i = 0; i < 200 && !shown(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("PATCH /api/tabs/t-web-2"));
  EXPECT_TRUE(shown());
}

TEST_F(SidebarTabMenu, ATabClosedFromItsRowIsRememberedWithTheRowsSpace) {
  open(session_with_page(R"({"kind": "home"})"));
  route(R"({"method": "DELETE", "path": "/api/tabs/t-web-1", "body": {"closed": {"tab": "t-web-1", "token": "k1"}}})");
  clear_log();
  choose("tab.t-web-1", "Close tab");
  for (int i = 0; i < 100 && root().closed.entries().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("DELETE /api/tabs/t-web-1"));
  ASSERT_EQ(root().closed.entries().size(), 1u);
  const auto* tab = std::get_if<state::closed::Tab>(&root().closed.entries().back());
  ASSERT_TRUE(tab);
  const json::Value* space = tab->closed.find("spaceId");
  ASSERT_TRUE(space && space->is_string());
  EXPECT_EQ(space->as_string(), "s-web");
}

}  // namespace
