// The codebase graph's view model against the fixture hub: loads and reloads, the owner's
// hand-over, search, the selected file's detail, modes and their preference file, the wheel, the
// pointer and the search keys.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "remote/connection.h"
#include "views/graph/codebase_graph_view.h"

namespace {

using codebase_graph::GraphMode;
using codebase_graph::GraphPaint;
using gui::px;

// The hub starts at the first call and is shared by the tests of this process. Added routes and
// the request log therefore outlive a test, which is why the fixture clears them.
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

// Links refer to files by position: 0 is src/app.ts, 3 is lib/util.rs. The last link points past
// the five files on purpose.
const char* kFiles = R"({"folder": "/home/u/repo", "truncated": false, "files": [
  {"path": "src/app.ts", "lines": 120, "changed": true, "importers": 1},
  {"path": "src/ui/view.ts", "lines": 80, "written": true, "importers": 1},
  {"path": "src/ui/list.ts", "lines": 40},
  {"path": "lib/util.rs", "lines": 30, "importers": 2},
  {"path": "README.md", "lines": 10}],
  "links": [[0, 1], [1, 3], [0, 3], [2, 1], [4, 99]]})";

// The body is pasted in unquoted, so it must itself be valid JSON. Calling this again during a
// test changes what the next load receives.
void serve_files(const std::string& body, int status = 200) {
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/files","status":)" + std::to_string(status) +
                  R"(,"body":)" + body + "}");
}

// Returns the logged request targets, query included, that begin with the prefix. A prefix ending
// in "file" also matches the "files" requests, so such a count is only useful as a difference.
std::vector<std::string> targets(const std::string& prefix) {
  std::vector<std::string> out;
  json::Value log = hub().requests();
  if (!log.is_array()) return out;
  for (const json::Value& e : log.as_array()) {
    std::string t = e.find("target")->as_string();
    if (t.rfind(prefix, 0) == 0) out.push_back(t);
  }
  return out;
}

// A file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Holds one view with its app and the page requests it emitted. Members are destroyed in reverse
// order, so the subscription and the view go before the app they belong to. The subscription
// captures this, so a View must stay where it was built.
struct View {
  gui::TestApp app;
  std::filesystem::path dir;
  gui::Entity<CodebaseGraphView> view;
  std::vector<app::PageRequest> requests;
  gui::Subscription sub;

  View() {
    dir = std::filesystem::temp_directory_path() /
          ("cg-view-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers but does not create the folder, so a test can tell whether the view itself
    // has written its preferences.
    std::filesystem::remove_all(dir);
    make();
  }
  void make() {
    view = CodebaseGraphView::make(app.app(), "s-t", client(), dir / "x.codebase-graph.json");
    // Subscribes before the app runs, so requests emitted during the first load are recorded as
    // well.
    sub = app.app().subscribe_entity<app::PageRequest>(view.id(), [this](gui::App&, const app::PageRequest& r) { requests.push_back(r); });
    // Once this returns the first load has been answered, and tests can read the model straight
    // after construction.
    app.run_until_parked();
  }
  ~View() {
    // Lets queued work finish before the folder is removed.
    app.run_until_parked();
    std::filesystem::remove_all(dir);
  }
  const CodebaseGraphView& v() { return view.read(app.app()); }
  template <class F>
  void act(F f) {
    // Runs the change and then the app until it is idle, so checks after act see the settled
    // state. A test that needs a load still under way calls update directly instead.
    view.update(app.app(), [&](CodebaseGraphView& g, gui::Context<CodebaseGraphView>& c) { f(g, c); });
    app.run_until_parked();
  }
  std::filesystem::path prefs() { return dir / "x.codebase-graph.json"; }
  // The graph modes' canvas at the window's origin, 1000 × 700, fitted by hand.
  void place_canvas(double pan_x, double pan_y, double scale) {
    // With these values a layout point appears at pan + point × scale, which the tests use to work
    // out pointer positions.
    act([&](CodebaseGraphView& g, auto&) {
      *g.canvas_bounds = {true, 0, 0, 1000, 700};
      *g.camera = {true, pan_x, pan_y, scale, true};
    });
  }
};

class CodebaseGraphViewTest : public ::testing::Test {
 protected:
  // The routes have to be in place before a View is made, because its constructor already loads
  // the files. If the hub did not start, the assertion ends the test here.
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().control("DELETE", "/__fixture/routes");
    hub().control("DELETE", "/__fixture/requests");
    serve_files(kFiles);
  }
  void TearDown() override { hub().control("DELETE", "/__fixture/routes"); }
};

