// The card's press handlers and the needs-you menu, pressed and clicked as a user does.
#include <chrono>

#include "../support/scene_text.h"
#include "card_fixture.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/card_handlers.h"

namespace {

using canvas::AgentCanvas;
using canvas_test::Fixture;
using gui::px;
using namespace std::chrono_literals;

// The canvas, a needs-you chip and one card with its resize grip, over a background that records
// the presses that reach it.
struct Scene {
  std::optional<gui::Entity<AgentCanvas>> canvas;
  gui::WeakEntity<AgentCanvas> weak;
  std::vector<std::string> background_presses;
  ui::BoundsCell chip = std::make_shared<gui::Bounds<gui::Pixels>>();
  std::unique_ptr<Fixture> f;

  Scene() {
    f = std::make_unique<Fixture>([this](gui::Window&, gui::App&) { return body(); });
    canvas = f->t.app().new_entity<AgentCanvas>([](gui::Context<AgentCanvas>& cx) { return AgentCanvas(cx); });
    weak = canvas->downgrade();
    f->redraw();
  }
  gui::AnyElement body() {
    auto root = gui::div().id("background").size_full().relative_().on_mouse_down(
        gui::MouseButton::Left, [this](const gui::MouseDownEvent&, gui::Window&, gui::App&) { background_presses.push_back("left"); });
    if (canvas) root.child(gui::div().absolute().inset(px(0)).child(gui::AnyElement(gui::AnyView(*canvas))));
    std::vector<canvas::NeedsYouItem> items{{"Fix the login", "tab:t1"}, {"Write the docs", "tab:t2"}};
    root.child(gui::div().id("canvas-needs-you").absolute().left(px(20)).top(px(20)).w(px(100)).h(px(24)).child("2 needs you")
                   .child(gui::AnyElement(ui::bounds_probe(chip).absolute().inset(px(0))))
                   .on_click(canvas::open_needs_you_menu(items, weak, chip)));
    root.child(gui::div().id("canvas-card-tab:t1").absolute().left(px(300)).top(px(200)).w(px(380)).h(px(220))
                   .on_mouse_down(gui::MouseButton::Left, canvas::on_card_press(weak, "tab:t1", 40, 60))
                   .child(gui::div().id("canvas-resize-tab:t1").absolute().right(px(0)).bottom(px(0)).size(px(16))
                              .on_mouse_down(gui::MouseButton::Left, canvas::start_card_resize(weak, "tab:t1", 380, 220))));
    return gui::AnyElement(std::move(root));
  }
  const AgentCanvas& state() { return canvas->read(f->t.app()); }
  bool menu_open() { return kit::open_menu_of("canvas-popup", f->t.app()).has_value(); }
  void press(std::string_view id, gui::MouseButton b = gui::MouseButton::Left) {
    auto at = f->w->center_of(id);
    f->w->simulate_mouse_down(at, b);
    f->w->simulate_mouse_up(at, b);
    f->redraw();
  }
};

TEST(NeedsYouMenu, OpensBelowTheClickWithOneRowPerAgent) {
  Scene s;
  auto at = s.f->w->center_of("canvas-needs-you");
  s.f->w->simulate_click("canvas-needs-you");
  s.f->redraw();
  ASSERT_TRUE(s.menu_open());
  EXPECT_TRUE(s.state().menu_open());
  auto first = s.f->w->bounds_of("menu-row-Fix the login");
  auto second = s.f->w->bounds_of("menu-row-Write the docs");
  ASSERT_TRUE(first && second);
  EXPECT_LT(first->origin.y, second->origin.y);
  // The menu hangs 12 px below the click.
  auto menu = s.f->w->bounds_of("popup-menu-" + std::to_string(s.state().open_menu()->id()));
  ASSERT_TRUE(menu);
  EXPECT_NEAR(menu->origin.y.value, at.y.value + 12, 0.5f);
  EXPECT_NEAR(menu->origin.x.value, at.x.value, 0.5f);
  // Choosing an agent selects its card and closes the menu.
  s.f->w->simulate_click("menu-row-Write the docs");
  s.f->redraw();
  EXPECT_FALSE(s.menu_open());
  EXPECT_FALSE(s.state().menu_open());
  EXPECT_EQ(s.state().selected, "tab:t2");
}

TEST(NeedsYouMenu, DoubleClickOpensItOnce) {
  Scene s;
  s.f->w->simulate_click("canvas-needs-you", gui::MouseButton::Left, 1);
  s.f->redraw();
  ASSERT_TRUE(s.menu_open());
  // The second press of the double click leaves the menu open; its click opens no second one.
  s.f->w->simulate_click("canvas-needs-you", gui::MouseButton::Left, 2);
  s.f->redraw();
  EXPECT_TRUE(s.menu_open());
  EXPECT_TRUE(s.state().menu_open());
  // Later, a click on the chip closes it, as on any trigger, and the next one opens it again.
  s.f->t.advance_clock(600ms);
  s.f->w->simulate_click("canvas-needs-you");
  s.f->redraw();
  EXPECT_FALSE(s.menu_open());
  s.f->t.advance_clock(600ms);
  s.f->w->simulate_click("canvas-needs-you");
  s.f->redraw();
  EXPECT_TRUE(s.menu_open());
}

TEST(NeedsYouMenu, FromTheKeyboardItHangsBelowTheChip) {
  Scene s;
  const gui::Bounds<gui::Pixels> chip = *s.chip;
  ASSERT_GT(chip.size.height.value, 0);
  gui::ClickEvent e;
  e.keyboard = true;
  e.up.position = {px(500), px(500)};  // a keyboard click carries no pointer position
  auto handler = canvas::open_needs_you_menu({{"Fix the login", "tab:t1"}}, s.weak, s.chip);
  handler(e, s.f->w->window(), s.f->t.app());
  s.f->redraw();
  auto row = s.f->w->bounds_of("menu-row-Fix the login");
  ASSERT_TRUE(row);
  float bottom = chip.origin.y.value + chip.size.height.value;
  EXPECT_GE(row->origin.y.value, bottom + 12);
  EXPECT_LT(row->origin.y.value, bottom + 12 + 16);
  EXPECT_LT(std::abs(row->origin.x.value - chip.origin.x.value), 16);
}

TEST(NeedsYouMenu, ReplacesTheOpenMenu) {
  Scene s;
  auto open_with = [&](std::string label) {
    gui::ClickEvent e;
    e.up.position = {px(600), px(100)};
    canvas::open_needs_you_menu({{std::move(label), "tab:t1"}}, s.weak, s.chip)(e, s.f->w->window(), s.f->t.app());
    s.f->redraw();
  };
  open_with("First");
  s.f->t.advance_clock(600ms);
  open_with("Second");
  EXPECT_TRUE(s.f->w->bounds_of("menu-row-Second"));
  EXPECT_FALSE(s.f->w->bounds_of("menu-row-First"));
}

TEST(CardPress, SelectsTheCardAndFocusesTheCanvas) {
  Scene s;
  s.press("canvas-card-tab:t1");
  EXPECT_EQ(s.state().selected, "tab:t1");
  ASSERT_TRUE(s.state().focus());
  EXPECT_TRUE(s.state().focus()->is_focused(s.f->w->window()));
  EXPECT_FALSE(s.state().resizing);
  EXPECT_TRUE(s.background_presses.empty());  // the card took the press
}

TEST(CardPress, ResizeGripRecordsTheResizeOnly) {
  Scene s;
  auto at = s.f->w->center_of("canvas-resize-tab:t1");
  // Held: the release ends the resize (the canvas's pointer handling).
  s.f->w->simulate_mouse_down(at);
  s.f->redraw();
  const auto& r = s.state().resizing;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, "tab:t1");
  EXPECT_FLOAT_EQ(r->pointer.x.value, at.x.value);
  EXPECT_FLOAT_EQ(r->pointer.y.value, at.y.value);
  EXPECT_FLOAT_EQ(r->width, 380);
  EXPECT_FLOAT_EQ(r->height, 220);
  EXPECT_FALSE(s.state().selected);  // the card beneath never saw the press
  EXPECT_TRUE(s.background_presses.empty());
}

