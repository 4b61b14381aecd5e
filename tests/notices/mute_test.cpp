// Muting an agent from its sidebar row, as the user does it: the root keeps the choice in its
// session (so it holds back that agent's cards and notifications) and across a restart.
#include "../app/root_fixture.h"
#include "state/session.h"
#include "views/notices/notifications.h"

namespace {

TEST_F(RootTest, MutingAnAgentFromItsRowIsKeptInTheSession) {
  open(session_with_page(R"({"kind": "home"})"));
  ASSERT_TRUE(wait_shown("conversation.c-login"));
  auto mute = [&](const char* entry) {
    window_->simulate_click("conversation.c-login", gui::MouseButton::Right);
    settle();
    click(entry);
    settle();
  };
  mute("menu-row-Mute notifications");
  EXPECT_EQ(root().session.muted_agents, std::set<std::string>{"c-login"});
  EXPECT_EQ(state::Session::load(session_path()).muted_agents, std::set<std::string>{"c-login"});
  mute("menu-row-Unmute notifications");
  EXPECT_TRUE(root().session.muted_agents.empty());
  EXPECT_TRUE(state::Session::load(session_path()).muted_agents.empty());
}

}  // namespace