TEST_F(CodebaseGraphViewTest, LoadsTheModelAndKeepsItThroughEqualAndFailedReloads) {
  View w;
  ASSERT_TRUE(w.v().shared_files);
  EXPECT_EQ(w.v().shared_files->files.size(), 5u);
  EXPECT_EQ(w.v().shared_files->links.size(), 4u);  // (4, 99) names no file
  EXPECT_EQ(w.v().mode, GraphMode::Treemap);
  EXPECT_EQ(w.v().paint, GraphPaint::Changes);
  EXPECT_EQ(w.v().files_applied, 1u);

  // Sets a layout, a hover and a selection as marks: they must survive a reload that brings the
  // same answer.
  w.act([](CodebaseGraphView& g, auto& c) {
    g.set_mode(GraphMode::Dependencies, c);
    g.ensure_layout();
    g.hovered = 1;
    g.selected_node = 0;
  });
  // Kept as an address, because the very same layout object must remain, not an equal one built
  // again.
  const auto* layout = w.v().deps_layout.get();
  ASSERT_TRUE(layout);
  w.act([](CodebaseGraphView& g, auto& c) { g.reload(c); });
  // The answer was fetched again but not applied, so the count stays at 1.
  EXPECT_EQ(w.v().files_applied, 1u);
  EXPECT_EQ(w.v().deps_layout.get(), layout);
  EXPECT_EQ(w.v().hovered, std::optional<std::size_t>(1));
  EXPECT_EQ(w.v().selected_node, std::optional<std::size_t>(0));

  serve_files(R"({"error": "the scan failed"})", 500);
  w.act([](CodebaseGraphView& g, auto& c) { g.reload(c); });
  // After a failed reload the error stands beside the old files and layout, which are not cleared.
  EXPECT_TRUE(w.v().load_error);
  EXPECT_TRUE(w.v().files);
  EXPECT_EQ(w.v().deps_layout.get(), layout);
}

TEST_F(CodebaseGraphViewTest, AFailedFirstLoadKeepsItsErrorText) {
  // Replaces the good route before the View is made, so the very first load is the one that fails.
  serve_files(R"({"error": "no such space"})", 404);
  View w;
  EXPECT_FALSE(w.v().files);
  ASSERT_TRUE(w.v().load_error);
  EXPECT_FALSE(w.v().load_error->empty());
}

TEST_F(CodebaseGraphViewTest, TheOwnersWrittenTotalReloadsOnlyWhenItChanges) {
  View w;
  auto loads = [] { return targets("/api/spaces/s-t/codebase-graph/files").size(); };
  ASSERT_EQ(loads(), 1u);
  // The first total is only remembered and the second equals it, so neither starts a load. The
  // later 7 differs from 5 and does.
  for (std::uint64_t total : {5, 5}) w.act([&](CodebaseGraphView& g, auto& c) { g.owner_update("web", {}, total, c); });
  EXPECT_EQ(loads(), 1u);
  EXPECT_EQ(w.v().space_name, std::optional<std::string>("web"));
  // No name is passed here, and the view keeps the earlier "web".
  w.act([](CodebaseGraphView& g, auto& c) { g.owner_update(std::nullopt, {}, 7, c); });
  EXPECT_EQ(loads(), 2u);
  EXPECT_EQ(w.v().space_name, std::optional<std::string>("web"));

  // Agents: an equal list changes nothing; a new one maps its files and drops the layouts.
  w.act([](CodebaseGraphView& g, auto& c) {
    g.set_mode(GraphMode::Architecture, c);
    g.ensure_layout();
  });
  // An absolute path inside the folder of the served answer; it names file 1 there.
  std::vector<codebase_graph::AgentWrites> writers{{"c1", "Fixer", {"/home/u/repo/src/ui/view.ts"}}};
  w.act([&](CodebaseGraphView& g, auto& c) { g.set_agents(writers, c); });
  // The new list only drops the layout. It stays empty until ensure_layout is called again.
  EXPECT_FALSE(w.v().arch_layout);
  EXPECT_EQ(w.v().agent_map->at(1), (std::vector<codebase_layout::Index>{0}));
  w.act([](CodebaseGraphView& g, auto&) { g.ensure_layout(); });
  const auto* kept = w.v().arch_layout.get();
  w.act([&](CodebaseGraphView& g, auto& c) { g.set_agents(writers, c); });
  EXPECT_EQ(w.v().arch_layout.get(), kept);
}

