// The codebase graph page as drawn: its error and empty states, the header's switches and crumbs,
// the legends, the side panels and the notice of a cut-short scan.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "remote/connection.h"
#include "state/shell_prefs.h"
#include "views/app/zoom.h"
#include "views/graph/codebase_graph_paint.h"
#include "views/graph/codebase_graph_view.h"
#include "views/ui/common.h"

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

void serve(const std::string& body, int status = 200) {
  hub().control("DELETE", "/__fixture/routes");
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/files","status":)" + std::to_string(status) + R"(,"body":)" +
                  body + "}");
}

const char* kFiles = R"({"folder": "/home/u/proj/", "truncated": true, "files": [
  {"path": "src/app.ts", "lines": 120, "changed": true},
  {"path": "src/ui/view.ts", "lines": 80, "written": true},
  {"path": "src/ui/list.ts", "lines": 40},
  {"path": "lib/util.rs", "lines": 30}],
  "links": [[0, 1], [1, 3], [0, 3], [2, 1]]})";

struct Page {
  gui::TestApp app;
  std::filesystem::path prefs;
  gui::Entity<CodebaseGraphView> view;
  std::optional<gui::TestWindow> window;

  explicit Page(float width = 1200) {
    prefs = std::filesystem::temp_directory_path() / ("cg-page-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(prefs);
    view = CodebaseGraphView::make(app.app(), "s-t", client(), prefs);
    auto e = view;
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(width), px(800)}};
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    settle();
  }
  ~Page() {
    app.run_until_parked();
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
  bool has(const std::string& id) { return window->bounds_of(id).has_value(); }
  std::string text(const std::string& id = {}) { return no_spaces(scene_text(*window, id)); }
};

class CodebaseGraphPage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(hub().started()); }
  void TearDown() override { hub().control("DELETE", "/__fixture/routes"); }
};

TEST_F(CodebaseGraphPage, ErrorAndEmptyStatesShowNothingElse) {
  serve(R"({"error": "nope"})", 500);
  {
    Page p;
    EXPECT_NE(p.text().find("Thegraphcouldnotberead"), std::string::npos);
    EXPECT_FALSE(p.has("codebase-graph"));
    EXPECT_FALSE(p.has("codebase-search"));
  }
  serve(R"({"folder": "/x", "files": []})");
  Page p;
  EXPECT_NE(p.text().find("Nosourcefiles"), std::string::npos);
  EXPECT_NE(p.text().find("ThegraphmapsTypeScript"), std::string::npos);
  EXPECT_FALSE(p.has("codebase-graph"));
}

TEST_F(CodebaseGraphPage, TheHeaderSwitchesModesAndTheCrumbsLeadBack) {
  serve(kFiles);
  Page p;
  ASSERT_TRUE(p.has("codebase-graph"));
  EXPECT_TRUE(p.has("codebase-mode-0"));
  EXPECT_TRUE(p.has("codebase-paint-3"));
  EXPECT_FALSE(p.has("codebase-crumb-0"));  // the whole space: no crumbs
  EXPECT_NE(p.text().find("Onlythefirst4sourcefileswereread."), std::string::npos);
  EXPECT_NE(p.text().find("4files270lines"), std::string::npos);

  // Presses on the search box and the switches stay theirs: the canvas starts no press.
  for (const char* id : {"codebase-search", "codebase-mode-0", "codebase-paint-0"}) {
    auto b = *p.window->bounds_of(id);
    p.window->simulate_mouse_down({b.origin.x + px(4), b.origin.y + px(4)});
    EXPECT_EQ(p.v().press.kind, codebase_graph::PressState::Kind::None) << id;
    p.window->simulate_mouse_up({b.origin.x + px(4), b.origin.y + px(4)});
  }
  p.settle();
  ASSERT_EQ(p.v().mode, GraphMode::Treemap);
  // An unchosen segment takes the chosen one's fill under the pointer only.
  auto filled = [&](const char* id) {
    p.window->draw();
    return views_test::has_fill_in(p.window->scene(), *p.window->bounds_of(id), theme::palette().control_active);
  };
  EXPECT_TRUE(filled("codebase-paint-0"));
  EXPECT_FALSE(filled("codebase-paint-1"));
  p.window->simulate_hover("codebase-paint-1");
  EXPECT_TRUE(filled("codebase-paint-1"));
  p.act([](CodebaseGraphView& g, auto& c) { g.set_focus("src", c); });
  ASSERT_TRUE(p.has("codebase-crumb-1"));
  EXPECT_EQ(p.text("codebase-crumb-0"), "proj");  // the folder's last part, trailing slash and all
  EXPECT_EQ(p.text("codebase-crumb-1"), "src");
  p.window->simulate_click("codebase-crumb-0");
  p.settle();
  EXPECT_EQ(p.v().focus_of(GraphMode::Treemap), "");

  // The mode switch: the paint switch and the footer go, the legend panel comes.
  p.window->simulate_click("codebase-mode-2");
  p.settle();
  EXPECT_EQ(p.v().mode, GraphMode::Architecture);
  EXPECT_FALSE(p.has("codebase-paint-0"));
  const std::string t = p.text();
  EXPECT_NE(t.find("Layersbydependency,foundfromtheimports"), std::string::npos);
  EXPECT_NE(t.find("linksclosea"), std::string::npos);
  EXPECT_NE(t.find("Doubleclickapackagetoseeitsmodules"), std::string::npos);
}

// A chain of folders with nothing but one sub-folder is one tile; its lines are counted once, so
// the tile's share of the space and the totals under it stay true.
TEST_F(CodebaseGraphPage, AFoldedFolderChainCountsItsLinesOnce) {
  serve(R"({"folder": "/home/u/proj/", "files": [
    {"path": "native/src/a.c", "lines": 300, "changed": true},
    {"path": "native/src/b.c", "lines": 100, "written": true},
    {"path": "native/src/c.c", "lines": 40},
    {"path": "top.md", "lines": 7}], "links": []})");
  Page p;
  ASSERT_TRUE(p.has("codebase-footer"));
  EXPECT_NE(p.text("codebase-footer").find("4files447lines"), std::string::npos) << p.text("codebase-footer");
  p.act([](CodebaseGraphView& g, auto& c) { g.set_focus("native/src", c); });
  const std::string t = p.text("codebase-footer");
  EXPECT_NE(t.find("3files440lines"), std::string::npos) << t;
  EXPECT_NE(t.find("Changedonthebranch1"), std::string::npos) << t;
  EXPECT_NE(t.find("Writtenbyagents1"), std::string::npos) << t;
}

