// A chat pane's "new chat beside": the workbench that draws the chat asks the hub for an agent pane
// to the right of it and shows that pane.
#include "view.h"
#include "views/chat/inbox_watch.h"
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

namespace {

// A one-pane chat tab: the pane's corner holds its controls and the waiting badge over the chat.
TEST_F(ChatBesideTest, AOnePaneChatKeepsItsCornerAboveTheChat) {
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":[" + tab_json("t-c", 1, pane_json("p-c", ",\"conversationId\":\"c-checkout\",\"mode\":\"chat\""), leaf_json("p-c")) + "]", 100);
  // The chat reloads the inbox as it opens: the hub holds the entry too.
  Bench::route("GET", "/api/inbox",
               R"("body":[{"id":"c-checkout","kind":"conversation","conversationId":"c-checkout","name":"Review","draft":false,)"
               R"("delivery":"at-prompt","messages":[{"id":"m1","text":"check","createdAt":1,"from":{}}]}])", 100);
  b.open_web("t-c", "p-c");
  set_inbox({held_prompts("conversation", "c-checkout")});
  ASSERT_TRUE(chat("chat:c-checkout")) << "the pane draws its chat";
  ASSERT_TRUE(shown("inbox-badge-p-c"));
  // Nothing the chat paints after the corner covers it: what follows the corner's own box there
  // lies inside it (its buttons and the badge).
  const auto corner = bounds("pane-corner-p-c");
  const auto& quads = win().scene().quads();
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < quads.size(); ++i)
    if (quads[i].bounds.origin.x == corner.origin.x.value && quads[i].bounds.origin.y == corner.origin.y.value &&
        quads[i].bounds.size.width == corner.size.width.value)
      at = i;
  ASSERT_TRUE(at) << "the corner paints its background";
  const float l = corner.origin.x.value, t = corner.origin.y.value;
  const float r = l + corner.size.width.value, btm = t + corner.size.height.value;
  for (std::size_t i = *at + 1; i < quads.size(); ++i) {
    const auto& q = quads[i].bounds;
    const bool overlaps = q.origin.x < r && q.origin.x + q.size.width > l && q.origin.y < btm && q.origin.y + q.size.height > t;
    const bool inside = q.origin.x >= l - 0.5f && q.origin.x + q.size.width <= r + 0.5f && q.origin.y >= t - 0.5f &&
                        q.origin.y + q.size.height <= btm + 0.5f;
    EXPECT_TRUE(!overlaps || inside) << "quad " << i << " at " << q.origin.x << "," << q.origin.y << " " << q.size.width << "x"
                                     << q.size.height << " over the corner";
  }
  // With the pointer in the pane, the badge takes the click and shows the held prompts.
  win().simulate_hover("pane-body-p-c");
  win().draw();
  win().simulate_click("inbox-badge-p-c");
  win().draw();
  EXPECT_TRUE(b.model().popup_open());
  EXPECT_TRUE(shown("menu-row-Deliver now"));
}

}  // namespace
