// The root raises notice cards from the sidebar's data and opens the agent of a clicked card.
#include "root_fixture.h"

namespace {

TEST_F(RootTest, AnAgentThatBecomesBlockedShowsACardUntilItIsClosed) {
  open(session_with_page(R"({"kind": "home"})"));
  ASSERT_FALSE(sidebar().conversations.empty());
  api::ConversationSummary* agent = nullptr;
  for (auto& c : sidebar().conversations)
    if (c.activity != api::AgentActivity::Blocked && !c.space_id.empty()) agent = &c;
  ASSERT_TRUE(agent);
  const std::string id = agent->id, space = agent->space_id;
  agent->activity = api::AgentActivity::Blocked;
  notify_sidebar();
  for (int frame = 0; frame < 3; ++frame) {  // the card is measured, then slides in
    t_.advance_clock(std::chrono::milliseconds(300));
    window_->draw();
  }
  auto card_of = [&]() -> const attention::NoticeEntry* {
    for (const auto& n : root().shown_notices)
      if (n.agent == id) return &n;
    return nullptr;
  };
  ASSERT_TRUE(card_of());
  EXPECT_TRUE(card_of()->needs_you);
  ASSERT_TRUE(window_->bounds_of("notice-card"));

  // Closing the card forgets it: the next change does not bring it back.
  auto close = window_->bounds_of("notice-dismiss");
  ASSERT_TRUE(close);
  gui::Point<gui::Pixels> at{close->origin.x + close->size.width / 2, close->origin.y + close->size.height / 2};
  window_->simulate_mouse_down(at);
  window_->simulate_mouse_up(at);
  for (int frame = 0; frame < 3; ++frame) {
    t_.advance_clock(std::chrono::milliseconds(300));
    settle();
    window_->draw();
  }
  EXPECT_FALSE(card_of());
  notify_sidebar();
  EXPECT_FALSE(card_of());

  // A card's click opens its agent's space.
  with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.open_agent(id, w, c); });
  settle();
  EXPECT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(workbench().space().id, space);
}

}  // namespace