// The treemap's legend grows with the interface zoom: at 150 % its row is half as high again.
TEST_F(CodebaseGraphPage, TheLegendGrowsWithTheZoom) {
  serve(kFiles);
  Page p;
  ASSERT_TRUE(p.has("codebase-footer"));
  const float normal = p.window->bounds_of("codebase-footer")->size.height.value;
  state::zoom::set(150);
  p.act([](CodebaseGraphView&, gui::Context<CodebaseGraphView>& c) { c.notify(); });
  const float large = p.window->bounds_of("codebase-footer")->size.height.value;
  state::zoom::set(100);
  EXPECT_FLOAT_EQ(large, normal * 1.5f);
}

TEST_F(CodebaseGraphPage, SidePanelsShowWhatImportsAndWhatIsImported) {
  serve(kFiles);
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","body":{"path":"src/ui/view.ts","lines":80,
                      "importers":[{"path":"src/app.ts","importers":0},{"path":"src/ui/list.ts"}],"imports":[]}})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/ui/view.ts", c); });
  ASSERT_TRUE(p.has("codebase-file-panel"));
  const std::string t = p.text("codebase-file-panel");
  EXPECT_NE(t.find("view.ts"), std::string::npos);
  EXPECT_NE(t.find("src/ui"), std::string::npos);
  EXPECT_NE(t.find("80lines"), std::string::npos);
  EXPECT_NE(t.find("Importedby2"), std::string::npos);
  EXPECT_NE(t.find("Imports0"), std::string::npos);
  EXPECT_NE(t.find("Itimportsnothingofthespace."), std::string::npos);
  EXPECT_TRUE(p.has("codebase-importer-0"));
  // The show button reveals the file in the graph and does not open it as well; the row opens it.
  std::vector<app::PageRequest> requests;
  auto sub = p.app.app().subscribe_entity<app::PageRequest>(p.view.id(), [&](gui::App&, const app::PageRequest& r) { requests.push_back(r); });
  p.window->simulate_hover("codebase-importer-1");
  p.window->simulate_click("codebase-importer-1-show");
  p.settle();
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(p.v().selected, std::optional<std::string>("src/ui/list.ts"));
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/ui/view.ts", c); });
  p.window->simulate_click("codebase-importer-0");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::get<app::page_request::CreateFile>(requests[0]).path, "/home/u/proj/src/app.ts");
  p.window->simulate_click("codebase-file-close");
  p.settle();
  EXPECT_FALSE(p.has("codebase-file-panel"));

  // The group panel of an architecture block.
  p.act([](CodebaseGraphView& g, auto& c) {
    g.set_mode(GraphMode::Architecture, c);
    g.ensure_layout();
    g.selected_node = 0;
  });
  ASSERT_TRUE(p.has("codebase-group-panel"));
  EXPECT_NE(p.text("codebase-group-panel").find("changed"), std::string::npos);
  p.window->simulate_click("codebase-group-close");
  p.settle();
  EXPECT_FALSE(p.has("codebase-group-panel"));
}

// A block's lists put the blocks with the most links first: c is imported once by a, twice by b.
TEST_F(CodebaseGraphPage, GroupListsPutTheMostLinksFirst) {
  serve(R"({"folder": "/p", "files": [{"path": "a/x.ts", "lines": 1}, {"path": "b/y.ts", "lines": 1}, {"path": "b/z.ts", "lines": 1},
            {"path": "c/w.ts", "lines": 1}], "links": [[0, 3], [1, 3], [2, 3]]})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) {
    g.set_mode(GraphMode::Architecture, c);
    g.ensure_layout();
    g.selected_node = 2;
  });
  ASSERT_TRUE(p.has("codebase-group-importer-0") && p.has("codebase-group-importer-1"));
  EXPECT_LT(p.window->bounds_of("codebase-group-importer-1")->origin.y.value, p.window->bounds_of("codebase-group-importer-0")->origin.y.value);
}

// The pointer on an architecture block dims the blocks it has no link with, either way: a imports
// c, b imports c; c keeps both lit, a or b the other one dimmed.
TEST_F(CodebaseGraphPage, AHoveredBlockDimsTheBlocksItHasNoLinkWith) {
  serve(R"({"folder": "/p", "files": [{"path": "a/x.ts", "lines": 1}, {"path": "b/y.ts", "lines": 1}, {"path": "b/z.ts", "lines": 1},
            {"path": "c/w.ts", "lines": 1}], "links": [[0, 3], [1, 3], [2, 3]]})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Architecture, c); });
  ASSERT_TRUE(p.v().arch_layout);
  const auto& blocks = p.v().arch_layout->blocks;
  // A point on each block, found as the pointer finds it.
  std::map<std::string, gui::Point<gui::Pixels>> on;
  for (float y = 60; y < 780; y += 6)
    for (float x = 10; x < 1190; x += 6)
      if (auto hit = p.v().hit_test({px(x), px(y)}); hit && *hit < blocks.size()) on.try_emplace(blocks[*hit].label, gui::Point{px(x), px(y)});
  ASSERT_EQ(on.size(), 3u);
  const gui::Rgba lit = theme::palette().panel.to_rgba();
  auto dimmed = [&] {
    std::size_t n = 0;
    for (const gui::Quad& q : p.window->scene().quads())
      if (q.background.kind == gui::Background::Kind::Solid && std::abs(q.background.solid.a - lit.a * 0.25f) < 0.01f &&
          std::abs(q.background.solid.r - lit.r) < 0.01f && std::abs(q.background.solid.g - lit.g) < 0.01f)
        ++n;
    return n;
  };
  EXPECT_EQ(dimmed(), 0u);
  for (const auto& [block, want] : {std::pair<std::string, std::size_t>{"c", 0}, {"a", 1}, {"b", 1}}) {
    p.window->simulate_mouse_move(on.at(block));
    p.settle();
    ASSERT_TRUE(p.v().hovered) << block;
    EXPECT_EQ(blocks[*p.v().hovered].label, block);
    EXPECT_EQ(dimmed(), want) << block;
  }
}

