// The codebase graph page at other interface zooms: its chrome, the treemap's labels and hover
// card, and the legend's dashed cycle line all grow with the zoom, and the pointer still finds
// the tile drawn under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "remote/connection.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/graph/codebase_graph_view.h"

namespace {

using codebase_graph::GraphMode;
using gui::px;

corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess({"--data", "demo"});
  return *h;
}

std::shared_ptr<const api::ApiClient> client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

constexpr const char* kFiles = R"({"folder": "/home/u/proj/", "files": [
  {"path": "src/app.ts", "lines": 120, "changed": true},
  {"path": "src/ui/view.ts", "lines": 80, "written": true},
  {"path": "src/ui/list.ts", "lines": 40},
  {"path": "lib/util.rs", "lines": 30}],
  "links": [[0, 1], [1, 3], [0, 3], [2, 1]]})";

constexpr float kWidth = 1400;

struct Page {
  gui::TestApp app;
  std::filesystem::path prefs = std::filesystem::temp_directory_path() / ("cg-zoom-" + std::to_string(::getpid()) + ".json");
  gui::Entity<CodebaseGraphView> view;
  std::optional<gui::TestWindow> window;

  Page() {
    std::filesystem::remove(prefs);
    view = CodebaseGraphView::make(app.app(), "s-t", client(), prefs);
    auto e = view;
    gui::WindowOptions options;
    // Wide enough for the header's switches on one line at 150 %: a narrower page wraps them.
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(kWidth), px(800)}};
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    settle();
  }
  ~Page() {
    app.run_until_parked();
    app::apply_zoom(app.app(), 100);  // the zoom is process-wide
    std::filesystem::remove(prefs);
    std::filesystem::remove(prefs.string() + ".lock");
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      app.run_until_parked();
      window->draw();
    }
  }
  template <class F>
  void act(F f) {
    view.update(app.app(), [&](CodebaseGraphView& g, gui::Context<CodebaseGraphView>& c) { f(g, c); });
    settle();
  }
  const CodebaseGraphView& v() { return view.read(app.app()); }
  float scale() { return window->window().scale_factor(); }
  gui::Bounds<gui::Pixels> bounds(const std::string& id) {
    auto b = window->bounds_of(id);
    EXPECT_TRUE(b) << "no element " << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
  // The tallest glyph painted inside `area`, in logical pixels: it grows with the text size.
  float glyph_height(gui::Bounds<gui::Pixels> area) {
    window->draw();
    float tallest = 0;
    for (const auto& s : window->scene().monochrome_sprites()) {
      if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
      const gui::Point<gui::Pixels> centre{px((s.bounds.origin.x + s.bounds.size.width / 2) / scale()),
                                           px((s.bounds.origin.y + s.bounds.size.height / 2) / scale())};
      if (area.contains(centre)) tallest = std::max(tallest, s.bounds.size.height / scale());
    }
    return tallest;
  }
};

class CodebaseZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().control("DELETE", "/__fixture/routes");
    hub().add_route(std::string(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/files","body":)") + kFiles + "}");
  }
  void TearDown() override { hub().control("DELETE", "/__fixture/routes"); }
};

