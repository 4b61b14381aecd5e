// An agent's row as the user meets it on the demo hub: a right click opens the menu of the tab
// the agent runs in, whose entries act on the hub; pointing at the Last action and Branch cells
// shows their hover cards.
#include "../support/hub_page.h"
#include "fixture.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/documents/file_drafts.h"

namespace {

using namespace listing_test;
using test_support::HubPageTest;
using test_support::hub_requests;

api::TabSummary tab(std::string id, std::string label, std::string pane) {
  api::TabSummary t;
  t.id = std::move(id);
  t.label = std::move(label);
  t.number = 2;
  api::PaneSummary p;
  p.id = std::move(pane);
  t.panes.push_back(p);
  return t;
}

Feeds tabbed_feeds() {
  Feeds f = demo_feeds();
  f.spaces[0].tabs.push_back(tab("t-web-2", "Login fix", "p-web-2"));
  f.spaces[1].tabs.push_back(tab("t-api-1", "Shell", "p-api-shell"));
  api::ShellAgent a;
  a.space_id = "s-api";
  a.tab_id = "t-api-1";
  a.pane_id = "p-api-shell";
  a.tool = "codex";
  a.location = "1";
  a.activity = api::AgentActivity::Working;
  f.shell_agents.push_back(a);
  f.conversations[0].last_action = "Bash: npm test -- --watch=false";
  return f;
}

class RowMenus : public HubPageTest {
 protected:
  gui::Entity<ListingPage> open_kind(ListingKind kind) {
    auto page = open_page<ListingPage>([kind](gui::Window&, gui::App& cx) {
      ListingPage::Setup s;
      s.kind = kind;
      s.client = test_support::demo_client();
      return ListingPage::make(cx, std::move(s));
    }, 1600, 800);
    page.update(t.app(), [](ListingPage& p, gui::Context<ListingPage>& c) { p.set_feeds(tabbed_feeds(), c); });
    settle();
    return page;
  }
  void right_click(std::string_view id) {
    ASSERT_TRUE(shown(id)) << id;
    auto at = w->center_of(id);
    w->simulate_mouse_down(at, gui::MouseButton::Right);
    w->simulate_mouse_up(at, gui::MouseButton::Right);
    settle();
  }
  bool refreshed() const { return !seen_of<app::page_request::RefreshSidebar>().empty(); }
};

TEST_F(RowMenus, AConversationRowOpensItsTabsMenuWhoseEntriesReachTheHub) {
  open_kind(ListingKind::Conversations);
  right_click("list-conversation-c-login");
  ASSERT_TRUE(shown("menu-item-tab-menu-split-right"));
  EXPECT_NE(text().find("Loginfix"), std::string::npos);  // the tab's name heads its entries
  EXPECT_NE(text().find("Renametab"), std::string::npos);
  click("menu-item-tab-menu-split-right");
  ASSERT_TRUE(settle_until([] { return !hub_requests("POST", "/api/tabs/t-web-2/panes").empty(); }));
  ASSERT_TRUE(settle_until([this] { return refreshed(); }));
  // A conversation without a tab has no menu.
  right_click("list-conversation-c-rate");
  EXPECT_FALSE(shown("menu-item-tab-menu-split-right"));
}

// A split refused without the hub's own words is said in words, not as the refused request.
TEST_F(RowMenus, ARefusedSplitSaysSoInWords) {
  route(R"({"method": "POST", "path": "/api/tabs/t-web-2/panes", "times": 1, "status": 404, "body": ""})");
  open_kind(ListingKind::Conversations);
  right_click("list-conversation-c-login");
  click("menu-item-tab-menu-split-right");
  ASSERT_TRUE(settle_until([this] { return !notifications().empty(); }));
  EXPECT_EQ(notifications().back(), "Pane not split: the tab or pane is no longer there.");
}

TEST_F(RowMenus, AShellAgentsRowSplitsItsOwnPane) {
  open_kind(ListingKind::Agents);
  right_click("list-shell-p-api-shell");
  click("menu-item-tab-menu-split-down");
  ASSERT_TRUE(settle_until([] { return !hub_requests("POST", "/api/tabs/t-api-1/panes").empty(); }));
  const auto body = hub_requests("POST", "/api/tabs/t-api-1/panes").front().json();
  const json::Value* pane = body.find("paneId");
  ASSERT_TRUE(pane && pane->is_string()) << hub_requests("POST", "/api/tabs/t-api-1/panes").front().body;
  EXPECT_EQ(pane->as_string(), "p-api-shell");
}

// Closing a tab with a file edited and not saved asks first, as the workbench and the sidebar do;
// the edits go only once the hub closed the tab.
TEST_F(RowMenus, ClosingATabWithUnsavedEditsAsksFirst) {
  route(R"({"method": "DELETE", "path": "/api/tabs/t-web-2", "body": {}})");
  open_kind(ListingKind::Conversations);
  file_drafts::FileDraft draft;
  draft.path = "src/a.ts";
  draft.editor = kit::TextEditor::make(t.app(), kit::EditorOptions::code_editor());
  draft.modified = true;
  file_drafts::set(t.app(), "p-web-2", draft);
  right_click("list-conversation-c-login");
  click("menu-item-tab-menu-close");
  ASSERT_TRUE(shown("confirm-ok")) << "no question before closing";
  EXPECT_NE(text().find("notsaved"), std::string::npos) << text();
  click("confirm-cancel");
  settle();
  EXPECT_TRUE(hub_requests("DELETE", "/api/tabs/t-web-2").empty());
  EXPECT_TRUE(file_drafts::get(t.app(), "p-web-2", "src/a.ts"));
  right_click("list-conversation-c-login");
  click("menu-item-tab-menu-close");
  click("confirm-ok");
  ASSERT_TRUE(settle_until([] { return !hub_requests("DELETE", "/api/tabs/t-web-2").empty(); }));
  ASSERT_TRUE(settle_until([this] { return !file_drafts::get(t.app(), "p-web-2", "src/a.ts"); }));
}

// "Copy ID" copies the tab's id and says "Copied" for a moment, as the workbench's tab menu does,
// before the menu closes.
TEST_F(RowMenus, CopyIdShowsCopiedBeforeTheMenuCloses) {
  open_kind(ListingKind::Agents);
  right_click("list-conversation-c-login");
  click("menu-item-tab-menu-copy-id");
  EXPECT_EQ(t.platform().clipboard, "t-web-2");
  ASSERT_TRUE(kit::open_menu_of(gui::SharedString("context-menu-list-conversation-c-login"), t.app()));
  EXPECT_EQ(text("menu-item-tab-menu-copy-id.label"), "Copied");
  wait(700);
  EXPECT_FALSE(kit::open_menu_of(gui::SharedString("context-menu-list-conversation-c-login"), t.app()));
  EXPECT_FALSE(shown("menu-item-tab-menu-copy-id"));
}

TEST_F(RowMenus, TheHoverCardsOfTheLastActionAndTheBranch) {
  open_kind(ListingKind::Conversations);
  w->simulate_hover("last-action-c-login");
  wait(600);
  ASSERT_TRUE(shown("last-action-hint"));
  EXPECT_NE(text("last-action-hint").find("npmtest"), std::string::npos);
  w->simulate_hover("branch-c-login");
  wait(600);
  ASSERT_TRUE(shown("place-hint"));
  EXPECT_EQ(text("place-hint"), "main\n/home/demo/src/web");
}

}  // namespace