// A file whose detail cannot be read says so in its panel instead of loading for ever.
// The painted text without the line breaks of its wrapping.
std::string one_line(std::string s) {
  std::erase(s, '\n');
  return s;
}

// An answer that cannot be read says so; the JSON reader's words mean nothing to the user.
TEST_F(CodebaseGraphPage, UnreadableAnswersSaySoInPlainWords) {
  serve(R"({"folder": "/x", "files": [{"path": "a.ts", "lines": 1.5}]})");
  {
    Page p;
    EXPECT_NE(p.text().find("Thegraphcouldnotberead"), std::string::npos);
    EXPECT_NE(one_line(p.text()).find("Couldnotloadthesourcefiles:theserver'sanswercouldnotberead."), std::string::npos) << p.text();
    EXPECT_EQ(p.text().find("expected"), std::string::npos) << p.text();
  }
  serve(kFiles);
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","body":{"path":"src/app.ts","lines":-1}})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/app.ts", c); });
  ASSERT_TRUE(p.has("codebase-importer-error"));
  EXPECT_EQ(one_line(p.text("codebase-importer-error")), "Couldnotloadthisfile:theserver'sanswercouldnotberead.");
}

TEST_F(CodebaseGraphPage, AFailedDetailShowsItsErrorInThePanel) {
  serve(kFiles);
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","status":404,"body":{"error":"no file src/app.ts"}})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/app.ts", c); });
  ASSERT_TRUE(p.has("codebase-file-panel"));
  ASSERT_TRUE(p.has("codebase-importer-error"));
  EXPECT_EQ(one_line(p.text("codebase-importer-error")), "Couldnotloadthisfile:nofilesrc/app.ts");
  EXPECT_TRUE(p.has("codebase-import-error"));
  // Another file starts afresh, in its loading form until its own answer.
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","body":{"path":"src/ui/view.ts","lines":80,
                      "importers":[],"imports":[]}})");
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/ui/view.ts", c); });
  EXPECT_FALSE(p.has("codebase-importer-error"));
  EXPECT_NE(p.text("codebase-file-panel").find("Importedby0"), std::string::npos);
}

// The matches of a search drop down over an open side panel and take the click; under it they
// could be neither seen nor chosen.
TEST_F(CodebaseGraphPage, SearchMatchesLieOverAnOpenSidePanel) {
  serve(kFiles);
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","body":{"path":"src/ui/view.ts","lines":80,
                      "importers":[],"imports":[]}})");
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/search","body":[{"path":"src/app.ts","importers":1},
                      {"path":"lib/util.rs","importers":2}]})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/ui/view.ts", c); });
  ASSERT_TRUE(p.has("codebase-file-panel"));
  p.window->simulate_click("codebase-search");
  p.window->simulate_input("a");
  p.settle();
  ASSERT_TRUE(p.has("codebase-match-1"));
  const auto row = *p.window->bounds_of("codebase-match-1");
  ASSERT_TRUE(row.intersects(*p.window->bounds_of("codebase-file-panel"))) << "the case needs the list to reach over the panel";
  p.window->draw();
  EXPECT_NE(p.text("codebase-match-1").find("util.rs"), std::string::npos);
  p.window->simulate_click("codebase-match-1");
  p.settle();
  EXPECT_EQ(p.v().selected, std::optional<std::string>("lib/util.rs"));
  EXPECT_TRUE(p.v().matches.empty());
}

// On a page too narrow for the header's switches on one line (150 % in a 900 px window) the paint
// switch takes a line of its own: every option stays clear of the search box and takes its click,
// and the treemap starts under the header.
TEST_F(CodebaseGraphPage, ANarrowHeaderWrapsClearOfTheSearchBox) {
  serve(kFiles);
  Page p(900);
  app::apply_zoom(p.app.app(), 150);
  p.act([](CodebaseGraphView& g, auto& c) { g.set_focus("src/ui", c); });
  const auto search = *p.window->bounds_of("codebase-search");
  float header_bottom = 0;
  for (const char* id : {"codebase-mode-2", "codebase-crumb-2", "codebase-paint-0", "codebase-paint-3"}) {
    ASSERT_TRUE(p.has(id)) << id;
    const auto b = *p.window->bounds_of(id);
    EXPECT_FALSE(b.intersects(search)) << id << " runs under the search box";
    EXPECT_LE((b.origin.x + b.size.width).value, search.origin.x.value) << id;
    header_bottom = std::max(header_bottom, (b.origin.y + b.size.height).value);
  }
  EXPECT_GT(p.window->bounds_of("codebase-paint-3")->origin.y.value, p.window->bounds_of("codebase-mode-0")->origin.y.value)
      << "the paint switch wraps onto a line of its own";
  EXPECT_GT(p.v().canvas_bounds->y, header_bottom) << "the treemap starts under the header";
  p.window->simulate_click("codebase-paint-3");
  p.settle();
  EXPECT_EQ(p.v().paint, codebase_graph::GraphPaint::Imported);
  app::apply_zoom(p.app.app(), 100);  // the zoom is process-wide
}

// On a page narrower than the mode switch beside a full search box (a 760 px window with the
// sidebar open leaves about 500 px) the search box gives up width, so every mode stays clickable;
// the matches drop down at the box's width.
TEST_F(CodebaseGraphPage, ANarrowPageKeepsEveryModeClearOfTheSearchBox) {
  serve(kFiles);
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/search","body":[{"path":"src/app.ts","importers":0,"imports":2}]})");
  Page p(500);
  for (GraphMode m : {GraphMode::Treemap, GraphMode::Architecture}) {
    p.act([m](CodebaseGraphView& g, auto& c) { g.set_mode(m, c); });
    const auto search = *p.window->bounds_of("codebase-search");
    EXPECT_GE(search.size.width.value, 160.f) << "the field keeps room to type in";
    for (const char* id : {"codebase-mode-0", "codebase-mode-1", "codebase-mode-2"}) {
      ASSERT_TRUE(p.has(id)) << id;
      EXPECT_FALSE(p.window->bounds_of(id)->intersects(search)) << id << " runs under the search box in mode " << static_cast<int>(m);
    }
  }
  p.window->simulate_click("codebase-mode-1");
  p.settle();
  EXPECT_EQ(p.v().mode, GraphMode::Dependencies);
  p.act([](CodebaseGraphView& g, auto& c) { g.search("app", c); });
  ASSERT_TRUE(p.has("codebase-match-0"));
  EXPECT_LE(p.window->bounds_of("codebase-match-0")->size.width.value, p.window->bounds_of("codebase-search")->size.width.value);
}

}  // namespace