// What the user sees of the page at a zoom, in logical pixels.
// The zoom changes with the page open, as the zoom keys change it.
std::map<std::string, float> measure(std::uint32_t zoom) {
  Page p;
  app::apply_zoom(p.app.app(), zoom);
  p.settle();
  std::map<std::string, float> m;
  EXPECT_TRUE(p.window->bounds_of("codebase-footer")) << zoom;
  m["search box width"] = p.bounds("codebase-search").size.width.value;
  m["search text"] = p.glyph_height(p.bounds("codebase-search"));
  m["mode option height"] = p.bounds("codebase-mode-0").size.height.value;
  m["footer height"] = p.bounds("codebase-footer").size.height.value;
  m["footer text"] = p.glyph_height(p.bounds("codebase-footer"));
  const auto& cb = *p.v().canvas_bounds;
  // The drawing area's frame is a hairline: the canvas starts 1 px inside it.
  m["drawing area inset"] = kWidth - cb.width - 2;
  m["drawing area top"] = cb.y - 1;
  const gui::Bounds<gui::Pixels> canvas{{px(cb.x), px(cb.y)}, {px(cb.width), px(cb.height)}};
  m["tile label text"] = p.glyph_height(canvas);

  // The hover card over a file tile, placed from the pointer; the tile hovered is the one drawn there.
  p.act([](CodebaseGraphView& g, auto& c) { g.set_focus("src/ui", c); });
  const gui::Point<gui::Pixels> at{px(360), px(400)};
  p.window->simulate_mouse_move(at);
  p.settle();
  EXPECT_TRUE(p.window->bounds_of("codebase-hover-card")) << zoom;
  const auto card = p.bounds("codebase-hover-card");
  m["card offset x"] = card.origin.x.value - at.x.value + 1;
  m["card offset y"] = card.origin.y.value - at.y.value + 1;
  m["card text"] = p.glyph_height(card);
  const auto& cache = *p.v().treemap_cache;
  EXPECT_TRUE(p.v().hovered && cache.tiles) << zoom;
  if (p.v().hovered && cache.tiles) {
    const auto& t = (*cache.tiles)[*p.v().hovered];
    EXPECT_EQ(t.kind, codebase_layout::TreemapTile::Kind::File) << zoom;
    const double x = (at.x.value - cb.x) / cache.zoom, y = (at.y.value - cb.y) / cache.zoom;
    EXPECT_TRUE(t.x <= x && x < t.x + t.width && t.y <= y && y < t.y + t.height) << zoom << " " << t.path;
  }

  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/ui/view.ts", c); });
  m["file panel width"] = p.bounds("codebase-file-panel").size.width.value;
  m["panel close size"] = p.bounds("codebase-file-close").size.width.value;

  // The architecture legend's cycle line: 16 px, dashed 4 on and 3 off.
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Architecture, c); });
  p.window->draw();
  int lines = 0;
  for (const auto& path : p.window->scene().paths()) {
    if (path.dashes.size() != 2 || path.contours.size() != 1 || path.contours[0].size() != 2) continue;
    const auto& c = path.contours[0];
    if (c[0].y != c[1].y) continue;
    ++lines;
    m["cycle line length"] = (c[1].x - c[0].x) / p.scale();
    m["cycle line dash"] = path.dashes[0] / p.scale();
    m["cycle line gap"] = path.dashes[1] / p.scale();
  }
  EXPECT_EQ(lines, 1) << "the legend draws one dashed line, at zoom " << zoom;
  return m;
}

TEST_F(CodebaseZoom, ThePageGrowsWithTheInterfaceZoom) {
  const auto normal = measure(100);
  EXPECT_FLOAT_EQ(normal.at("search box width"), 280);
  EXPECT_FLOAT_EQ(normal.at("cycle line length"), 16);
  EXPECT_FLOAT_EQ(normal.at("cycle line dash"), 4);
  EXPECT_FLOAT_EQ(normal.at("cycle line gap"), 3);
  EXPECT_FLOAT_EQ(normal.at("card offset x"), 14);
  for (std::uint32_t zoom : {150u, 50u}) {
    const float z = static_cast<float>(zoom) / 100;
    const auto zoomed = measure(zoom);
    for (const auto& [what, value] : normal) {
      EXPECT_GT(value, 0.f) << what << " at 100 %";
      ASSERT_TRUE(zoomed.count(what)) << what;
      // Glyphs are whole device pixels, and the layout puts boxes on whole pixels.
      const float slack = what.ends_with("text") ? 1.f : 0.5f;
      EXPECT_NEAR(zoomed.at(what), value * z, slack) << what << " at " << zoom << " %";
    }
  }
}

}  // namespace
