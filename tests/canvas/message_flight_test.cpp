// A hub message between two agents, as the event stream carries it ({conversationId, paneId} on
// each end), flies between their cards on the canvas the program shows.
#include <thread>

#include "../app/root_fixture.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/workbench_canvas.h"
#include "views/workbench/workbench.h"

namespace {

class MessageFlights : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    // The stream is open before anything is pushed.
    for (int i = 0; i < 200; ++i) {
      auto open_streams = connection_->request("GET", "/__fixture/events", std::nullopt, std::nullopt);
      if (open_streams && open_streams->body.find("\"/api/events\":1") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void push(const std::string& data) { control("POST", "/__fixture/events", R"({"data": )" + data + "}"); }
  std::optional<gui::Entity<canvas::AgentCanvas>> workbench_canvas() {
    auto held = root().workbench_canvas.lock();
    if (!held || !held->canvas()) return std::nullopt;
    return *held->canvas();
  }
  // Flights drawn: accent strokes two canvas units wide.
  std::size_t painted_flights(float zoom) {
    window_->draw();
    std::size_t n = 0;
    const gui::Rgba accent = theme::palette().accent.to_rgba();
    for (const auto& p : window_->scene().paths())
      if (p.mode == gui::Path::Mode::Stroke && std::abs(p.stroke_width - 2 * zoom * window_->window().scale_factor()) < 0.01f &&
          std::abs(p.color.r - accent.r) < 0.01f && std::abs(p.color.g - accent.g) < 0.01f && std::abs(p.color.b - accent.b) < 0.01f)
        ++n;
    return n;
  }
};

TEST_F(MessageFlights, AMessageOnTheEventStreamFliesBetweenTheCardsOfTheWorkbenchCanvas) {
  open_item(state::page::Space{"s-web"});
  settle();
  // The space's crumb shows its canvas, as a click on it does.
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("crumb-0"));
  window_->simulate_click("crumb-0");
  settle();
  ASSERT_TRUE(workbench().canvas_shown());
  auto canvas = workbench_canvas();
  ASSERT_TRUE(canvas);
  for (int i = 0; i < 100 && canvas->read(t_.app()).items().empty(); ++i) settle();
  ASSERT_TRUE(canvas::card_of(canvas->read(t_.app()).items(), {"c-login", std::nullopt}));
  ASSERT_TRUE(canvas::card_of(canvas->read(t_.app()).items(), {"c-checkout", std::nullopt}));

  // Ends that no card shows fly nowhere; the two agents of the space do.
  push(R"({"type": "message", "from": {"conversationId": "c-login"}, "to": {"conversationId": "c-elsewhere"}})");
  push(R"({"type": "message", "from": {"conversationId": "c-login", "paneId": "p-web-2"}, "to": {"conversationId": "c-checkout"}})");
  for (int i = 0; i < 300 && canvas->read(t_.app()).flights().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_EQ(canvas->read(t_.app()).flights().size(), 1u);
  // Zoomed out to a half, its stroke follows the zoom below one pixel's width too.
  canvas->update(t_.app(), [](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cx) {
    c.set_view(c.pan(), 0.5f);
    cx.notify();
  });
  t_.advance_clock(std::chrono::milliseconds(500));  // half way along its arc
  settle();
  EXPECT_EQ(painted_flights(0.5f), 1u);
  t_.advance_clock(std::chrono::milliseconds(1000));  // its 1.4 s are over
  settle();
  EXPECT_EQ(painted_flights(0.5f), 0u);
  EXPECT_TRUE(canvas->read(t_.app()).flights().empty());
}

TEST(MessageEnds, AConversationFindsItsCardBeforeAPane) {
  canvas::CanvasCard space;
  space.key = "space:s";
  space.kind = canvas::CardKind::Space;
  canvas::CanvasCard shell;
  shell.key = "tab:t1";
  shell.kind = canvas::CardKind::Tab;
  shell.pane_id = "p1";
  canvas::CanvasCard agent;
  agent.key = "tab:t2";
  agent.kind = canvas::CardKind::Tab;
  agent.pane_id = "p2";
  agent.conversation_id = "c2";
  space.children = {shell, agent};
  const std::vector<canvas::CanvasCard> cards{space};
  EXPECT_EQ(canvas::card_of(cards, {"c2", "p1"}), "tab:t2");
  EXPECT_EQ(canvas::card_of(cards, {"c-gone", "p1"}), "tab:t1");
  EXPECT_EQ(canvas::card_of(cards, {std::nullopt, "p2"}), "tab:t2");
  EXPECT_EQ(canvas::card_of(cards, {std::nullopt, std::nullopt}), std::nullopt);
}

}  // namespace