namespace {

// The fill of a file's tile as painted: the quad that covers the tile but for its half-pixel inset.
std::optional<gui::Rgba> tile_fill(Page& p, const std::string& path) {
  const auto& tiles = *p.v().treemap_cache->tiles;
  auto t = std::find_if(tiles.begin(), tiles.end(), [&](const auto& x) { return x.path == path; });
  if (t == tiles.end()) return std::nullopt;
  const float x = p.v().canvas_bounds->x + static_cast<float>(t->x), y = p.v().canvas_bounds->y + static_cast<float>(t->y);
  for (const auto& q : p.window->scene().quads())
    if (std::abs(q.bounds.origin.x - x - 0.5f) < 0.01f && std::abs(q.bounds.origin.y - y - 0.5f) < 0.01f &&
        std::abs(q.bounds.size.width - static_cast<float>(t->width) + 1) < 0.01f && !q.background.is_transparent())
      return q.background.solid;
  return std::nullopt;
}

// The outline of a file's tile: the quad over its inset with no fill and a border.
std::optional<gui::Rgba> tile_outline(Page& p, const std::string& path) {
  const auto& tiles = *p.v().treemap_cache->tiles;
  auto t = std::find_if(tiles.begin(), tiles.end(), [&](const auto& x) { return x.path == path; });
  if (t == tiles.end()) return std::nullopt;
  const float x = p.v().canvas_bounds->x + static_cast<float>(t->x), y = p.v().canvas_bounds->y + static_cast<float>(t->y);
  for (const auto& q : p.window->scene().quads())
    if (std::abs(q.bounds.origin.x - x - 0.5f) < 0.01f && std::abs(q.bounds.origin.y - y - 0.5f) < 0.01f &&
        std::abs(q.bounds.size.width - static_cast<float>(t->width) + 1) < 0.01f && q.background.is_transparent() && q.border_widths.top > 0)
      return q.border_colors.top;
  return std::nullopt;
}

bool same(gui::Rgba a, gui::Hsla b) {
  const gui::Rgba c = b.to_rgba();
  return std::abs(a.r - c.r) < 0.01f && std::abs(a.g - c.g) < 0.01f && std::abs(a.b - c.b) < 0.01f && std::abs(a.a - c.a) < 0.005f;
}

}  // namespace

// The treemap's colours: with a file picked, the tiles it has no import with fade to 0.35 of their
// strength; with one agent's entry hovered, the files only other agents wrote turn grey.
TEST_F(CodebaseGraphPage, TheTreemapFadesUnrelatedFilesAndGreysOtherAgentsFiles) {
  serve(kFiles);
  Page p;
  const auto& pal = theme::palette();
  auto changed = tile_fill(p, "src/app.ts");
  ASSERT_TRUE(changed);
  EXPECT_TRUE(same(*changed, ui::with_alpha(pal.warning, 0.6f)));
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/ui/list.ts", c); });  // imports view.ts, nothing else
  EXPECT_TRUE(same(*tile_fill(p, "src/app.ts"), ui::with_alpha(pal.warning, 0.6f * 0.35f))) << "no import joins it to the picked file";
  EXPECT_TRUE(same(*tile_fill(p, "src/ui/view.ts"), ui::with_alpha(pal.accent_bright, 0.7f))) << "the picked file imports it";

  p.act([](CodebaseGraphView& g, auto& c) {
    g.select_file(std::nullopt, c);
    g.set_agents({{"c1", "One", {"/w/src/ui/view.ts"}}, {"c2", "Two", {"/w/src/app.ts", "/w/lib/util.rs"}}}, c);
    g.set_paint(codebase_graph::GraphPaint::Agents, c);
  });
  EXPECT_TRUE(same(*tile_fill(p, "src/ui/view.ts"), ui::with_alpha(codebase_graph::series_colour(0), 0.75f)));
  p.window->simulate_hover("codebase-agent-1");
  p.settle();
  ASSERT_EQ(p.v().agent_filter, std::optional<std::size_t>(1));
  EXPECT_TRUE(same(*tile_fill(p, "src/ui/view.ts"), ui::with_alpha(pal.fg_faint, 0.1f))) << "only the other agent wrote it";
  EXPECT_TRUE(same(*tile_fill(p, "lib/util.rs"), ui::with_alpha(codebase_graph::series_colour(1), 0.75f)));
}

// A picked file is outlined with its imports in green and its importers in indigo; a file on both
// sides (the two import each other) is one the picked file imports, so green.
TEST_F(CodebaseGraphPage, TheTreemapOutlinesThePickedFilesImportsAndImporters) {
  serve(R"({"folder": "/home/u/proj", "files": [
    {"path": "src/app.ts", "lines": 120}, {"path": "src/view.ts", "lines": 80},
    {"path": "src/list.ts", "lines": 40}, {"path": "src/util.ts", "lines": 30}, {"path": "src/alone.ts", "lines": 30}],
    "links": [[0, 1], [1, 0], [0, 3], [2, 0]]})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/app.ts", c); });
  const auto& pal = theme::palette();
  struct Case {
    const char* path;
    gui::Hsla colour;
  };
  for (const Case& c : {Case{"src/app.ts", pal.fg}, Case{"src/view.ts", codebase_graph::import_green()},
                        Case{"src/util.ts", codebase_graph::import_green()}, Case{"src/list.ts", codebase_graph::importer_indigo()}}) {
    auto outline = tile_outline(p, c.path);
    ASSERT_TRUE(outline) << c.path;
    EXPECT_TRUE(same(*outline, c.colour)) << c.path;
  }
  EXPECT_FALSE(tile_outline(p, "src/alone.ts")) << "no import joins it to the picked file";
}