// A card on the agents page's canvas offers its tab's entries, as on a space's own canvas, and
// they reach the hub.
TEST_F(RowMenus, ACanvasCardOffersItsTabsEntries) {
  auto page = open_page<ListingPage>([this](gui::Window&, gui::App& cx) {
    ListingPage::Setup s;
    s.kind = ListingKind::Agents;
    s.client = test_support::demo_client();
    s.agents_view_path = dir / "agents-view.json";
    s.canvas = true;
    return ListingPage::make(cx, std::move(s));
  }, 1600, 800);
  page.update(t.app(), [](ListingPage& p, gui::Context<ListingPage>& c) { p.set_feeds(tabbed_feeds(), c); });
  settle();
  click("agents-view-canvas");
  right_click("canvas-card-tab:t-web-2");
  ASSERT_TRUE(shown("menu-item-tab-menu-split-right"));
  EXPECT_NE(text().find("Loginfix"), std::string::npos);  // the tab's name heads its entries
  EXPECT_NE(text().find("Renametab"), std::string::npos);
  EXPECT_NE(text().find("Opentab", text().find("Renametab")), std::string::npos);  // then the card's own entries
  click("menu-item-tab-menu-split-right");
  ASSERT_TRUE(settle_until([] { return !hub_requests("POST", "/api/tabs/t-web-2/panes").empty(); }));
}
