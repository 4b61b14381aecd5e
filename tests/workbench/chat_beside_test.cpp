// A chat pane's "new chat beside": the workbench that draws the chat asks the hub for an agent pane
// to the right of it and shows that pane.
#include "view.h"
#include "views/chat/view.h"
#include "views/terminal/pool.h"

using namespace wbv_test;

namespace {

class ChatBesideTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    b.live_pool = std::make_shared<views::TerminalPool>();
  }
  void TearDown() override {
    b.wb.reset();
    b.root.reset();
    b.live_pool.reset();
    b.settle();
  }
  std::optional<gui::Entity<chat::ChatView>> chat(const std::string& key) {
    const views::PooledView* v = b.live_pool->get(key);
    if (!v || v->terminal()) return std::nullopt;
    return std::get<views::PooledView::Chat>(v->v).view.downcast<chat::ChatView>();
  }
  void open_beside(const gui::Entity<chat::ChatView>& view, json::Value launch) {
    view.update(b.t.app(), [&](chat::ChatView& v, gui::Context<chat::ChatView>& c) { v.open_chat_beside(std::move(launch), c); });
    b.settle();
  }
};

TEST_F(ChatBesideTest, TheDrawnChatOpensAnAgentPaneToItsRightOnce) {
  open_split();  // p-web-review: chat of c-checkout, beside the shell p-web-tests
  // Frames drawn again must not answer the event twice.
  win().window().refresh();
  win().draw();
  win().draw();
  auto view = chat("chat:c-checkout");
  ASSERT_TRUE(view);

  const std::string panes = pane_json("p-web-review", ",\"conversationId\":\"c-checkout\",\"mode\":\"chat\"") + "," +
                            pane_json("p-web-tests") + "," + pane_json("p-beside", ",\"conversationId\":\"c-new\",\"mode\":\"chat\"");
  Bench::route("POST", "/api/tabs/t-web-3/panes",
               "\"body\":" + tab_json("t-web-3", 3, panes,
                                      split_json("split-web-3", "right", 0.6, split_json("x", "right", 0.5, leaf_json("p-web-review"), leaf_json("p-beside")),
                                                 leaf_json("p-web-tests"))));
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{}", 5);
  open_beside(*view, json::Value::object({{"seat", "codex"}, {"model", "o4"}, {"mode", "chat"}}));

  EXPECT_EQ(sent(), (std::vector<std::string>{
                        R"(POST /api/tabs/t-web-3/panes {"kind":"agent","agent":{"seat":"codex","model":"o4","mode":"chat"},"paneId":"p-web-review","direction":"right"})"}));
  EXPECT_EQ(b.model().focused_pane(), std::optional<std::string>("p-beside"));
  win().draw();
  EXPECT_TRUE(shown("pane-view-p-beside"));
  EXPECT_TRUE(chat("chat:c-new")) << "the new pane shows its own chat";
  EXPECT_EQ(view->read(b.t.app()).conversation_id, "c-checkout") << "the first chat stays as it was";
}

}  // namespace