// The graph modes fit their picture once, centred in the room the header and the legend leave; a
// small graph is drawn at most 1.5 times its size.
TEST_F(CodebaseGraphPage, TheGraphFitsItsPictureBetweenTheHeaderAndTheLegend) {
  serve(kFiles);
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Dependencies, c); });
  ASSERT_TRUE(p.v().camera->set && p.v().deps_layout);
  const auto& cam = *p.v().camera;
  const auto& lb = p.v().deps_layout->bounds;
  const auto& cb = *p.v().canvas_bounds;
  EXPECT_DOUBLE_EQ(cam.scale, 1.5);
  EXPECT_NEAR(cam.pan_x + (lb.x + lb.width / 2) * cam.scale, cb.width / 2, 0.01);
  EXPECT_NEAR(cam.pan_y + (lb.y + lb.height / 2) * cam.scale, 56 + (cb.height - 56 - 130) / 2, 0.01);
}

// A picture too big for the canvas is fitted into the room the header and the legend leave:
// 64 px of margin in the dependencies mode, 48 in the architecture mode.
TEST_F(CodebaseGraphPage, ALargePictureFitsWithItsModesMargin) {
  std::string files;
  for (int i = 0; i < 24; ++i)
    files += std::string(i ? "," : "") + R"({"path": "p)" + std::to_string(i) + R"(/a.ts", "lines": 1})";
  serve(R"({"folder": "/p", "files": [)" + files + R"(], "links": []})");
  Page p;
  for (auto [m, pad] : {std::pair{GraphMode::Dependencies, 64.0}, std::pair{GraphMode::Architecture, 48.0}}) {
    p.act([m](CodebaseGraphView& g, auto& c) { g.set_mode(m, c); });
    ASSERT_TRUE(p.v().camera->set);
    const auto& lb = m == GraphMode::Dependencies ? p.v().deps_layout->bounds : p.v().arch_layout->bounds;
    const auto& cb = *p.v().canvas_bounds;
    const double want = std::min((cb.width - pad) / lb.width, (cb.height - 186 - pad) / lb.height);
    ASSERT_LT(want, 1.5) << "the case needs a picture larger than the canvas";
    EXPECT_NEAR(p.v().camera->scale, want, 1e-6) << "mode " << static_cast<int>(m);
  }
}

// The treemap's hover card gives the file's name and its figures on lines of their own.
TEST_F(CodebaseGraphPage, TheTreemapHoverCardHasATitleLineAndADetailLine) {
  serve(kFiles);
  Page p;
  ASSERT_TRUE(p.has("codebase-graph"));
  p.act([](CodebaseGraphView& g, auto& c) { g.set_focus("src/ui", c); });  // a folder of files, no folders
  const auto canvas = *p.window->bounds_of("codebase-graph");
  bool shown = false;
  for (float fx : {0.2f, 0.4f, 0.6f, 0.8f}) {
    p.window->simulate_mouse_move({canvas.origin.x + canvas.size.width * fx, canvas.origin.y + canvas.size.height * 0.6f});
    p.settle();
    if ((shown = p.has("codebase-hover-card"))) break;
  }
  ASSERT_TRUE(shown) << p.text();
  const auto card = *p.window->bounds_of("codebase-hover-card");
  // Two lines of 12 px text stand one above the other: more than one line's height and its padding.
  EXPECT_GT(card.size.height.value, 34.f);
  EXPECT_EQ(p.text("codebase-hover-card").rfind("src/ui/", 0), 0u) << p.text("codebase-hover-card");  // the title is whole
  EXPECT_NE(p.text("codebase-hover-card").find("lines"), std::string::npos);
}

// Clicking a folder tile lays out that folder: the card of the folder under the pointer goes with
// the old tiles rather than name whatever tile now has its place in the list, and the next move
// shows what lies under the pointer now.
TEST_F(CodebaseGraphPage, OpeningAFolderDropsTheHoverOfTheOldTiles) {
  serve(kFiles);
  Page p;
  const auto& tiles = *p.v().treemap_cache->tiles;
  auto src = std::find_if(tiles.begin(), tiles.end(), [](const auto& t) { return t.path == "src" && t.header; });
  ASSERT_NE(src, tiles.end());
  const gui::Point<gui::Pixels> at{px(p.v().canvas_bounds->x + static_cast<float>(src->x) + 30), px(p.v().canvas_bounds->y + static_cast<float>(src->y) + 8)};
  p.window->simulate_mouse_move(at);
  p.settle();
  ASSERT_NE(p.text("codebase-hover-card").find("Clicktoopenthisfolder"), std::string::npos) << p.text("codebase-hover-card");
  p.window->simulate_click_at(at);
  p.settle();
  ASSERT_EQ(p.v().focus[0], "src");
  EXPECT_FALSE(p.has("codebase-hover-card")) << p.text("codebase-hover-card");
  EXPECT_FALSE(p.v().hovered);
  p.window->simulate_mouse_move({at.x + px(1), at.y});
  p.settle();
  ASSERT_TRUE(p.v().hovered);
  const auto& now = (*p.v().treemap_cache->tiles)[*p.v().hovered];
  EXPECT_NE(now.path, "src") << "the open folder itself is never hovered";
}

// A page with no room for the mode switch beside even a narrow search box (a 560 px window with
// the sidebar open) gives the box a line of its own under the header; the treemap and the side
// panel start under it.
TEST_F(CodebaseGraphPage, APageTooNarrowForBothPutsTheSearchBoxUnderTheHeader) {
  serve(kFiles);
  Page p(300);
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/app.ts", c); });
  const auto search = *p.window->bounds_of("codebase-search");
  EXPECT_GE(search.size.width.value, 160.f);
  for (const char* id : {"codebase-mode-0", "codebase-mode-1", "codebase-mode-2", "codebase-paint-0"}) {
    ASSERT_TRUE(p.has(id)) << id;
    const auto b = *p.window->bounds_of(id);
    EXPECT_FALSE(b.intersects(search)) << id;
    EXPECT_LE((b.origin.y + b.size.height).value, search.origin.y.value) << id << " lies above the search box";
  }
  const float below = (search.origin.y + search.size.height).value;
  EXPECT_GT(p.v().canvas_bounds->y, below) << "the treemap starts under the search box";
  ASSERT_TRUE(p.has("codebase-file-panel"));
  EXPECT_GT(p.window->bounds_of("codebase-file-panel")->origin.y.value, below);
  p.window->simulate_click("codebase-mode-2");
  p.settle();
  EXPECT_EQ(p.v().mode, GraphMode::Architecture);
}

