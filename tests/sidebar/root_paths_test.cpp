// The tree's rows inside the root view, as the user meets them in the window: the agent card of a
// row beside it and what takes it away.
#include "../app/root_fixture.h"
#include "views/sidebar/tree_hover.h"

using namespace std::chrono_literals;

namespace {

class TreeInRoot : public RootTest {
 protected:
  bool shown(std::string_view id) {
    window_->draw();
    return window_->bounds_of(id).has_value();
  }
  void rest_on(std::string_view id) {
    window_->draw();
    window_->simulate_hover(id);
    t_.advance_clock(500ms);
    settle();
  }
};

TEST_F(TreeInRoot, TheAgentCardStaysBesideItsRowAndGivesWayToThePalette) {
  open(session_with_page(R"({"kind": "home"})"));
  ASSERT_TRUE(shown("conversation.c-login"));
  rest_on("conversation.c-login");
  auto row = window_->bounds_of("conversation.c-login");
  auto card = window_->bounds_of("agent-card.conversation.c-login");
  ASSERT_TRUE(row && card);
  EXPECT_FLOAT_EQ(card->origin.x.value, row->right().value + 8);
  EXPECT_FLOAT_EQ(card->origin.y.value, row->origin.y.value);
  // The palette opens over the window: the card does not stay above it.
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.toggle_palette(false, w, c); });
  settle();
  EXPECT_FALSE(shown("agent-card.conversation.c-login"));
}

TEST_F(TreeInRoot, ADragThatEndsOnAnAgentRowLeavesNoCardBehind) {
  open(session_with_page(R"({"kind": "home"})"));
  ASSERT_TRUE(shown("conversation.c-login"));
  window_->draw();
  auto from = window_->center_of("tab.t-web-1");
  auto to = window_->center_of("conversation.c-login");
  window_->simulate_drag_to(from, to, false);
  t_.advance_clock(600ms);  // resting on the agent's row with the drag
  settle();
  EXPECT_FALSE(shown("agent-card.conversation.c-login"));
  window_->simulate_mouse_up(to);
  settle();
  window_->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(900), gui::px(500)});
  t_.advance_clock(600ms);
  settle();
  EXPECT_FALSE(shown("agent-card.conversation.c-login"));
  EXPECT_FALSE(sidebar::due_hover_key(sidebar()));
}

}  // namespace

namespace {

const char* kTwoWorkspaces = R"({"path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4},
                                                                     {"id": "w-two", "name": "Two", "spaceCount": 1},
                                                                     {"id": "w-three", "name": "Three", "spaceCount": 0}]})";
const char* kTwoSpaces = R"({"path": "/api/spaces", "query": {"workspace": "w-two"}, "body": {"groups": [],
    "ungrouped": [{"id": "s-two", "kind": "folder", "name": "two", "path": "/home/demo/two", "agents": {"working": 0, "idle": 0, "blocked": 0, "done": 0}, "tabCount": 0, "customIcon": false, "children": [], "tabs": []}],
    "order": []}})";

std::string tab_json(const std::string& id, const std::string& workspace, const std::string& page) {
  return R"({"id": ")" + id + R"(", "location": {"workspace": ")" + workspace + R"(", "page": )" + page + R"(}, "title": "", "pinned": false})";
}

std::string session_with_tabs(const std::vector<std::string>& tabs) {
  std::string list;
  for (const auto& t : tabs) list += (list.empty() ? "" : ",") + t;
  return R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [)" + list + R"(], "active": "t0", "closed": []}})";
}

// An app tab of another workspace has that workspace's spaces loaded beside the shown one, so the
// tab can be named after its space; the shown workspace and pages that need no spaces ask nothing.
TEST_F(TreeInRoot, AppTabsOfOtherWorkspacesHaveTheirSpacesLoaded) {
  route(kTwoWorkspaces);
  route(kTwoSpaces);
  open(session_with_tabs({tab_json("t0", "w-demo", R"({"kind": "home"})"), tab_json("t1", "w-two", R"({"kind": "space", "space": "s-two"})"),
                          tab_json("t2", "w-three", R"({"kind": "home"})"), tab_json("t3", "w-demo", R"({"kind": "space", "space": "s-web"})")}));
  window_->draw();
  t_.advance_clock(std::chrono::milliseconds(300));
  settle();
  EXPECT_EQ(sidebar().other_workspace_ids, (std::vector<std::string>{"w-two"}));
  EXPECT_TRUE(requested("GET /api/spaces?workspace=w-two"));
  EXPECT_FALSE(requested("GET /api/spaces?workspace=w-three"));
  ASSERT_EQ(sidebar().other_workspace_listings.size(), 1u);
  EXPECT_EQ(sidebar().other_workspace_listings[0].workspace_id, "w-two");
  EXPECT_EQ(root().app_tab_title(root().session.app_tabs.tabs[1], t_.app()).title, "two");
}

// A tab of the General view needs every workspace; with one tab left the strip hides and nothing
// further is followed.
TEST_F(TreeInRoot, AGeneralTabFollowsEveryWorkspaceUntilTheStripHides) {
  route(kTwoWorkspaces);
  route(kTwoSpaces);
  open(session_with_tabs({tab_json("t0", "w-demo", R"({"kind": "home"})"), tab_json("t1", "general", R"({"kind": "space", "space": "s-two"})")}));
  window_->draw();
  settle();
  EXPECT_EQ(sidebar().other_workspace_ids, (std::vector<std::string>{"w-two", "w-three"}));
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.close_app_tab("t1", w, c); });
  settle();
  window_->draw();
  EXPECT_TRUE(sidebar().other_workspace_ids.empty());
}

}  // namespace
