// Dialogs as a keyboard user meets them in the window: prompts that select their text, and Tab
// through a dialog's fields and buttons.
#include "root_fixture.h"
#include "../support/focus_ring.h"
#include "../support/ui_fixture.h"
#include "kit/menu.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "views/app/actions.h"
#include "views/issues/page.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"

namespace {

class DialogKeys : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    // The program's keys: the kit's menu and dialog keys (Tab, Shift-Tab, Escape) and every view's.
    kit::init_menus(t_.app());
    kit::init_dialogs(t_.app());
    views::install_bindings(t_.app());
  }
  void open_issues() {
    open(session_with_page(R"({"kind": "issues", "view": "active"})"));
    ASSERT_EQ(kind(), app::PageKind::Issues);
    window_->draw();
  }
  const ::IssuesPage& issues() { return root().page.as<app::main_page::Issues>()->view.read(t_.app()); }
  void choose(const char* opener, const std::string& row) {
    window_->simulate_click(opener);
    settle();
    window_->draw();
    window_->simulate_click("menu-row-" + row);
    settle();
    window_->draw();
  }
  std::vector<std::string> saved_names() {
    std::vector<std::string> out;
    for (const auto& v : issues().views.saved) out.push_back(v.name);
    return out;
  }
};

// "Save as new view" and "Rename view" open with their whole value selected: typing replaces it.
TEST_F(DialogKeys, ViewPromptsSelectTheirValue) {
  open_issues();
  choose("issues-display", "Save as new view\u2026");
  window_->simulate_input("Mine");
  window_->simulate_keystrokes("enter");
  settle();
  ASSERT_EQ(saved_names(), std::vector<std::string>{"Mine"});

  window_->draw();
  t_.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  choose("issues-display", "Rename view\u2026");
  window_->simulate_input("Ours");
  window_->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(saved_names(), std::vector<std::string>{"Ours"});
}

// The new issue dialog as a keyboard user meets it: Tab goes from the title to the description, on
// to the status and priority pickers, "Create more" and the buttons, each ringed while it has the
// focus, and round to the title again.
TEST_F(DialogKeys, TabReachesTheNewIssueDialogsButtons) {
  open_issues();
  window_->simulate_click("issues-new");
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("new-issue-create"));
  auto ringed = [&](const char* id) { return test_support::focus_ringed(*window_, t_.app(), id); };
  std::vector<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    window_->simulate_keystrokes("tab");
    settle();
    window_->draw();
    for (const char* id : {"new-issue-status", "new-issue-priority", "new-issue-more", "new-issue-cancel", "new-issue-create"})
      if (ringed(id) && (seen.empty() || seen.back() != id)) seen.push_back(id);
  }
  const std::vector<std::string> round = {"new-issue-status", "new-issue-priority", "new-issue-more", "new-issue-cancel",
                                          "new-issue-create"};
  ASSERT_GE(seen.size(), round.size());
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), round) << "in the order drawn";

  // Enter on a focused picker opens its menu.
  for (int i = 0; i < 12 && !ringed("new-issue-status"); ++i) {
    window_->simulate_keystrokes("tab");
    settle();
    window_->draw();
  }
  window_->simulate_keystrokes("enter");
  settle();
  window_->draw();
  EXPECT_TRUE(kit::open_menu_of("dropdown-menu:new-issue-status", t_.app()));
}

// Escape while a picker's menu is open closes the menu and keeps the dialog with what was typed;
// the next Escape closes the dialog, and one opened afterwards shows no menu of the last.
TEST_F(DialogKeys, EscapeClosesAPickersMenuBeforeItsDialog) {
  open_issues();
  window_->simulate_click("issues-new");
  settle();
  window_->draw();
  window_->simulate_input("Keep me");
  window_->simulate_click("new-issue-status");
  settle();
  window_->draw();
  ASSERT_TRUE(kit::open_menu_of("dropdown-menu:new-issue-status", t_.app()));
  window_->simulate_keystrokes("escape");
  settle();
  window_->draw();
  EXPECT_FALSE(kit::open_menu_of("dropdown-menu:new-issue-status", t_.app()));
  ASSERT_TRUE(window_->bounds_of("new-issue-create")) << "the dialog stays";
  auto body = window_->bounds_of("dialog-body");
  ASSERT_TRUE(body);
  EXPECT_NE(views_test::text_in(window_->scene(), *body).find("Keepme"), std::string::npos);  // glyphs, no spaces
  window_->simulate_keystrokes("escape");
  settle();
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("new-issue-create"));
  window_->simulate_click("issues-new");
  settle();
  window_->draw();
  EXPECT_FALSE(kit::open_menu_of("dropdown-menu:new-issue-status", t_.app()));
  EXPECT_FALSE(window_->bounds_of("menu-row-Todo"));
}

// A dialog chosen from a menu gives the focus back where the menu had it, not to the menu that is
// gone: the window's commands still arrive after it closes.
TEST_F(RootTest, ADialogOpenedFromAMenuLeavesTheWindowsCommandsWorking) {
  open(session_with_page(R"({"kind": "home"})"));
  for (int i = 0; i < 200 && !window_->bounds_of("conversation.c-login"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of("conversation.c-login"));
  window_->simulate_click("conversation.c-login", gui::MouseButton::Right);
  settle();
  click("menu-row-Rename tab\u2026");
  ASSERT_TRUE(window_->bounds_of("prompt-cancel"));
  click("prompt-cancel");
  ASSERT_FALSE(window_->bounds_of("prompt-cancel"));
  window_->dispatch_action(corvex::RunCommand("view.zoom-in"));
  settle();
  EXPECT_EQ(state::zoom::current(), 110u);
  window_->dispatch_action(corvex::RunCommand("view.zoom-reset"));
  settle();
  EXPECT_EQ(state::zoom::current(), 100u);
}

}  // namespace