// New files that the hub reports while a group is picked (an agent added a folder) renumber the
// groups: the side panel keeps naming the group the user clicked, and the hover card of the old
// tiles goes until the pointer moves again.
TEST_F(CodebaseGraphPage, AReloadWithNewFilesKeepsThePickedGroupAndDropsTheOldHover) {
  serve(kFiles);
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Dependencies, c); });
  ASSERT_TRUE(p.v().deps_layout && p.v().camera->set);
  const auto& groups = p.v().deps_layout->groups;
  auto src = std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.path == "src"; });
  ASSERT_NE(src, groups.end());
  const auto& node = p.v().deps_layout->nodes[static_cast<std::size_t>(src - groups.begin())];
  const auto& cam = *p.v().camera;
  const gui::Point<gui::Pixels> at{px(p.v().canvas_bounds->x + static_cast<float>(cam.pan_x + node.x * cam.scale)),
                                   px(p.v().canvas_bounds->y + static_cast<float>(cam.pan_y + node.y * cam.scale))};
  p.window->simulate_click_at(at);
  p.settle();
  ASSERT_TRUE(p.has("codebase-group-panel"));
  ASSERT_EQ(p.text("codebase-group-panel").rfind("src", 0), 0u) << p.text("codebase-group-panel");

  const std::string more = R"({"folder": "/home/u/proj/", "files": [
    {"path": "src/app.ts", "lines": 120, "changed": true}, {"path": "src/ui/view.ts", "lines": 80, "written": true},
    {"path": "src/ui/list.ts", "lines": 40}, {"path": "lib/util.rs", "lines": 30}, {"path": "aaa/new.ts", "lines": 5}],
    "links": [[0, 1], [1, 3], [0, 3], [2, 1]]})";
  serve(more);
  p.act([](CodebaseGraphView& g, auto& c) { g.reload(c); });
  ASSERT_EQ(p.v().files->files.size(), 5u);
  ASSERT_TRUE(p.has("codebase-group-panel"));
  EXPECT_EQ(p.text("codebase-group-panel").rfind("src", 0), 0u) << p.text("codebase-group-panel");

  // The treemap: a card shown over a tile, then the files change under it.
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Treemap, c); });
  const auto canvas = *p.window->bounds_of("codebase-graph");
  p.window->simulate_mouse_move({canvas.origin.x + canvas.size.width * 0.5f, canvas.origin.y + canvas.size.height * 0.6f});
  p.settle();
  ASSERT_TRUE(p.has("codebase-hover-card"));
  const std::string before = p.text("codebase-hover-card");
  std::string bigger = more;
  bigger.replace(bigger.find("\"lines\": 5}"), 11, "\"lines\": 900}");  // the new folder now comes first
  serve(bigger);
  p.act([](CodebaseGraphView& g, auto& c) { g.reload(c); });
  ASSERT_EQ(p.v().files->files[4].lines, 900u);
  p.act([](CodebaseGraphView&, auto& c) { c.notify(); });  // any later frame, with the new tiles painted
  EXPECT_FALSE(p.has("codebase-hover-card")) << before << " became " << p.text("codebase-hover-card");
}

// The pointer on a side panel rests on the panel: the tile under it is not hovered through it,
// and the card of the tile the pointer came from goes.
TEST_F(CodebaseGraphPage, ThePointerOnASidePanelHoversNothingUnderIt) {
  serve(kFiles);
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/app.ts", c); });
  ASSERT_TRUE(p.has("codebase-file-panel"));
  const auto panel = *p.window->bounds_of("codebase-file-panel");
  const gui::Point<gui::Pixels> beside{panel.origin.x - px(30), panel.origin.y + panel.size.height * 0.5f};
  const gui::Point<gui::Pixels> on{panel.origin.x + px(40), panel.origin.y + panel.size.height * 0.5f};
  ASSERT_TRUE(p.v().hit_test(beside) && p.v().hit_test(on)) << "tiles lie beside and under the panel";
  p.window->simulate_mouse_move(beside);
  p.settle();
  ASSERT_TRUE(p.has("codebase-hover-card"));
  p.window->simulate_mouse_move(on);
  p.settle();
  EXPECT_FALSE(p.v().hovered);
  EXPECT_FALSE(p.has("codebase-hover-card")) << p.text("codebase-hover-card");
  p.window->simulate_mouse_move({on.x, on.y + px(20)});
  p.settle();
  EXPECT_FALSE(p.v().hovered);
  p.window->simulate_mouse_move(beside);
  p.settle();
  EXPECT_TRUE(p.v().hovered) << "back on the canvas, the tile there is hovered again";
}

