// The root's smaller rules: spaces kept as their canvas, closing the last app tab's workbench tab,
// the 50-tab limit, and following the notifications' shared state.
#include "root_fixture.h"
#include "state/canvas/spaces.h"
#include "views/app/actions.h"
#include "views/notices/notifications.h"

namespace {

using namespace state::page;
using state::PageLocation;

class RootRules : public RootTest {
 protected:
  void open_space(const std::string& space, std::optional<std::string> tab = std::nullopt) {
    sidebar_event(sidebar::OpenSpace{space, std::move(tab), std::nullopt, std::nullopt});
    settle();
  }
};

TEST_F(RootRules, ASpaceKeptAsItsCanvasOpensSo) {
  std::filesystem::create_directories(canvas_spaces::file_path().parent_path());
  write_text(canvas_spaces::file_path(), R"({"canvas_spaces": ["s-web"], "expert": true})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  struct Step {
    std::string space;
    std::optional<std::string> tab;
    bool canvas;
  };
  // From another page a listed space opens as its canvas, with or without a tab; on its own
  // workbench a tab is shown in the pane grid, and that choice is remembered; a space not listed
  // never opens as one.
  for (const Step& s : {Step{"s-web", std::string("t-web-2"), true}, Step{"s-api", std::nullopt, false},
                        Step{"s-web", std::nullopt, true}, Step{"s-web", std::string("t-web-1"), false}}) {
    SCOPED_TRACE(s.space + " " + s.tab.value_or("-"));
    if (s.tab && s.canvas) open_item(Home{});
    open_space(s.space, s.tab);
    EXPECT_EQ(workbench().canvas_shown(), s.canvas);
  }
  settle();
  EXPECT_TRUE(canvas_spaces::load(canvas_spaces::file_path()).empty());
  EXPECT_NE(read_text(canvas_spaces::file_path()).find("\"expert\": true"), std::string::npos);
}

TEST_F(RootRules, CloseTabWithOneAppTabClosesTheWorkbenchsTab) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_space("s-web", std::string("t-web-1"));
  clear_log();
  window_->dispatch_action(corvex::CloseTab{});
  settle();
  EXPECT_TRUE(requested("DELETE /api/tabs/t-web-1"));
}

TEST_F(RootRules, NoMoreThanFiftyAppTabs) {
  std::string tabs;
  for (int i = 0; i < 50; ++i)
    tabs += std::string(i ? "," : "") + R"({"id": "t)" + std::to_string(i) +
            R"(", "location": {"workspace": "w-demo", "page": {"kind": "home"}}, "title": "", "pinned": false})";
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [)" + tabs + R"(], "active": "t0", "closed": []}})");
  std::filesystem::remove(session_path());
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.open_in_new_app_tab(state::saved::Graph{}, std::nullopt, w, c);
  });
  settle();
  EXPECT_EQ(root().session.app_tabs.tabs.size(), 50u);
  EXPECT_EQ(location(), PageLocation(Home{}));
  EXPECT_TRUE(std::filesystem::exists(session_path()));  // written all the same
}

TEST_F(RootRules, TheNotificationsSharedStateIsFollowed) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_FALSE(sidebar().conversations.empty());
  api::ConversationSummary agent = sidebar().conversations.front();
  t_.app().update_global<notifications::Notifications>([&](notifications::Notifications& n, gui::App&) {
    n.muted = {agent.id};
    n.pending_target = agent.id;
  });
  settle();
  EXPECT_EQ(root().session.muted_agents, std::set<std::string>{agent.id});
  EXPECT_EQ(state::Session::load(session_path()).muted_agents, std::set<std::string>{agent.id});
  EXPECT_EQ(location(), PageLocation(Space{agent.space_id}));
  EXPECT_FALSE(notifications::Notifications::global(t_.app()).pending_target);
  // An agent the sidebar does not list is dropped.
  t_.app().update_global<notifications::Notifications>([](notifications::Notifications& n, gui::App&) { n.pending_target = "c-gone"; });
  settle();
  EXPECT_FALSE(notifications::Notifications::global(t_.app()).pending_target);
  EXPECT_EQ(location(), PageLocation(Space{agent.space_id}));
}

}  // namespace
