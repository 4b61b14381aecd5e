// agents-view.json as the program writes it: the agents page and its board each set their own
// key through the one store, and every key is there for the next start.
#include <thread>

#include "../app/root_fixture.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"

namespace {

class AgentsViewInRoot : public RootTest {
 protected:
  void click(std::string_view id) {
    for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    ASSERT_TRUE(window_->bounds_of(id)) << "no element " << id;
    window_->simulate_click(id);
    settle();
    window_->draw();
  }
};

TEST_F(AgentsViewInRoot, ThePageAndItsBoardWriteInTurnAndBothSurvive) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  click("agents-history");
  click("agents-view-kanban");
  click("kanban-lanes");
  click("agents-view-list");
  click("agents-view-kanban");
  t_.run_until_parked();
  const agents_view::AgentsViewPrefs next_start = agents_view::read(state::KeyedFile(agents_view::path()));
  EXPECT_TRUE(next_start.history);
  EXPECT_TRUE(next_start.lanes);
  EXPECT_EQ(next_start.view, agents_view::AgentsView::Kanban);
}

}  // namespace