// Hovering a group in the dependencies mode keeps it and the groups it shares a link with lit,
// draws the others at 0.18 and the links that do not touch it at 0.05 of their colour.
TEST_F(CodebaseGraphPage, AHoveredGroupDimsTheGroupsAndLinksItHasNoPartIn) {
  serve(R"({"folder": "/p", "files": [{"path": "a/x.ts", "lines": 1}, {"path": "b/y.ts", "lines": 1}, {"path": "c/w.ts", "lines": 1},
            {"path": "d/v.ts", "lines": 1}], "links": [[0, 2], [1, 2]]})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Dependencies, c); });
  ASSERT_TRUE(p.v().deps_layout && p.v().camera->set);
  const auto& d = *p.v().deps_layout;
  ASSERT_EQ(d.groups.size(), 4u);
  ASSERT_EQ(d.links.size(), 2u);
  const auto& p_ = theme::palette();
  auto same = [](gui::Rgba c, gui::Rgba want, float k) {
    return std::abs(c.a - want.a * k) < 0.004f && std::abs(c.r - want.r) < 0.01f && std::abs(c.g - want.g) < 0.01f && std::abs(c.b - want.b) < 0.01f;
  };
  auto discs = [&](float k) {
    std::size_t n = 0;
    for (const gui::Quad& q : p.window->scene().quads())
      if (q.background.kind == gui::Background::Kind::Solid && same(q.background.solid, p_.panel.to_rgba(), k)) ++n;
    return n;
  };
  auto faint_links = [&](float k) {
    std::size_t n = 0;
    for (const gui::Path& path : p.window->scene().paths())
      if (path.mode == gui::Path::Mode::Stroke && path.dashes.empty() && same(path.color, p_.fg_faint.to_rgba(), k)) ++n;
    return n;
  };
  EXPECT_EQ(discs(0.18f), 0u);
  EXPECT_EQ(faint_links(0.05f), 0u);
  const auto a = static_cast<std::size_t>(std::find_if(d.groups.begin(), d.groups.end(), [](const auto& g) { return g.path == "a"; }) - d.groups.begin());
  ASSERT_LT(a, d.groups.size());
  const auto& cam = *p.v().camera;
  p.window->simulate_mouse_move({px(p.v().canvas_bounds->x + static_cast<float>(cam.pan_x + d.nodes[a].x * cam.scale)),
                                 px(p.v().canvas_bounds->y + static_cast<float>(cam.pan_y + d.nodes[a].y * cam.scale))});
  p.settle();
  ASSERT_EQ(p.v().hovered, std::optional<std::size_t>(a));
  EXPECT_EQ(discs(0.18f), 2u) << "b and d share no link with a";
  EXPECT_EQ(faint_links(0.05f), 1u) << "b to c does not touch a";
}

// The highlighted search result follows the keys and the pointer, and Enter takes it.
TEST_F(CodebaseGraphPage, TheHighlightedMatchFollowsTheKeysAndThePointer) {
  serve(kFiles);
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/search","body":[{"path":"src/app.ts","importers":1},
                      {"path":"src/ui/view.ts","importers":2},{"path":"lib/util.rs","importers":2}]})");
  Page p;
  p.window->simulate_click("codebase-search");
  p.window->simulate_input("s");
  p.settle();
  ASSERT_TRUE(p.has("codebase-match-2"));
  const gui::Rgba hover = theme::palette().hover.to_rgba();
  auto lit = [&](int k) {
    const auto row = *p.window->bounds_of("codebase-match-" + std::to_string(k));
    for (const gui::Quad& q : p.window->scene().quads())
      if (q.background.kind == gui::Background::Kind::Solid && std::abs(q.background.solid.a - hover.a) < 0.01f &&
          std::abs(q.background.solid.r - hover.r) < 0.01f && std::abs(q.bounds.origin.y - row.origin.y.value) < 1 &&
          std::abs(q.bounds.size.height - row.size.height.value) < 1)
        return true;
    return false;
  };
  auto only = [&](int k) { return lit(k) && !lit((k + 1) % 3) && !lit((k + 2) % 3); };
  EXPECT_TRUE(only(0));
  p.window->simulate_keystrokes("up");
  p.settle();
  EXPECT_TRUE(only(2)) << "up from the first wraps to the last";
  p.window->simulate_hover("codebase-match-1");
  p.settle();
  EXPECT_TRUE(only(1)) << "the pointer takes the highlight";
  p.window->simulate_keystrokes("down");
  p.settle();
  EXPECT_TRUE(only(2));
  p.window->simulate_keystrokes("enter");
  p.settle();
  EXPECT_EQ(p.v().selected, std::optional<std::string>("lib/util.rs"));
  EXPECT_FALSE(p.has("codebase-match-0"));
}

// The words of a loose group's panel and of the architecture legend's count of cycles.
TEST_F(CodebaseGraphPage, ALooseRootGroupAndTheCycleCountReadAsTheyShould) {
  serve(R"({"folder": "/p", "files": [{"path": "a.ts", "lines": 1}, {"path": "x/b.ts", "lines": 1}, {"path": "x/c.ts", "lines": 1},
            {"path": "y/d.ts", "lines": 1}], "links": [[1, 3], [3, 1]]})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Dependencies, c); });
  ASSERT_TRUE(p.v().deps_layout && p.v().camera->set);
  const auto& d = *p.v().deps_layout;
  const auto loose = static_cast<std::size_t>(std::find_if(d.groups.begin(), d.groups.end(), [](const auto& g) { return g.loose; }) - d.groups.begin());
  ASSERT_LT(loose, d.groups.size());
  const auto& cam = *p.v().camera;
  p.window->simulate_click_at({px(p.v().canvas_bounds->x + static_cast<float>(cam.pan_x + d.nodes[loose].x * cam.scale)),
                               px(p.v().canvas_bounds->y + static_cast<float>(cam.pan_y + d.nodes[loose].y * cam.scale))});
  p.settle();
  ASSERT_TRUE(p.has("codebase-group-panel"));
  EXPECT_NE(p.text("codebase-group-panel").find("Filesdirectlyintheroot"), std::string::npos) << p.text("codebase-group-panel");

  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Architecture, c); });
  EXPECT_NE(p.text().find("1linkclosesacycle"), std::string::npos);
  serve(R"({"folder": "/p", "files": [{"path": "x/b.ts", "lines": 1}, {"path": "y/d.ts", "lines": 1}], "links": [[0, 1]]})");
  p.act([](CodebaseGraphView& g, auto& c) { g.reload(c); });
  EXPECT_NE(p.text().find("0linkscloseacycle"), std::string::npos) << p.text();
}

// On a narrow page (a 560 px window beside the sidebar) the legend of either graph mode stays
// inside the page, its lines wrapping rather than running past the page's right edge.
TEST_F(CodebaseGraphPage, TheLegendStaysInsideANarrowPage) {
  serve(kFiles);
  Page p(300);
  for (GraphMode m : {GraphMode::Dependencies, GraphMode::Architecture}) {
    p.act([m](CodebaseGraphView& g, auto& c) { g.set_mode(m, c); });
    ASSERT_TRUE(p.has("codebase-legend"));
    const auto legend = *p.window->bounds_of("codebase-legend");
    const auto page = *p.window->bounds_of("codebase-graph");
    EXPECT_LE(legend.right().value, page.right().value - 12 + 0.5f) << "mode " << static_cast<int>(m);
  }
}

