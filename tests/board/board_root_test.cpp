// The agents board inside the program: "s" on an issue card opens the start-agent dialog of the
// root with the default tool's accounts, the least busy one chosen, and the start carries it.
#include <thread>

#include "../app/root_fixture.h"
#include "views/board/agents_kanban.h"
#include "views/listing/page.h"

namespace {

using BoardInRoot = RootTest;

std::optional<std::string> start_body(const std::shared_ptr<corvex::remote::Connection>& connection, const std::string& path) {
  auto answer = connection->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
  if (!answer) return std::nullopt;
  auto log = json::parse(answer->body);
  if (!log || !log->is_array()) return std::nullopt;
  for (const json::Value& e : log->as_array())
    if (e.find("method")->as_string() == "POST" && e.find("target")->as_string() == path)
      if (const json::Value* b = e.find("body"); b && b->is_string()) return b->as_string();
  return std::nullopt;
}

TEST_F(BoardInRoot, StartingAnAgentOnACardOffersTheAccountsWithTheLeastBusyChosen) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("agents-view-kanban"));
  window_->simulate_click("agents-view-kanban");
  // The board gets the issues from the root and the catalogue from the hub.
  for (int i = 0; i < 200 && !window_->bounds_of("kanban-card-issue:i-2"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of("kanban-card-issue:i-2"));
  for (int i = 0; i < 100; ++i) {
    const auto* list = root().page.as<app::main_page::Listing>();
    if (list && list->view.read(t_.app()).kanban && list->view.read(t_.app()).kanban->read(t_.app()).agent_options) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  // A press selects the card and gives the board the keys (a whole click would open the issue).
  const auto card = window_->center_of("kanban-card-issue:i-2");
  window_->simulate_mouse_down(card);
  window_->simulate_mouse_up({card.x, gui::px(5)});
  settle();
  window_->simulate_keystrokes("s");
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("start-agent")) << "no start dialog";
  ASSERT_TRUE(window_->bounds_of("start-seat-Default account"));
  ASSERT_TRUE(window_->bounds_of("start-seat-claude:work"));
  EXPECT_FALSE(window_->bounds_of("start-seat-codex:personal"));  // not the default tool's
  window_->simulate_click("start-agent");
  for (int i = 0; i < 100 && !start_body(connection_, "/api/issues/i-2/start"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  auto body = start_body(connection_, "/api/issues/i-2/start");
  ASSERT_TRUE(body);
  auto sent = json::parse(*body);
  ASSERT_TRUE(sent && sent->find("agent"));
  EXPECT_EQ(sent->find("agent")->find("seat")->as_string(), "claude:work");
}

}  // namespace
