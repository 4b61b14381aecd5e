// The agent card and the tooltips share the window's one tooltip place: never both draw.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/tree_hover.h"

using namespace sidebar;
using namespace tree_test;
using namespace std::chrono_literals;

namespace {

class AgentCardTooltip : public TreeTest {
 protected:
  // A worktree whose one tab runs the agent: its own row stands for it and holds a create button.
  void one_agent() {
    api::ConversationSummary c;
    c.id = "c-agent";
    c.title = "Fix the login redirect";
    c.seat = "claude";
    c.activity = api::AgentActivity::Working;
    auto a = space("a", "alpha", {tab("t1", "a", 1, "work")}, api::SpaceKind::Worktree);
    a.tabs[0].panes[0].conversation_id = c.id;
    a.tabs[0].panes[0].tool = "claude";
    api::SpaceListing l;
    l.ungrouped = {a};
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = {c}; });
    use_listing(l);
  }
  void rest_on(std::string_view id) {
    window->simulate_hover(id);
    t.advance_clock(1s);
    t.run_until_parked();
    window->window().refresh();
  }
};

TEST_F(AgentCardTooltip, ATooltipInsideTheAgentRowHidesItsCardWhileItShows) {
  show();
  one_agent();
  rest_on("row.a");
  ASSERT_TRUE(shown("agent-card.row.a"));
  EXPECT_FALSE(shown("kit-tooltip"));

  // The create button lies inside the row: the card stays due, but the button's tooltip, shown
  // after it, takes the place.
  rest_on("create-in-space.a");
  ASSERT_EQ(due_hover_key(read()), std::optional<std::string>("row.a"));
  EXPECT_TRUE(shown("kit-tooltip"));
  EXPECT_NE(text("kit-tooltip").find("alpha"), std::string::npos) << text("kit-tooltip");
  EXPECT_FALSE(shown("agent-card.row.a"));

  // Off the button the tooltip gives the place back and the card shows again, alone.
  rest_on("row.a");
  EXPECT_FALSE(shown("kit-tooltip"));
  EXPECT_TRUE(shown("agent-card.row.a"));
}

// On a conversation row the agent's glyph answers for the agent itself: resting on it shows the
// agent's status in a tooltip, and the row's card stays away meanwhile.
TEST_F(AgentCardTooltip, RestingOnAConversationRowsGlyphShowsTheAgentsStatusInsteadOfItsCard) {
  show();
  api::ConversationSummary c;
  c.id = "c-agent";
  c.space_id = "a";
  c.title = "Fix the login redirect";
  c.seat = "claude";
  c.activity = api::AgentActivity::Working;
  c.terminal_open = true;
  auto a = space("a", "alpha", {tab("t1", "a", 1, "work"), tab("t2", "a", 2, "shell")}, api::SpaceKind::Worktree);
  a.tabs[0].panes[0].conversation_id = c.id;
  a.tabs[0].panes[0].tool = "claude";
  api::SpaceListing l;
  l.ungrouped = {a};
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = {c}; });
  use_listing(l);

  rest_on("conversation.c-agent");
  ASSERT_TRUE(shown("agent-card.conversation.c-agent"));

  rest_on("glyph.conversation.c-agent");
  EXPECT_FALSE(shown("agent-card.conversation.c-agent"));
  ASSERT_TRUE(shown("kit-tooltip"));
  EXPECT_NE(text("kit-tooltip").find("Working"), std::string::npos) << text("kit-tooltip");

  // Back on the row beside the glyph, the card returns.
  rest_on("conversation.c-agent");
  EXPECT_TRUE(shown("agent-card.conversation.c-agent"));
}

}  // namespace