// With a file's panel open, the card of a tile beside the panel stands clear of it rather than
// under it, where most of its words were hidden.
TEST_F(CodebaseGraphPage, TheHoverCardStandsClearOfTheSidePanel) {
  serve(kFiles);
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.select_file("src/app.ts", c); });
  ASSERT_TRUE(p.has("codebase-file-panel"));
  const auto panel = *p.window->bounds_of("codebase-file-panel");
  const gui::Point<gui::Pixels> beside{panel.origin.x - px(20), panel.origin.y + panel.size.height * 0.5f};
  ASSERT_TRUE(p.v().hit_test(beside));
  p.window->simulate_mouse_move(beside);
  p.settle();
  ASSERT_TRUE(p.has("codebase-hover-card"));
  const auto card = *p.window->bounds_of("codebase-hover-card");
  EXPECT_LE(card.right().value, panel.origin.x.value) << "the card runs under the panel";
  EXPECT_GT(card.origin.y.value, beside.y.value) << "the card stays under the pointer";
}

// A double click on a folder's title opens the folder and nothing else: the second press lands on
// whatever file the opened folder now shows there, and opened that file.
TEST_F(CodebaseGraphPage, ADoubleClickOnAFolderOpensNoFile) {
  serve(kFiles);
  Page p;
  std::vector<app::PageRequest> requests;
  auto sub = p.app.app().subscribe_entity<app::PageRequest>(p.view.id(), [&](gui::App&, const app::PageRequest& r) { requests.push_back(r); });
  const auto& tiles = *p.v().treemap_cache->tiles;
  auto src = std::find_if(tiles.begin(), tiles.end(), [](const auto& t) { return t.path == "src" && t.header; });
  ASSERT_NE(src, tiles.end());
  const gui::Point<gui::Pixels> at{px(p.v().canvas_bounds->x + static_cast<float>(src->x) + 30), px(p.v().canvas_bounds->y + static_cast<float>(src->y) + 8)};
  p.window->simulate_mouse_move(at);
  p.window->simulate_click_at(at, gui::MouseButton::Left, 1);
  p.settle();
  ASSERT_EQ(p.v().focus[0], "src");
  const auto now = p.v().hit_test(at);
  ASSERT_TRUE(now && (*p.v().treemap_cache->tiles)[*now].kind == codebase_layout::TreemapTile::Kind::File)
      << "the case needs a file where the folder's title was";
  p.window->simulate_click_at(at, gui::MouseButton::Left, 2);
  p.settle();
  EXPECT_TRUE(requests.empty()) << "a file was opened";
  EXPECT_EQ(p.v().focus[0], "src");

  // A double click on a file still opens it.
  p.window->simulate_click_at(at, gui::MouseButton::Left, 1);
  p.window->simulate_click_at(at, gui::MouseButton::Left, 2);
  p.settle();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::get<app::page_request::CreateFile>(requests[0]).path, "/home/u/proj/" + (*p.v().treemap_cache->tiles)[*now].path);
}

namespace {

// A window made smaller fits the graph into it again, as long as the user has not moved the
// picture: then their pan and zoom stay.
TEST_F(CodebaseGraphPage, ASmallerWindowFitsTheGraphAgainUntilTheUserMovesIt) {
  std::string files;
  for (int i = 0; i < 24; ++i)
    files += std::string(i ? "," : "") + R"({"path": "p)" + std::to_string(i) + R"(/a.ts", "lines": 1})";
  serve(R"({"folder": "/p", "files": [)" + files + R"(], "links": []})");
  Page p;
  p.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Dependencies, c); });
  ASSERT_TRUE(p.v().camera->set && p.v().deps_layout);
  const auto lb = p.v().deps_layout->bounds;
  auto fitted_scale = [&] {
    const auto& cb = *p.v().canvas_bounds;
    return std::min((cb.width - 64) / lb.width, (cb.height - 186 - 64) / lb.height);
  };
  const double wide = p.v().camera->scale;
  p.app.platform().windows.back()->resize({px(560), px(800)});
  p.settle();
  EXPECT_EQ(p.v().canvas_bounds->width, 560);
  EXPECT_LT(p.v().camera->scale, wide);
  EXPECT_NEAR(p.v().camera->scale, fitted_scale(), 1e-6);
  const auto& cam = *p.v().camera;
  EXPECT_NEAR(cam.pan_x + (lb.x + lb.width / 2) * cam.scale, 280, 0.01);  // centred in the smaller canvas

  p.window->simulate_scroll("codebase-graph", gui::ScrollDelta::of_lines(0, 1));
  p.settle();
  const double zoomed = p.v().camera->scale, pan = p.v().camera->pan_x;
  p.app.platform().windows.back()->resize({px(480), px(800)});
  p.settle();
  EXPECT_DOUBLE_EQ(p.v().camera->scale, zoomed);
  EXPECT_DOUBLE_EQ(p.v().camera->pan_x, pan);
}

// The notice of a cut-short scan keeps its place 48 px above the bottom on a wide page, and on a
// narrow one, where the legend reaches under that place, sits above the legend instead of over it.
TEST_F(CodebaseGraphPage, TheCutShortNoticeStandsClearOfTheLegend) {
  serve(kFiles);
  for (float width : {1200.f, 480.f}) {
    SCOPED_TRACE(width);
    Page p(width);
    for (GraphMode m : {GraphMode::Dependencies, GraphMode::Architecture}) {
      p.act([m](CodebaseGraphView& g, auto& c) { g.set_mode(m, c); });
      ASSERT_TRUE(p.has("codebase-legend") && p.has("codebase-truncated"));
      const auto legend = *p.window->bounds_of("codebase-legend");
      const auto notice = *p.window->bounds_of("codebase-truncated");
      EXPECT_TRUE(legend.bottom() <= notice.top() || notice.bottom() <= legend.top() ||
                  legend.right() <= notice.left() || notice.right() <= legend.left())
          << "mode " << static_cast<int>(m);
      if (width > 1000) {
        EXPECT_FLOAT_EQ(notice.bottom().value, 800 - 48);
      }
    }
  }
}

}  // namespace
