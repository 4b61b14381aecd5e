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