TEST_F(CodebaseGraphViewTest, ModesAndPaintsWriteThePreferenceFile) {
  View w;
  EXPECT_FALSE(std::filesystem::exists(w.prefs()));
  // The treemap is already the current mode, so this changes nothing and writes no file.
  w.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Treemap, c); });
  EXPECT_FALSE(std::filesystem::exists(w.prefs()));
  w.act([](CodebaseGraphView& g, auto& c) {
    // Marks the camera as set so that its reset by the mode change can be seen.
    g.camera->set = true;
    g.set_mode(GraphMode::Dependencies, c);
  });
  EXPECT_EQ(read(w.prefs()), "{\n  \"mode\": \"dependencies\",\n  \"paint\": \"changes\"\n}");
  EXPECT_FALSE(w.v().camera->set);
  std::filesystem::remove(w.prefs());
  // The paint is already Changes, yet the file is written: unlike set_mode, set_paint saves an
  // unchanged value too. The file was removed first to show this.
  w.act([](CodebaseGraphView& g, auto& c) { g.set_paint(GraphPaint::Changes, c); });
  EXPECT_TRUE(std::filesystem::exists(w.prefs()));

  // A new view starts from the file.
  auto again = CodebaseGraphView::make(w.app.app(), "s-t", client(), w.prefs());
  w.app.run_until_parked();
  EXPECT_EQ(again.read(w.app.app()).mode, GraphMode::Dependencies);
}

TEST_F(CodebaseGraphViewTest, SearchTrimsAndDetailAnswersForAnotherFileAreDropped) {
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/search","body":[{"path":"src/app.ts","importers":1},
                      {"path":"src/ui/view.ts"},{"path":"lib/util.rs"}]})");
  // The delay keeps this answer under way while the test selects another file.
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","query":{"path":"src/app.ts"},"delayMs":150,
                      "body":{"path":"src/app.ts","lines":120}})");
  hub().add_route(R"({"method":"GET","path":"/api/spaces/s-t/codebase-graph/file","query":{"path":"lib/util.rs"},
                      "body":{"path":"lib/util.rs","lines":30}})");
  View w;
  // Blanks trim to an empty query, which sends no request.
  w.act([](CodebaseGraphView& g, auto& c) { g.search("  ", c); });
  EXPECT_TRUE(targets("/api/spaces/s-t/codebase-graph/search").empty());
  w.act([](CodebaseGraphView& g, auto& c) { g.search(" app ", c); });
  EXPECT_EQ(targets("/api/spaces/s-t/codebase-graph/search"), (std::vector<std::string>{"/api/spaces/s-t/codebase-graph/search?q=app&limit=12"}));
  ASSERT_EQ(w.v().matches.size(), 3u);

  // Keys: up from the first wraps to the last, down from the last to the first.
  bool used = false;
  // The cursor starts at 0 of three matches, so up gives 2 and the following down returns to 0.
  w.act([&](CodebaseGraphView& g, auto& c) { used = g.search_key("up", c); });
  EXPECT_TRUE(used);
  EXPECT_EQ(w.v().match_cursor, 2u);
  w.act([&](CodebaseGraphView& g, auto& c) { g.search_key("down", c); });
  EXPECT_EQ(w.v().match_cursor, 0u);
  // A false result leaves the key to the text field, which needs it to move its caret.
  w.act([&](CodebaseGraphView& g, auto& c) { used = g.search_key("left", c); });
  EXPECT_FALSE(used);

  // Enter takes the match: the treemap focuses its folder and selects it; its slow detail
  // arrives after another file was chosen and is dropped.
  w.view.update(w.app.app(), [](CodebaseGraphView& g, auto& c) { g.search_key("enter", c); });
  // Enter was sent without act, so these values are set at once and do not wait for the detail
  // answer.
  EXPECT_TRUE(w.v().matches.empty());
  EXPECT_EQ(w.v().focus_of(GraphMode::Treemap), "src");
  EXPECT_EQ(w.v().selected, std::optional<std::string>("src/app.ts"));
  w.act([](CodebaseGraphView& g, auto& c) { g.select_file("lib/util.rs", c); });
  ASSERT_TRUE(w.v().detail);
  EXPECT_EQ(w.v().detail->path, "lib/util.rs");
  // Gives the delayed answer for src/app.ts its chance to land; the detail must still be that of
  // the second file.
  w.app.advance_clock(std::chrono::milliseconds(300));
  w.app.run_until_parked();
  EXPECT_EQ(w.v().detail->path, "lib/util.rs");

  // The same path again starts no second load.
  const auto before = targets("/api/spaces/s-t/codebase-graph/file").size();
  w.act([](CodebaseGraphView& g, auto& c) { g.select_file("lib/util.rs", c); });
  EXPECT_EQ(targets("/api/spaces/s-t/codebase-graph/file").size(), before);
  w.act([&](CodebaseGraphView& g, auto& c) { used = g.search_key("up", c); });
  EXPECT_FALSE(used);  // no matches: the field keeps the key
}

