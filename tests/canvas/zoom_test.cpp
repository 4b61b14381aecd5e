// The canvas's own controls at another interface zoom: the top bar, its chip and choices, the tool
// groups, a card's resize grip and the chip's menu grow or shrink with it; the cards keep the
// canvas's zoom alone.
#include <map>

#include "views/app/zoom.h"
#include "views_fixture.h"

namespace {

using namespace canvas_view_test;

std::optional<float> glyph_size(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  for (const auto& s : scene.monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    const gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / g->scale_factor),
                                    gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / g->scale_factor)};
    if (area.contains(c)) return g->font_size;
  }
  return std::nullopt;
}

struct Zoomed {
  explicit Zoomed(Bench& b) : b(b) {}
  ~Zoomed() { app::apply_zoom(b.t.app(), 100); }  // the zoom is process-wide
  void set(std::uint32_t percent) {
    app::apply_zoom(b.t.app(), percent);
    b.redraw();
  }
  Bench& b;
};

TEST(CanvasZoom, TheControlsFollowTheInterfaceZoomAndTheCardsDoNot) {
  Bench b;
  b.show({space({agent("a", CardState::Blocked), agent("b", CardState::Working)})});
  // Expert mode: the cards are live, with a resize grip.
  b.act([](AgentCanvas& me, gui::Window&, gui::Context<AgentCanvas>& cx) {
    me.set_expert(true, cx);
    return 0;
  });
  Zoomed zoom(b);
  const std::vector<std::string> boxes{"canvas-top-bar", "canvas-needs-you", "canvas-layout-grid", "canvas-expert",
                                       "canvas-tools",   "canvas-grab",      "canvas-fit",         "canvas-resize-tab:a"};
  auto measure = [&] {
    std::map<std::string, float> out;
    for (const auto& id : boxes) {
      const auto box = b.bounds(id);
      out[id + " width"] = box.size.width.value;
      out[id + " height"] = box.size.height.value;
    }
    // The bar's texts: the counts and the choices.
    for (const char* id : {"canvas-count", "canvas-layout-grid"}) out[std::string(id) + " text"] = glyph_size(b.w->scene(), b.bounds(id)).value_or(-1);
    // The space from the grab tool to the canvas's left and bottom edges.
    const auto grab = b.bounds("canvas-tools"), all = b.bounds("agent-canvas-space.s-web");
    out["tools left"] = grab.origin.x.value - all.origin.x.value;
    out["tools bottom"] = all.bottom().value - grab.bottom().value;
    return out;
  };
  const float card_width = b.bounds("canvas-card-tab:a").size.width.value;
  const auto normal = measure();
  for (std::uint32_t percent : {150u, 50u}) {
    SCOPED_TRACE(percent);
    zoom.set(percent);
    const float k = static_cast<float>(percent) / 100;
    const auto now = measure();
    for (const auto& [what, v] : normal) {
      // Widths of the choices and the bar's follow their text; the bar spans the canvas.
      if (what == "canvas-top-bar width") continue;
      EXPECT_NEAR(now.at(what), v * k, 1.0f) << what;
    }
    EXPECT_FLOAT_EQ(b.bounds("canvas-card-tab:a").size.width.value, card_width) << "the canvas's zoom alone sizes a card";
  }

  // At 150 % the chip's menu hangs 18 px below the click.
  zoom.set(150);
  const auto at = b.w->center_of("canvas-needs-you");
  b.w->simulate_click("canvas-needs-you");
  b.redraw();
  const auto row = b.bounds("menu-row-Agent a");
  EXPECT_GE(row.origin.y.value, at.y.value + 18);
  EXPECT_LT(row.origin.y.value, at.y.value + 18 + 24);
}

}  // namespace