TEST(CardPress, ASecondResizePressReplacesTheFirst) {
  Scene s;
  s.press("canvas-resize-tab:t1");
  // Its release was never seen; the card was drawn bigger meanwhile.
  auto handler = canvas::start_card_resize(s.weak, "tab:t1", 500, 300);
  gui::MouseDownEvent e;
  e.position = {px(900), px(700)};
  handler(e, s.f->w->window(), s.f->t.app());
  const auto& r = s.state().resizing;
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->pointer.x.value, 900);
  EXPECT_FLOAT_EQ(r->width, 500);
  EXPECT_FLOAT_EQ(r->height, 300);
}

TEST(CardPress, RightPressRunsNeitherHandler) {
  Scene s;
  s.press("canvas-card-tab:t1", gui::MouseButton::Right);
  s.press("canvas-resize-tab:t1", gui::MouseButton::Right);
  EXPECT_FALSE(s.state().selected);
  EXPECT_FALSE(s.state().resizing);
}

TEST(CardPress, CanvasGoneNothingHappens) {
  Scene s;
  s.canvas.reset();
  s.f->redraw();
  ASSERT_FALSE(s.weak.upgrade());
  s.press("canvas-resize-tab:t1");
  s.press("canvas-card-tab:t1");
  // The handlers let the presses through to what lies beneath.
  EXPECT_EQ(s.background_presses.size(), 2u);
  s.f->w->simulate_click("canvas-needs-you");
  s.f->redraw();
  EXPECT_FALSE(s.menu_open());
}

}  // namespace