TEST_F(CodebaseGraphViewTest, OpenFileAsksForTheFullPath) {
  View w;
  // The path is not among the served files: it is joined to the answer's folder without being
  // looked up.
  w.act([](CodebaseGraphView& g, auto& c) { g.open_file("src/a.ts", c); });
  ASSERT_EQ(w.requests.size(), 1u);
  const auto& f = std::get<app::page_request::CreateFile>(w.requests[0]);
  EXPECT_EQ(f.space, "s-t");
  EXPECT_EQ(f.path, "/home/u/repo/src/a.ts");
  EXPECT_FALSE(f.conversation);
}

TEST_F(CodebaseGraphViewTest, WheelZoomKeepsThePointUnderThePointer) {
  View w;
  gui::ScrollWheelEvent e;
  e.position = {px(300), px(200)};
  e.delta = gui::ScrollDelta::of_lines(0, 1);
  w.act([&](CodebaseGraphView& g, auto& c) { g.zoom_at(e, c); });  // treemap: ignored
  EXPECT_FALSE(w.v().camera->set);
  w.act([](CodebaseGraphView& g, auto& c) { g.set_mode(GraphMode::Architecture, c); });
  w.place_canvas(100, 50, 1);
  // The layout point under the pointer before the zoom, here (200, 150). It has to be under the
  // pointer afterwards as well.
  const double wx = (300 - 100) / 1.0, wy = (200 - 50) / 1.0;
  w.act([&](CodebaseGraphView& g, auto& c) { g.zoom_at(e, c); });
  const auto& cam = *w.v().camera;
  // One line multiplies the scale by 2^0.2, about 1.149. To hold the point, pan_x goes from 100 to
  // 300 - 200 × 1.149, about 70.3.
  EXPECT_NEAR(cam.scale, std::exp2(0.2), 1e-6);
  EXPECT_NEAR(cam.pan_x + wx * cam.scale, 300, 1e-6);
  EXPECT_NEAR(cam.pan_y + wy * cam.scale, 200, 1e-6);
  // A hundred pixels count as much as one line, so the exponents add up: 0.2 + 0.2 = 0.4.
  e.delta = gui::ScrollDelta::of_pixels(px(0), px(100));
  w.act([&](CodebaseGraphView& g, auto& c) { g.zoom_at(e, c); });
  EXPECT_NEAR(w.v().camera->scale, std::exp2(0.4), 1e-5);
}

TEST_F(CodebaseGraphViewTest, AShortPressSelectsANodeAndALongerOnePans) {
  View w;
  // The boxes are read below, so the layout has to be built first.
  w.act([](CodebaseGraphView& g, auto& c) {
    g.set_mode(GraphMode::Architecture, c);
    g.ensure_layout();
  });
  w.place_canvas(500, 300, 1);
  const auto& box = w.v().arch_layout->layers.boxes[0];
  // A point 20 pixels inside the box's top left corner, moved by the pan; at scale 1 no other
  // factor is needed.
  const gui::Point<gui::Pixels> at{px(static_cast<float>(500 + box.x + 20)), px(static_cast<float>(300 + box.y + 20))};
  // Presses, moves by dx and releases at the moved point. The limit between a click and a drag
  // lies between the 3 and 5 pixels used below.
  auto press = [&](float dx) {
    w.act([&](CodebaseGraphView& g, auto& c) {
      g.on_mouse_down({gui::MouseButton::Left, at, {}, 1, false}, c);
      g.on_mouse_move({{at.x + px(dx), at.y}, gui::MouseButton::Left, {}}, c);
      g.on_mouse_up({gui::MouseButton::Left, {at.x + px(dx), at.y}, {}, 1}, c);
    });
  };
  press(3);
  EXPECT_EQ(w.v().selected_node, std::optional<std::size_t>(0));
  press(3);
  EXPECT_FALSE(w.v().selected_node);  // the selected node again clears it
  press(5);
  EXPECT_FALSE(w.v().selected_node);
  // 500 + 5: the drag moved the pan by its full length, and the two presses of 3 pixels left it
  // alone.
  EXPECT_EQ(w.v().camera->pan_x, 505);

  // An edge point of a box hits it.
  w.place_canvas(0, 0, 1);
  const auto& b = w.v().arch_layout->layers.boxes[0];
  // With no pan and scale 1, window and layout positions are the same, so this is exactly the
  // box's bottom right corner.
  EXPECT_EQ(w.v().hit_test({px(static_cast<float>(b.x + b.width)), px(static_cast<float>(b.y + b.height))}), std::optional<std::size_t>(0));
}

