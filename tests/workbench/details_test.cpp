// The agent details panel beside the panes: its toggle, its width and its resize handle.
#include "view.h"

using namespace wbv_test;
namespace ev = views::workbench::event;

namespace {

// Sets the context panel's two hooks, so that one flag decides whether there is an agent to show,
// and the panel's content can be found as context-view.
class DetailsTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // Reads the flag through this on each call, so a test can flip it halfway and the next draw
    // sees the new value.
    b.context_panel.shows_agent = [this](gui::App&) { return agent; };
    b.context_panel.element = [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("context-view").size_full()); };
  }
  float width(const std::string& id) { return bounds(id).size.width.value; }
  // x is a place in the window, not a width. The panel lies against the right edge, so dropping at
  // 880 in a window of 1280 gives it 400. The draw lets bounds be read afterwards.
  void drag_handle_to(float x) {
    const auto h = bounds("details-resize");
    win().simulate_drag_to(at(h, 0.5f, 0.5f), {gui::px(x), h.origin.y + h.size.height * 0.5f});
    win().draw();
  }
  bool agent = true;
};

}  // namespace

TEST_F(DetailsTest, ThePanelFollowsItsHandleClosesBelow200AndResetsOnADoubleClick) {
  open_split();
  ASSERT_TRUE(shown("context-view"));
  EXPECT_FLOAT_EQ(width("details-panel"), 264);
  EXPECT_FLOAT_EQ(width("pane-grid"), 1280 - 264);

  drag_handle_to(1280 - 400);
  EXPECT_FLOAT_EQ(width("details-panel"), 400);
  ASSERT_FALSE(b.events.empty());
  auto* w = std::get_if<ev::DetailsWidth>(&b.events.back());
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->custom);
  EXPECT_FLOAT_EQ(w->width, 400);

  drag_handle_to(1280 - 700);
  EXPECT_FLOAT_EQ(width("details-panel"), 560) << "at most 560";

  b.events.clear();
  // Asks for 150, under the limit of 200 at which the panel closes instead of shrinking further.
  drag_handle_to(1280 - 150);
  EXPECT_FALSE(shown("details-panel"));
  ASSERT_FALSE(b.events.empty());
  EXPECT_FALSE(std::get<ev::DetailsOpen>(b.events.front()).open);

  // The toggle opens it again at the last width the drag gave it, never below 264.
  win().simulate_click("toggle-details");
  win().draw();
  EXPECT_GE(width("details-panel"), 264);
  EXPECT_LE(width("details-panel"), 560);

  b.events.clear();
  win().simulate_click("details-resize", gui::MouseButton::Left, 2);
  win().draw();
  EXPECT_FLOAT_EQ(width("details-panel"), 264);
  ASSERT_FALSE(b.events.empty());
  auto* reset = std::get_if<ev::DetailsWidth>(&b.events.back());
  ASSERT_TRUE(reset);
  EXPECT_FALSE(reset->custom);
}

TEST_F(DetailsTest, APressOnAPaneLeavesThePanelAsItIsUntilThePointerLeavesTheGrid) {
  open_split();
  const auto review = bounds("pane.p-web-review");
  const auto outside = win().center_of("tab-bar");
  // Focusing a pane without an agent, then one with an agent again.
  for (const bool now : {false, true}) {
    SCOPED_TRACE(now);
    const bool before = !now;
    // Taken before the press, to show after the release that the panes kept their width.
    const float grid = width("pane-grid");
    EXPECT_EQ(shown("details-panel"), before);
    win().simulate_mouse_move(at(review, 0.5f, 0.6f));
    win().simulate_mouse_down(at(review, 0.5f, 0.6f));
    // Changed between press and release; the panel may follow only once the pointer is over the
    // tab bar.
    agent = now;  // the context panel follows the focused pane
    win().window().refresh();
    win().draw();
    win().simulate_mouse_up(at(review, 0.5f, 0.6f));
    win().draw();
    EXPECT_EQ(shown("details-panel"), before) << "the panes stay under the pointer";
    EXPECT_FLOAT_EQ(width("pane-grid"), grid);
    // Only the pass with now false can fail here: the panel keeps its place, but the former
    // agent's view must be gone from it.
    EXPECT_FALSE(shown("context-view") && !now) << "no agent's view is drawn for a pane without one";
    win().simulate_mouse_move(outside);
    win().draw();
    EXPECT_EQ(shown("details-panel"), now);
    EXPECT_EQ(shown("context-view"), now);
  }
}

TEST_F(DetailsTest, WithoutAnAgentTheToggleSaysSoAndDoesNothing) {
  agent = false;
  open_split();
  ASSERT_TRUE(shown("toggle-details"));
  EXPECT_FALSE(shown("details-panel"));
  win().simulate_click("toggle-details");
  win().draw();
  EXPECT_TRUE(b.model().details_open()) << "the click changes nothing";
  // Other events may have been sent; only a last event that reports the panel opened or closed
  // would be a failure.
  EXPECT_TRUE(b.events.empty() || !std::holds_alternative<ev::DetailsOpen>(b.events.back()));

  agent = true;
  // Setting the flag notifies nobody, so the refresh makes the view ask for the agent again.
  win().window().refresh();
  win().draw();
  win().simulate_click("toggle-details");
  win().draw();
  EXPECT_FALSE(b.model().details_open());
  EXPECT_FALSE(shown("details-panel"));

  // The canvas hides the panel even while it is open.
  win().simulate_click("toggle-details");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& c) { me.set_canvas(true, c); });
  win().draw();
  EXPECT_FALSE(shown("details-panel"));
}
