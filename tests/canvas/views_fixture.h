/*
 * Mounts one AgentCanvas under a kit::Root in a test window and gives tests short ways to feed,
 * change and inspect it. A test builds cards with agent() and space(), hands them over through
 * show(), and reads the outcome from state(), the element bounds, the recorded events or the
 * root's notifications. Changes go through act(), which redraws before it returns, so bounds read
 * afterwards belong to the new frame. The settings folder bears the running test's name and is
 * deleted before and after use.
 */
#pragma once
// An agent canvas in a test window, with its settings file in a folder of its own, and builders of
// the cards the workbench would hand it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "theme/palette.h"
#include "views/canvas/agent_canvas.h"

namespace canvas_view_test {

using canvas::AgentCanvas;
using canvas::CanvasCard;
using canvas::CardKind;
using canvas::CardState;

// All ids derive from the one given: agent("a", ...) has key "tab:a", pane "p-a" and title "Agent
// a", which tests find again as "canvas-card-tab:a" and "menu-row-Agent a".
inline CanvasCard agent(std::string id, CardState state, std::optional<std::string> conversation = std::nullopt) {
  CanvasCard c;
  c.key = "tab:" + id;
  c.kind = CardKind::Tab;
  c.title = "Agent " + id;
  c.caption = "Tab 1 · claude";
  c.state = state;
  c.space_id = "s-web";
  c.tab_id = id;
  c.pane_id = "p-" + id;
  c.conversation_id = std::move(conversation);
  return c;
}

inline CanvasCard space(std::vector<CanvasCard> kids, std::string id = "s-web") {
  CanvasCard s;
  s.key = "space:" + id;
  s.kind = CardKind::Space;
  s.title = "web";
  s.space_id = id;
  s.children = std::move(kids);
  return s;
}

struct Bench {
  // Declared first and so destroyed last: the entities, the window and the subscription below go
  // before the app they belong to.
  gui::TestApp t;
  std::filesystem::path dir;
  std::optional<gui::Entity<AgentCanvas>> canvas;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;
  std::vector<canvas::CanvasEvent> events;
  std::optional<gui::Subscription> sub;

  explicit Bench(std::optional<api::ApiClient> api = std::nullopt, gui::Size<gui::Pixels> size = {gui::px(1000), gui::px(744)}) {
    dir = std::filesystem::temp_directory_path() /
          ("views_canvas_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that ended before its destructor may have left settings under the same name.
    std::filesystem::remove_all(dir);
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    kit::init_dialogs(t.app());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    AgentCanvas::Options o;
    o.api = std::move(api);
    o.key = "space.s-web";
    o.title = "web";
    o.prefs_path = prefs();
    canvas = AgentCanvas::make(t.app(), std::move(o));
    sub = t.app().subscribe_entity<canvas::CanvasEvent>(canvas->id(), [this](gui::App&, const canvas::CanvasEvent& e) { events.push_back(e); });
    root = kit::Root::make(t.app(), gui::AnyView(*canvas));
    auto r = *root;
    gui::WindowOptions wo;
    wo.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, size};
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, wo));
    redraw();
  }
  ~Bench() {
    // Work still queued runs before the folder goes, so what it writes there is removed too.
    t.run_until_parked();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path prefs() const { return dir / "corvex-desktop.canvas.json"; }

  void redraw() {
    // Each pass runs queued work before it draws, so what one frame queues is picked up by the
    // next. Three is a fixed number, not a wait for quiet.
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->window().refresh();
      w->draw();
    }
  }
  template <class F>
  auto act(F f) {
    // f has to return a value, since the result is held across the redraw; that is why show() ends
    // its lambda with return 0.
    auto out = canvas->update(t.app(), [&](AgentCanvas& me, gui::Context<AgentCanvas>& cx) { return f(me, w->window(), cx); });
    redraw();
    return out;
  }
  void show(std::vector<CanvasCard> items, std::vector<api::ConversationSummary> conversations = {}) {
    act([&](AgentCanvas& me, gui::Window&, gui::Context<AgentCanvas>& cx) {
      me.set_items(std::move(items), std::move(conversations), {}, cx);
      return 0;
    });
  }
  const AgentCanvas& state() { return canvas->read(t.app()); }
  bool shown(std::string_view id) { return w->bounds_of(id).has_value(); }
  gui::Bounds<gui::Pixels> bounds(std::string_view id) {
    auto b = w->bounds_of(id);
    // A missing element fails the test without ending it: the caller goes on with a default box.
    EXPECT_TRUE(b) << "no element " << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& n : root->read(t.app()).notifications()) out.push_back(std::string(n.str()));
    return out;
  }
};

}  // namespace canvas_view_test