TEST_F(CodebaseGraphViewTest, TreemapClicksSelectFilesAndFocusFolders) {
  View w;
  w.act([](CodebaseGraphView& g, auto&) {
    *g.canvas_bounds = {true, 0, 0, 400, 300};
    // Fills the tile cache by hand for a canvas of 400 × 300, so that clicks have tiles to hit
    // without anything being drawn.
    auto tiles = std::make_shared<std::vector<codebase_layout::TreemapTile>>();
    codebase_layout::treemap(g.shared_files->root, {0, 0, 400, 300}, 0, std::nullopt, g.shared_files->files, *tiles);
    g.treemap_cache->tiles = tiles;
  });
  // The tile references below point into this vector, so the cache has to hold it until the test
  // ends.
  const auto& tiles = *w.v().treemap_cache->tiles;
  std::optional<std::size_t> file, folder;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (!file && tiles[i].kind == codebase_layout::TreemapTile::Kind::File && tiles[i].path == "lib/util.rs") file = i;
    // Depth 1 is directly below the root, so this is the outer src folder.
    if (!folder && tiles[i].kind == codebase_layout::TreemapTile::Kind::Folder && tiles[i].depth == 1 && tiles[i].path == "src") folder = i;
  }
  ASSERT_TRUE(file && folder);
  auto click = [&](const codebase_layout::TreemapTile& t, int count = 1) {
    // Aims at the middle near the lower edge, 2 pixels inside the tile.
    const gui::Point<gui::Pixels> at{px(static_cast<float>(t.x + t.width / 2)), px(static_cast<float>(t.y + t.height - 2))};
    w.act([&](CodebaseGraphView& g, auto& c) {
      g.on_mouse_down({gui::MouseButton::Left, at, {}, count, false}, c);
      // A double click sends only the press, which shows that the file opens on the press and does
      // not wait for a release.
      if (count == 1) g.on_mouse_up({gui::MouseButton::Left, at, {}, 1}, c);
    });
  };
  // The deeper tile under the pointer wins.
  const auto& ft = tiles[*file];
  EXPECT_EQ(w.v().hit_test({px(static_cast<float>(ft.x + 1)), px(static_cast<float>(ft.y + 1))}), file);
  click(ft);
  EXPECT_EQ(w.v().selected, std::optional<std::string>("lib/util.rs"));
  // A second single click on the selected file clears the selection.
  click(ft);
  EXPECT_FALSE(w.v().selected);
  click(ft, 2);
  ASSERT_EQ(w.requests.size(), 1u);
  EXPECT_EQ(std::get<app::page_request::CreateFile>(w.requests[0]).path, "/home/u/repo/lib/util.rs");
  // A folder's title strip focuses it.
  const auto& fo = tiles[*folder];
  // Six pixels below the folder's top edge lies in its title strip, above the tiles of its
  // content.
  const gui::Point<gui::Pixels> strip{px(static_cast<float>(fo.x + 8)), px(static_cast<float>(fo.y + 6))};
  w.act([&](CodebaseGraphView& g, auto& c) {
    g.on_mouse_down({gui::MouseButton::Left, strip, {}, 1, false}, c);
    g.on_mouse_up({gui::MouseButton::Left, strip, {}, 1}, c);
  });
  EXPECT_EQ(w.v().focus_of(GraphMode::Treemap), "src");
}

}  // namespace
