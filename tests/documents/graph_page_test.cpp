// The documents graph page against the fixture hub: loading, the legend's hidden kinds and
// graph.json, the empty forms, clicks on nodes, panning, zooming and reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../remote/hub_process.h"
#include "../support/focus_ring.h"
#include "../support/scene_text.h"
#include "api/client.h"
#include "gui/app.h"
#include "gui/render/path_raster.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "remote/connection.h"
#include "theme/palette.h"
#include "state/changes.h"
#include "views/documents/graph_page.h"
#include "views/ui/common.h"

namespace {

// Drives a real GraphPage in a test window against one hub process, started on first use and
// shared by the tests of this run. A test first gives the hub a graph through serve(), then builds
// a Page, which loads it, lays it out and draws it; input goes through the window and results are
// read from the page, its requests, its preference file or the drawn scene. Later tests call the
// layout, outline and image functions directly, without the hub. Routes live in the shared hub, so
// they are cleared between tests, and the picture checks depend on exactly which frame has been
// drawn.
corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess({"--data", "demo"});
  return *h;
}

// Builds a new connection on each call, so two pages in one test share the hub but not a client.
// The hub must have started, since its id, address and token are read here.
std::shared_ptr<const api::ApiClient> client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

// The JSON is put together without escaping, so ids and kinds must be plain words. The id doubles
// as the label, which is what lets tests look for a node's id in the drawn text.
std::string node(const std::string& id, const std::string& kind, int degree = 1) {
  return R"({"id":")" + id + R"(","kind":")" + kind + R"(","label":")" + id + R"(","workspaceId":"w-t","degree":)" +
         std::to_string(degree) + "}";
}
std::string edge(const std::string& s, const std::string& t, const std::string& kind = "link") {
  return R"({"source":")" + s + R"(","target":")" + t + R"(","kind":")" + kind + R"("})";
}
// Serves `nodes` and `edges` as the graph of workspace w-t.
void serve(const std::vector<std::string>& nodes, const std::vector<std::string>& edges) {
  // The comma goes before an item once something has been written, so an empty list gives an empty
  // string and the body reads "nodes":[].
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
  };
  // A test may serve several graphs in turn. The earlier routes go first, so that an answer left
  // from the last graph cannot compete with the new one.
  hub().control("DELETE", "/__fixture/routes");
  hub().add_route(R"({"method":"GET","path":"/api/graph","query":{"workspace":"w-t"},"body":{"nodes":[)" + join(nodes) +
                  R"(],"edges":[)" + join(edges) + "]}}");
}

// A file that cannot be opened reads as an empty string, so a comparison with the expected text
// fails instead of the read itself.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A page in its own app and window, with the requests it sends. The subscription's callback holds
// this object's address, so a Page must stay where it was built. Members are destroyed in reverse
// order: the subscription and the window go before the app they belong to.
struct Page {
  gui::TestApp app;
  std::filesystem::path dir;
  gui::Entity<GraphPage> page;
  std::optional<gui::TestWindow> window;
  std::vector<app::PageRequest> requests;
  gui::Subscription sub;

  // With settled false no frame is drawn, which leaves the first one to the caller. The folder's
  // name comes from the process and the running test, so a Page can be built only inside a test,
  // and two pages of one test share a folder.
  explicit Page(bool settled = true) {
    dir = std::filesystem::temp_directory_path() / ("graph-page-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The page takes its hidden kinds from the file in this folder. Clearing it first makes each
    // Page start with nothing hidden, even when an earlier one in the same test has written a
    // choice.
    std::filesystem::remove_all(dir);
    page = GraphPage::make(app.app(), client(), std::string("w-t"), std::nullopt, dir / "corvex-desktop.graph.json");
    sub = app.app().subscribe_entity<app::PageRequest>(page.id(), [this](gui::App&, const app::PageRequest& r) { requests.push_back(r); });
    auto e = page;
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }));
    if (settled) settle();
  }
  ~Page() {
    // Lets queued work run out before the folder is removed, so that a pending write does not
    // bring it back.
    app.run_until_parked();
    std::filesystem::remove_all(dir);
  }
  // Two rounds are needed because drawing can start work: the first frame fits the camera, the far
  // image is made for that fit, and the second round finishes it and draws it. One round would
  // leave the shapes on screen.
  void settle() {
    app.run_until_parked();
    window->draw();
    app.run_until_parked();
    window->draw();
  }
  const GraphPage& read_page() { return page.read(app.app()); }
  bool has(const std::string& id) { return window->bounds_of(id).has_value(); }
  // Gives the index shared by the picture's nodes, radii and layout states. It holds only until
  // the next layout, since hiding a kind renumbers the nodes. An unknown id is recorded as a
  // failure and answered with 0.
  std::size_t index_of(const std::string& id) {
    const auto& nodes = read_page().picture()->nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].id == id) return i;
    ADD_FAILURE() << "no node " << id;
    return 0;
  }
  // Needs a loaded picture and a frame drawn before, as both the layout and the camera's view are
  // read. The point is where the node lies now: ask again after a pan, zoom, resize or new layout.
  gui::Point<gui::Pixels> screen_of(const std::string& id) {
    const auto& s = read_page().picture()->layout.states[index_of(id)];
    auto p = read_page().camera()->view->to_screen({s.x, s.y});
    return {gui::px(p.x), gui::px(p.y)};
  }
  // A press, a move of `dx` pixels with the button held, and the release.
  void press_drag_release(gui::Point<gui::Pixels> at, float dx) {
    window->simulate_mouse_down(at);
    gui::Point<gui::Pixels> to{at.x + gui::px(dx), at.y};
    // Sent even when dx is 0, so a plain click also includes a move with the button held. The
    // distance decides what the page makes of it: 3 pixels still count as a click, 5 as a pan.
    window->simulate_mouse_move(to, gui::MouseButton::Left);
    window->simulate_mouse_up(to);
    settle();
  }
};

// A hub that did not start fails in SetUp, and the test body is then skipped. TearDown removes the
// routes, so the graph of one test is not answered to the next.
class GraphPageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(hub().started()); }
  void TearDown() override { hub().control("DELETE", "/__fixture/routes"); }
};

TEST(GraphTexts, CountsLine) {
  struct Case {
    int documents, links;
    const char* text;
  };
  for (const Case& c : {Case{1, 1, "1 document · 1 link"}, Case{0, 3, "0 documents · 3 links"}, Case{2, 0, "2 documents · 0 links"}}) {
    api::WorkspaceGraph g;
    for (int i = 0; i < c.documents; ++i) g.nodes.push_back({"d" + std::to_string(i), api::WorkspaceGraphNodeKind::Document, "", "", 0, {}});
    // The folder must not count as a document, while links count whatever their ends. For the case
    // {0, 3} the graph is one folder with three links to itself, and the line reads "0 documents ·
    // 3 links".
    g.nodes.push_back({"f", api::WorkspaceGraphNodeKind::Folder, "", "", 0, {}});
    for (int i = 0; i < c.links; ++i) g.edges.push_back({"f", "f", api::WorkspaceGraphEdgeKind::Link});
    EXPECT_EQ(graph::counts_line(g), c.text);
  }
}

TEST_F(GraphPageTest, LoadsLaysOutAndHidesKindsFromTheLegend) {
  serve({node("d1", "document", 2), node("f1", "folder"), node("i1", "issue"), node("x1", "robot")},
        {edge("f1", "d1", "contains"), edge("d1", "i1"), edge("d1", "x1")});
  Page p;
  ASSERT_TRUE(p.read_page().picture());
  // The unknown kind is never laid out.
  EXPECT_EQ(p.read_page().picture()->nodes.size(), 3u);
  // The line counts the served graph, not the picture: the edges to f1, i1 and x1 make three
  // links, although x1 is not laid out and its edge is not drawn.
  EXPECT_NE(no_spaces(scene_text(*p.window)).find("1document3links"), std::string::npos);
  EXPECT_TRUE(p.has("legend-Documents"));
  EXPECT_TRUE(p.has("legend-Issues"));
  EXPECT_FALSE(p.has("legend-Groups"));

  p.window->simulate_click("legend-Issues");
  p.settle();
  // Without i1 the picture keeps d1 and f1, and of the links only the one between them.
  EXPECT_EQ(p.read_page().picture()->nodes.size(), 2u);
  EXPECT_EQ(p.read_page().picture()->layout.links.size(), 1u);
  EXPECT_TRUE(p.has("legend-Issues"));  // the count still comes from the whole graph
  // Compared byte for byte: two-space indent, no newline at the end, and below, an empty list kept
  // on one line.
  EXPECT_EQ(read(p.dir / "corvex-desktop.graph.json"), "{\n  \"hidden\": [\n    \"issue\"\n  ]\n}");

  p.window->simulate_click("legend-Issues");
  p.settle();
  EXPECT_EQ(p.read_page().picture()->nodes.size(), 3u);
  EXPECT_EQ(read(p.dir / "corvex-desktop.graph.json"), "{\n  \"hidden\": []\n}");
}

// A second program with the same app id hid folders after this page read graph.json: hiding issues
// here keeps its choice, and the file still lists the kinds in legend order.
TEST_F(GraphPageTest, AKindAnotherProgramHidStaysAndTheFileKeepsKindOrder) {
  serve({node("d1", "document"), node("f1", "folder"), node("i1", "issue")}, {edge("f1", "d1", "contains"), edge("d1", "i1")});
  Page p;
  // The Page removed this folder when it was built and has already read its preferences, so the
  // file written next is news to it. The stream there is a temporary, closed at the end of its
  // statement and thus complete before the click.
  std::filesystem::create_directories(p.dir);
  { std::ofstream(p.dir / "corvex-desktop.graph.json") << "{\n  \"hidden\": [\n    \"folder\"\n  ]\n}"; }
  p.window->simulate_click("legend-Issues");
  p.settle();
  EXPECT_EQ(read(p.dir / "corvex-desktop.graph.json"), "{\n  \"hidden\": [\n    \"folder\",\n    \"issue\"\n  ]\n}");
}

TEST_F(GraphPageTest, HiddenKindsComeBackFromTheFileAndUnknownNamesAreIgnored) {
  serve({node("d1", "document"), node("s1", "space")}, {edge("d1", "s1")});
  // A folder of its own, because Page clears the one it uses before the page could read a file
  // placed in it.
  auto dir = std::filesystem::temp_directory_path() / ("graph-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "g.json") << R"({"hidden": ["space", "planet"], "other": 1})"; }
  // No window is opened: running the queued work is enough to load the preferences and the graph
  // and to lay it out. Only the camera needs a frame.
  gui::TestApp app;
  auto page = GraphPage::make(app.app(), client(), std::string("w-t"), std::nullopt, dir / "g.json");
  app.run_until_parked();
  EXPECT_EQ(page.read(app.app()).hidden(), (std::vector<graph::Kind>{graph::Kind::Space}));
  ASSERT_TRUE(page.read(app.app()).picture());
  // Of d1 and s1 only the document is left, as the file hides spaces.
  EXPECT_EQ(page.read(app.app()).picture()->nodes.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST_F(GraphPageTest, EmptyGraphAndGraphWithoutDocuments) {
  serve({node("f1", "folder"), node("s1", "space")}, {});
  {
    // The scope ends this page before the next graph is served. Both pages use the same folder,
    // and the first one's destructor removes it.
    Page p;
    EXPECT_TRUE(p.has("graph-legend"));
    EXPECT_TRUE(p.has("graph-empty-card"));
    EXPECT_FALSE(p.has("graph-empty-new-document"));
    p.window->simulate_click("graph-new-document");
    ASSERT_EQ(p.requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<app::page_request::NewDocument>(p.requests[0]));
  }
  // With no nodes at all, the legend and the card give way to a message with a button of its own.
  // The graph above has nodes but no documents, and so keeps both.
  serve({}, {});
  Page p;
  EXPECT_FALSE(p.has("graph-legend")) << "no empty legend box over an empty graph";
  EXPECT_FALSE(p.has("graph-empty-card"));
  EXPECT_TRUE(p.has("graph-empty-new-document"));
  EXPECT_NE(scene_text(*p.window).find("Nodocumentsyet"), std::string::npos);
  p.window->simulate_click("graph-empty-new-document");
  ASSERT_EQ(p.requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::page_request::NewDocument>(p.requests[0]));
}

// The legend's kinds and "New document" are reached with Tab; Enter on one does what a click does.
TEST_F(GraphPageTest, TheLegendAndNewDocumentWorkFromTheKeyboard) {
  serve({node("f1", "folder"), node("s1", "space")}, {});
  Page p;
  // Focus is recognised by the accent ring in the drawn scene, so a frame must be drawn after each
  // move of the focus before this can tell anything.
  auto ringed = [&](std::string_view id) { return test_support::focus_ringed(*p.window, ui::pal().accent, id); };
  auto focus = [&](std::string_view id) {
    // The limit of 20 moves ends the search when the element is never reached; the answer is then
    // false and the caller's assertion fails.
    for (int i = 0; i < 20 && !ringed(id); ++i) {
      p.window->window().focus_next();
      p.window->draw();
    }
    return ringed(id);
  };
  ASSERT_TRUE(focus("legend-Folders"));
  p.window->simulate_keystrokes("enter");
  p.settle();
  EXPECT_EQ(p.read_page().hidden(), (std::vector<graph::Kind>{graph::Kind::Folder}));
  EXPECT_TRUE(ringed("legend-Folders"));  // the chip keeps the focus to show its kind again
  ASSERT_TRUE(focus("graph-new-document"));
  p.window->simulate_keystrokes("enter");
  p.settle();
  ASSERT_EQ(p.requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::page_request::NewDocument>(p.requests[0]));

  serve({}, {});
  Page empty;
  // The lambdas above look at the first page's window, so the second page needs its own check.
  // Building it also cleared the shared folder, and with it the hidden folder kind the first page
  // saved.
  auto ringed_empty = [&] { return test_support::focus_ringed(*empty.window, ui::pal().accent, "graph-empty-new-document"); };
  for (int i = 0; i < 20 && !ringed_empty(); ++i) {
    empty.window->window().focus_next();
    empty.window->draw();
  }
  ASSERT_TRUE(ringed_empty());
  empty.window->simulate_keystrokes("enter");
  empty.settle();
  ASSERT_EQ(empty.requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::page_request::NewDocument>(empty.requests[0]));
}

TEST_F(GraphPageTest, AShortClickOpensTheNodeAndADragPans) {
  serve({node("d1", "document", 4), node("s1", "space", 4), node("i1", "issue", 4)}, {edge("d1", "s1"), edge("d1", "i1")});
  Page p;
  auto at = p.screen_of("d1");
  p.window->simulate_mouse_move(at);
  EXPECT_EQ(p.read_page().hovered(), std::optional<std::string>("d1"));
  p.press_drag_release(at, 3);
  ASSERT_EQ(p.requests.size(), 1u);
  auto* open = std::get_if<app::page_request::Open>(&p.requests[0]);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->location, state::PageLocation(state::page::Document{"d1"}));

  // Five pixels make a drag: no request is added although the press was on a node, and the pan
  // takes the full 5 pixels, including those below the limit for a click.
  const auto before = p.read_page().pan();
  p.press_drag_release(p.screen_of("s1"), 5);
  EXPECT_EQ(p.requests.size(), 1u);
  EXPECT_FLOAT_EQ(p.read_page().pan().x, before.x + 5);

  p.press_drag_release(p.screen_of("i1"), 0);
  ASSERT_EQ(p.requests.size(), 2u);
  EXPECT_EQ(std::get<app::page_request::Open>(p.requests[1]).location, state::PageLocation(state::page::Issue{"i1"}));
  p.window->simulate_mouse_move(p.screen_of("s1"));
  p.press_drag_release(p.screen_of("s1"), 0);
  ASSERT_EQ(p.requests.size(), 3u);
  EXPECT_EQ(std::get<app::page_request::Open>(p.requests[2]).location, state::PageLocation(state::page::Space{"s1"}));
}

TEST_F(GraphPageTest, AFolderClickZoomsInOnItAndTheWheelZoomsAtThePointer) {
  serve({node("d1", "document"), node("f1", "folder", 3), node("d2", "document")}, {edge("f1", "d1", "contains"), edge("f1", "d2", "contains")});
  Page p;
  p.press_drag_release(p.screen_of("f1"), 0);
  // A folder has no page to open, so the click moves the camera: the zoom rises to 2.5 and the
  // folder's centre comes to the middle of the canvas, with no request sent.
  EXPECT_FLOAT_EQ(p.read_page().zoom(), 2.5f);
  auto centre = p.read_page().camera()->canvas_centre;
  auto f = p.screen_of("f1");
  EXPECT_NEAR(f.x.value, centre.x, 0.01);
  EXPECT_NEAR(f.y.value, centre.y, 0.01);
  EXPECT_TRUE(p.requests.empty());

  const float scale = p.read_page().camera()->view->scale;
  p.window->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, 1));
  p.settle();
  // One line of the wheel multiplies the scale by 2 to the power 0.2, about 1.149; five lines
  // double it.
  EXPECT_NEAR(p.read_page().camera()->view->scale / scale, std::exp2(0.2f), 1e-4);
}

// Past a scale of 1.2 every node in view is labelled, not only the hovered one and its neighbours.
TEST_F(GraphPageTest, ZoomedPastOnePointTwoEveryNodeIsLabelled) {
  // The nodes form a tree: i hangs from i / 2, so the neighbours of d100 are d50, d200 and d201.
  // The lambda quiet_node relies on this numbering.
  std::vector<std::string> nodes, edges;
  for (int i = 0; i < 300; ++i) {
    nodes.push_back(node("d" + std::to_string(i), "document", 2));
    if (i) edges.push_back(edge("d" + std::to_string(i / 2), "d" + std::to_string(i)));
  }
  serve(nodes, edges);
  Page p;
  auto scale = [&] { return p.read_page().camera()->view->scale; };
  ASSERT_LT(scale(), 1.2f);
  auto wheel = [&] {
    p.window->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, 1));
    p.settle();
  };
  // Stops when one more step would pass 1.2, leaving the scale just under the limit so that a
  // single step crosses it. From 0.5, six steps give 1.149, and the seventh would give 1.32. The
  // count of 100 only bounds the loop.
  for (int i = 0; i < 100 && scale() * std::exp2(0.2f) <= 1.2f; ++i) wheel();
  // A node in view that is neither hovered nor next to the hovered one; three digits, so that no
  // other label contains its id.
  auto quiet_node = [&]() -> std::string {
    const auto canvas = *p.window->bounds_of("graph");
    const auto h = p.read_page().hovered();
    for (int i = 100; i < 300; ++i) {
      const std::string id = "d" + std::to_string(i);
      // Neighbours of the hovered node are labelled at any scale, so they would spoil the check
      // below 1.2. For high ids, 2 * i names nodes that do not exist, which matches nothing and
      // does no harm.
      const bool near = h && (*h == id || *h == "d" + std::to_string(i / 2) || *h == "d" + std::to_string(2 * i) ||
                              *h == "d" + std::to_string(2 * i + 1));
      const auto at = p.screen_of(id);
      // The node must be on the canvas and clear of the legend's side on the left and of the
      // bottom edge. When none qualifies the empty string is returned, which the callers assert
      // against.
      if (!near && canvas.contains(at) && at.x > canvas.left() + gui::px(200) && at.y < canvas.bottom() - gui::px(60)) return id;
    }
    return {};
  };
  ASSERT_LE(scale(), 1.2f);
  std::string id = quiet_node();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(scene_text(*p.window).find(id), std::string::npos) << "at " << scale();
  wheel();
  ASSERT_GT(scale(), 1.2f);
  // Searched again, since the step has moved the nodes and may have changed which one is hovered.
  id = quiet_node();
  ASSERT_FALSE(id.empty());
  EXPECT_NE(scene_text(*p.window).find(id), std::string::npos) << "at " << scale();
}

// The fitted graph fits the window it is shown in: made smaller, the window still shows every
// node, and made larger again the graph grows back to fill it; a zoom the user chose stays.
TEST_F(GraphPageTest, AResizedWindowStillShowsTheWholeGraph) {
  std::vector<std::string> nodes, edges;
  for (int i = 0; i < 60; ++i) {
    nodes.push_back(node("d" + std::to_string(i), "document", 2));
    if (i) edges.push_back(edge("d" + std::to_string(i - 1), "d" + std::to_string(i)));
  }
  serve(nodes, edges);
  Page p;
  auto resize = [&](float w, float h) {
    // The window opened last on the test platform is this page's. Settling afterwards lets the
    // page see the new size and fit the graph to it before positions are read.
    p.app.platform().windows.back()->resize({gui::px(w), gui::px(h)});
    p.settle();
  };
  // Every node's centre inside the canvas, and how far the farthest lies from the canvas centre.
  auto spread = [&] {
    const auto canvas = p.window->bounds_of("graph");
    EXPECT_TRUE(canvas);
    float far = 0;
    for (const auto& n : p.read_page().picture()->nodes) {
      const auto at = p.screen_of(n.id);
      EXPECT_TRUE(canvas->contains(at)) << n.id;
      // Only the horizontal distance is measured. It grows and shrinks with the scale, which is
      // all the comparisons below need.
      far = std::max(far, std::abs(at.x.value - canvas->center().x.value));
    }
    return far;
  };
  resize(1400, 900);
  const float wide = spread();
  resize(500, 400);
  const float narrow = spread();
  // The window goes from 1400 by 900 to 500 by 400, less than half in both directions, so a graph
  // fitted again must spread less than half as far.
  EXPECT_LT(narrow, wide / 2);
  resize(1400, 900);
  EXPECT_NEAR(spread(), wide, 1);

  // The zoom is a factor on top of the fitted scale. Two lines down multiply it by 2 to the power
  // -0.4, about 0.76, and from then on a resize must leave it alone.
  p.window->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, -2));
  p.settle();
  const float zoom = p.read_page().zoom();
  EXPECT_LT(zoom, 1);
  resize(900, 700);
  EXPECT_FLOAT_EQ(p.read_page().zoom(), zoom);
}

// Close up, most nodes lie off the canvas: the pointer still finds every node in view, in any
// part of the canvas (the page looks nodes up by where they lie).
TEST_F(GraphPageTest, CloseUpThePointerFindsEveryNodeInView) {
  std::vector<std::string> nodes, edges;
  for (int i = 0; i < 150; ++i) {
    nodes.push_back(node("d" + std::to_string(i), "document", 2));
    if (i) edges.push_back(edge("d" + std::to_string(i - 1), "d" + std::to_string(i)));
  }
  serve(nodes, edges);
  Page p;
  // Eight lines enlarge the fitted graph about three times, since 2 to the power 1.6 is 3.03. That
  // pushes most nodes off the canvas.
  for (int i = 0; i < 8; ++i) p.window->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, 1));
  p.settle();
  const auto canvas = p.window->bounds_of("graph");
  ASSERT_TRUE(canvas);
  // A reference into the page's own picture: it holds only as long as no new graph or hidden kind
  // replaces the layout.
  const auto& pic = *p.read_page().picture();
  const float scale = p.read_page().camera()->view->scale;
  // The node a walk over every node finds under `at`: the first whose circle holds it.
  auto walk = [&](gui::Point<gui::Pixels> at) -> std::optional<std::string> {
    for (std::size_t i = 0; i < pic.nodes.size(); ++i) {
      const auto c = p.screen_of(pic.nodes[i].id);
      // The rule the page's lookup must match: a node is hit within its drawn radius plus 3
      // pixels, and where circles overlap the lower index wins. A change of the page's hit
      // distance or order has to be made here too.
      const float r = pic.radii[i] * scale + 3, dx = c.x.value - at.x.value, dy = c.y.value - at.y.value;
      if (dx * dx + dy * dy <= r * r) return pic.nodes[i].id;
    }
    return std::nullopt;
  };
  std::size_t in_view = 0, off_view = 0;
  for (const auto& n : pic.nodes) {
    const auto at = p.screen_of(n.id);
    // Clear of the legend in the top left corner.
    const bool inside = canvas->contains(at) && (at.x > canvas->left() + gui::px(200) || at.y > canvas->top() + gui::px(200));
    if (!inside) {
      // Adds 1 only for nodes outside the canvas; those skipped for lying near the legend count on
      // neither side.
      off_view += !canvas->contains(at);
      continue;
    }
    ++in_view;
    p.window->simulate_mouse_move(at);
    EXPECT_EQ(p.read_page().hovered(), walk(at)) << n.id;
    // And beside it, where a neighbouring cell's node may reach.
    const gui::Point<gui::Pixels> beside{at.x + gui::px(pic.radii[&n - pic.nodes.data()] * scale + 1), at.y};
    p.window->simulate_mouse_move(beside);
    EXPECT_EQ(p.read_page().hovered(), walk(beside)) << n.id;
  }
  // Guards against an empty check: several nodes were tried, and more lay off the canvas than on
  // it, so the view really was close up.
  EXPECT_GT(in_view, 3u);
  EXPECT_GT(off_view, in_view);
}

TEST_F(GraphPageTest, FittedSmallNodesAreFewShapesYetTheirHoverAndClickWork) {
  std::vector<std::string> nodes, edges;
  for (int i = 0; i < 300; ++i) {
    nodes.push_back(node("d" + std::to_string(i), "document", 2));
    if (i) edges.push_back(edge("d" + std::to_string(i / 2), "d" + std::to_string(i)));
  }
  serve(nodes, edges);
  Page p;
  const auto& pic = *p.read_page().picture();
  const float scale = p.read_page().camera()->view->scale;
  ASSERT_LE(pic.radii[0] * scale, 3.f) << "the fitted nodes should be a few pixels wide";
  // Nodes and links of one colour each are one outline, not one primitive each.
  const auto& scene = p.window->window().scene();
  // There are 300 nodes and 299 links, so a handful of paths shows that shapes of one colour were
  // joined.
  EXPECT_LE(scene.paths().size(), 4u);
  EXPECT_LT(scene.quads().size(), 100u);
  EXPECT_EQ(scene_text(*p.window).find("d150"), std::string::npos);

  // Right of the legend, a node the pointer reaches; hovering it shows its label, a click opens it.
  const auto canvas = *p.window->bounds_of("graph");
  std::string target;
  for (const auto& n : pic.nodes) {
    const auto at = p.screen_of(n.id);
    if (canvas.contains(at) && at.x > canvas.left() + gui::px(200)) {
      p.window->simulate_mouse_move(at);
      // The pointer at a node's centre may find another node that covers it, so the search goes on
      // until a node is hovered at its own centre. Without that the click below would open a
      // different document.
      if (p.read_page().hovered() == n.id) {
        target = n.id;
        break;
      }
    }
  }
  ASSERT_FALSE(target.empty());
  // The hover has changed but the scene is still the old one; the label appears in the frame drawn
  // here.
  p.settle();
  EXPECT_NE(scene_text(*p.window).find(target), std::string::npos);
  p.press_drag_release(p.screen_of(target), 0);
  ASSERT_EQ(p.requests.size(), 1u);
  EXPECT_EQ(std::get<app::page_request::Open>(p.requests[0]).location, state::PageLocation(state::page::Document{target}));
}

TEST(GraphOutline, JoinedShapesCoverWhatSeparateOnesDo) {
  using graph_camera::Vec;
  // Bars at several angles, crossing and overlapping, and small polygons on top of each other.
  const std::vector<std::pair<Vec, Vec>> bars{{{3, 4}, {40, 9}}, {{10, 30}, {12, 2}}, {{5, 5}, {38, 37}}, {{5, 5}, {38, 37}},
                                              {{20, 36}, {36, 20}}, {{1, 20}, {39, 20.5f}}};
  const float width = 1.5f;
  // The joined outline gathers all bars into one contour, while the reference path strokes each as
  // its own contour. The list holds one bar twice and several that cross, so overlaps that
  // cancelled out or were inked twice would show as a difference.
  graph::JoinedOutline joined;
  gui::Path strokes;
  strokes.mode = gui::Path::Mode::Stroke;
  strokes.stroke_width = width;
  for (const auto& [a, b] : bars) {
    joined.add_bar(a, b, width);
    strokes.contours.push_back({{a.x, a.y}, {b.x, b.y}});
  }
  const std::vector<Vec> hexagon{{1, 0}, {0.5f, -0.866f}, {-0.5f, -0.866f}, {-1, 0}, {-0.5f, 0.866f}, {0.5f, 0.866f}};
  graph::JoinedOutline dots;
  gui::Path separate;
  // The first two centres are about 1.6 apart with a radius of 2.5, so those hexagons overlap; the
  // third stands alone, and the joined outline must reach it without leaving ink on the way.
  for (const Vec c : {Vec{8, 8}, Vec{9.5f, 8.5f}, Vec{30, 12}}) {
    dots.add_shape(c, 2.5f, hexagon);
    separate.contours.emplace_back();
    for (const auto& u : hexagon) separate.contours.back().push_back({c.x + 2.5f * u.x, c.y + 2.5f * u.y});
  }
  // Turns the joined points into a path of exactly one contour, with the default mode of a path,
  // for the same rasterizer as the reference.
  auto device = [](std::vector<graph::JoinedOutline::Point> pts) {
    gui::Path out;
    out.contours.emplace_back();
    for (const auto& q : pts) out.contours.back().push_back({q.x.value, q.y.value});
    return out;
  };
  const gui::DeviceBounds clip{{0, 0}, {48, 48}};
  for (const auto& [one, many] : {std::pair{device(joined.take()), strokes}, std::pair{device(dots.take()), separate}}) {
    const auto a = gui::rasterize_path(one, clip), b = gui::rasterize_path(many, clip);
    // Coverage is compared by index below, which means the same pixel only if both masks have the
    // same size and origin.
    ASSERT_EQ(a.bounds.size.width, b.bounds.size.width);
    ASSERT_EQ(a.bounds.size.height, b.bounds.size.height);
    ASSERT_EQ(a.bounds.origin.x, b.bounds.origin.x);
    ASSERT_EQ(a.bounds.origin.y, b.bounds.origin.y);
    int worst = 0;
    for (std::size_t i = 0; i < a.coverage.size(); ++i) worst = std::max(worst, std::abs(int(a.coverage[i]) - int(b.coverage[i])));
    // Coverage runs from 0 to 255, so this allows rounding in the joined outline but no visible
    // seam or hole.
    EXPECT_LE(worst, 2);
  }
  // Taking the points out leaves the outline empty, so it can be filled again.
  EXPECT_TRUE(joined.empty());
}

// The pixel at `x`, `y` as straight-alpha colour, 0..1 (a far image comes premultiplied).
std::array<float, 4> straight_pixel(const gui::RenderImage& image, int x, int y) {
  const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.size.width + x) * 4];
  // A premultiplied colour is divided by its alpha: red 51 with alpha 51 is 0.2 / 0.2, full red at
  // one fifth alpha. A pixel with alpha 0 is left as it is, which avoids dividing by zero.
  const float a = p[3] / 255.f, unmultiply = image.premultiplied && a > 0 ? 1 / a : 1;
  return {p[0] / 255.f * unmultiply, p[1] / 255.f * unmultiply, p[2] / 255.f * unmultiply, a};
}

// The scene's paths and images (unscaled) laid over each other in order as straight-alpha colour,
// every point of the paths moved by `shift`.
std::vector<float> raster_paths(const gui::Scene& scene, int w, int h, gui::DevicePoint shift) {
  std::vector<float> out(static_cast<std::size_t>(w) * h * 4, 0);
  auto over = [&](int x, int y, const float src[3], float sa) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float* q = &out[(std::size_t(y) * w + x) * 4];
    // The usual "over" blend on straight colours: half-covering ink over half-covering ink gives
    // alpha 0.5 + 0.5 * 0.5 = 0.75. The colour sum is divided by that alpha, hence the early
    // return when it is 0.
    const float oa = sa + q[3] * (1 - sa);
    if (oa <= 0) return;
    for (int k = 0; k < 3; ++k) q[k] = (src[k] * sa + q[k] * q[3] * (1 - sa)) / oa;
    q[3] = oa;
  };
  std::vector<std::pair<std::uint32_t, std::size_t>> order;  // (order, index): paths, then sprites after the paths' count
  for (std::size_t i = 0; i < scene.paths().size(); ++i) order.emplace_back(scene.paths()[i].order, i);
  for (std::size_t i = 0; i < scene.polychrome_sprites().size(); ++i)
    order.emplace_back(scene.polychrome_sprites()[i].order, scene.paths().size() + i);
  // Pairs sort by draw order and then by index. At an equal order paths come before sprites, and
  // within each list the earlier one stays below.
  std::stable_sort(order.begin(), order.end());
  for (const auto& [_, index] : order) {
    if (index >= scene.paths().size()) {
      const auto& sprite = scene.polychrome_sprites()[index - scene.paths().size()];
      const auto* image = std::get_if<std::shared_ptr<const gui::RenderImage>>(&sprite.source);
      // Sprites whose source is not an image are left out of the picture.
      if (!image || !*image) continue;
      const int ox = int(sprite.bounds.origin.x), oy = int(sprite.bounds.origin.y);
      for (int y = 0; y < (*image)->size.height; ++y)
        for (int x = 0; x < (*image)->size.width; ++x) {
          const auto px = straight_pixel(**image, x, y);
          over(ox + x, oy + y, px.data(), px[3]);
        }
      continue;
    }
    // A copy, because the scene is read only and the points are shifted before rasterizing, so
    // that a shift by a fraction of a pixel changes the edges as it would on screen.
    gui::Path path = scene.paths()[index];
    for (auto& c : path.contours)
      for (auto& q : c) q = {q.x + shift.x, q.y + shift.y};
    // The mask may cover less than the window. Its pixels are therefore indexed by its own width
    // and placed from its own origin.
    const auto mask = gui::rasterize_path(path, gui::DeviceBounds{{0, 0}, {float(w), float(h)}});
    const float src[3]{path.color.r, path.color.g, path.color.b};
    for (int y = 0; y < mask.bounds.size.height; ++y)
      for (int x = 0; x < mask.bounds.size.width; ++x)
        over(mask.bounds.origin.x + x, mask.bounds.origin.y + y, src,
             path.color.a * path.opacity * mask.coverage[std::size_t(y) * mask.bounds.size.width + x] / 255.f);
  }
  return out;
}

// The worst differences of alpha, and of colour where both are inked, between two pictures. The
// colours are compared multiplied by their alpha, as they show over what lies below: an image
// holds them so, to a byte, which is coarser than that once divided by a small alpha.
struct Differences {
  float alpha = 0, colour = 0;
  std::size_t inked = 0;
};
Differences compare(const std::vector<float>& a, const std::vector<float>& b) {
  Differences d;
  // Walks both pictures four floats at a time, so they must have the same size, as two results of
  // raster_paths for one window have.
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    d.alpha = std::max(d.alpha, std::abs(a[i + 3] - b[i + 3]));
    // Faint pixels are judged by alpha alone. The count of the others lets the caller insist that
    // something was really compared.
    if (a[i + 3] > 0.2f && b[i + 3] > 0.2f) {
      ++d.inked;
      for (int k = 0; k < 3; ++k) d.colour = std::max(d.colour, std::abs(a[i + k] * a[i + 3] - b[i + k] * b[i + 3]));
    }
  }
  return d;
}

// Gives the first image in the scene's list, or null when the graph is drawn as shapes. The
// pointer leads into the scene and is stale after the next draw.
const gui::PolychromeSprite* image_sprite(const gui::Scene& scene) {
  for (const auto& s : scene.polychrome_sprites())
    if (std::holds_alternative<std::shared_ptr<const gui::RenderImage>>(s.source)) return &s;
  return nullptr;
}
// The sprite must be one that image_sprite returned: std::get throws when the source is of another
// kind.
const gui::RenderImage& image_of(const gui::PolychromeSprite& s) { return *std::get<std::shared_ptr<const gui::RenderImage>>(s.source); }

// The frame shown is the shapes; the next, once the image is made, must look the same.
void expect_image_looks_like_the_shapes(Page& p) {
  SCOPED_TRACE("the image against the shapes");
  gui::Window& win = p.window->window();
  // The caller must have drawn one frame and no more. After a full settle the image would already
  // be there, and no shapes would be left to compare with.
  ASSERT_EQ(image_sprite(win.scene()), nullptr);
  ASSERT_FALSE(win.scene().paths().empty());
  // Copied, since settling draws again and replaces the window's scene.
  const gui::Scene shapes = win.scene();
  p.settle();
  const auto* sprite = image_sprite(win.scene());
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(win.scene().paths().empty());
  const auto& far = *p.read_page().far_image();
  const auto& view = *p.read_page().camera()->view;
  EXPECT_EQ(far.picture, p.read_page().picture());
  EXPECT_EQ(far.scale, view.scale);
  const auto& image = image_of(*sprite);
  ASSERT_EQ(sprite->bounds.size.width, float(image.size.width));
  // The image lands on whole pixels: the shapes moved as far compare with it pixel for pixel.
  const auto at = view.to_screen(far.area.lo);
  const int w = int(win.viewport_size().width.value * win.scale_factor()), h = int(win.viewport_size().height.value * win.scale_factor());
  // If the image's corner belongs at 10.3 but is drawn at 10, the shapes are moved by -0.3 before
  // rasterizing. Without the shift the soft edges would differ everywhere.
  const auto want = raster_paths(shapes, w, h, {sprite->bounds.origin.x - at.x, sprite->bounds.origin.y - at.y});
  const int ox = int(sprite->bounds.origin.x), oy = int(sprite->bounds.origin.y);
  float worst_alpha = 0, worst_colour = 0;
  std::size_t covered = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* q = &want[(std::size_t(y) * w + x) * 4];
      // Outside the image a pixel counts as transparent, so ink of the shapes that the image cuts
      // off shows up as a difference in alpha.
      float got[4]{0, 0, 0, 0};
      if (x >= ox && y >= oy && x < ox + image.size.width && y < oy + image.size.height)
        std::copy_n(straight_pixel(image, x - ox, y - oy).begin(), 4, got);
      worst_alpha = std::max(worst_alpha, std::abs(got[3] - q[3]));
      if (q[3] > 0.2f && got[3] > 0.2f) {
        ++covered;
        for (int k = 0; k < 3; ++k) worst_colour = std::max(worst_colour, std::abs(got[k] - q[k]));
      }
    }
  // Two blank pictures would agree perfectly; this makes sure that enough ink was compared before
  // the limits of 3 in 255 mean anything.
  EXPECT_GT(covered, 500u);
  EXPECT_LE(worst_alpha, 3 / 255.f);
  EXPECT_LE(worst_colour, 3 / 255.f);
}

// A hovered node lights its links and dims the rest: drawn as shapes until the dimmed images are
// made, then from them with the lit links and nodes between, looking the same.
void expect_hover_images_look_like_its_shapes(Page& p) {
  gui::Window& win = p.window->window();
  const auto canvas = *p.window->bounds_of("graph");
  std::string lit;
  for (const auto& n : p.read_page().picture()->nodes) {
    const auto at = p.screen_of(n.id);
    // The node has to be on the canvas, right of the legend, and have at least two neighbours, so
    // that there are lit links to draw as well as dimmed ones.
    if (!canvas.contains(at) || at.x < canvas.left() + gui::px(200) || p.read_page().picture()->neighbours[p.index_of(n.id)].size() < 2) continue;
    // Without drawing: the frame drawn below is the hover's first.
    p.window->dispatch_mouse_move_at(at);
    if (p.read_page().hovered()) {
      lit = n.id;
      break;
    }
  }
  ASSERT_FALSE(lit.empty());
  {
    SCOPED_TRACE("the hover's images against its shapes");
    p.window->draw();
    // Copied before settling, as this is the one frame that shows the hover as shapes.
    const gui::Scene shapes = win.scene();
    ASSERT_EQ(image_sprite(shapes), nullptr);
    p.settle();
    ASSERT_EQ(p.read_page().hovered(), lit);
    const auto& scene = win.scene();
    std::size_t images = 0;
    for (const auto& sprite : scene.polychrome_sprites()) images += std::holds_alternative<std::shared_ptr<const gui::RenderImage>>(sprite.source);
    EXPECT_EQ(images, 2u);
    EXPECT_LE(scene.paths().size(), 4u);
    const auto& hover = *p.read_page().far_hover_image();
    const auto at = p.read_page().camera()->view->to_screen(hover.area.lo);
    const auto origin = image_sprite(scene)->bounds.origin;
    const int w = int(win.viewport_size().width.value * win.scale_factor()), h = int(win.viewport_size().height.value * win.scale_factor());
    // The shapes are moved by the same fraction of a pixel as the images were; the settled scene
    // already lies where it was drawn and gets no shift.
    const auto d = compare(raster_paths(shapes, w, h, {origin.x - at.x, origin.y - at.y}), raster_paths(scene, w, h, {0, 0}));
    EXPECT_GT(d.inked, 500u);
    EXPECT_LE(d.alpha, 3 / 255.f);
    EXPECT_LE(d.colour, 3 / 255.f);
    // Another node's hover draws from the same images.
    const std::uint64_t dimmed = image_of(*image_sprite(scene)).id;
    for (const auto& n : p.read_page().picture()->nodes) {
      const auto to = p.screen_of(n.id);
      if (n.id == lit || !canvas.contains(to) || to.x < canvas.left() + gui::px(200)) continue;
      p.window->simulate_mouse_move(to);
      if (p.read_page().hovered() && p.read_page().hovered() != lit) break;
    }
    ASSERT_NE(p.read_page().hovered(), lit);
    p.settle();
    ASSERT_NE(image_sprite(win.scene()), nullptr);
    EXPECT_EQ(image_of(*image_sprite(win.scene())).id, dimmed);
  }

  // Off every node again.
  p.window->simulate_mouse_move({canvas.left() + gui::px(2), canvas.bottom() - gui::px(2)});
  p.settle();
  ASSERT_FALSE(p.read_page().hovered());
}

TEST_F(GraphPageTest, TheFarViewIsAnImageOfItsShapesThatFollowsThemesPansZoomsHoverAndLayouts) {
  std::vector<std::string> nodes, edges;
  for (int i = 0; i < 12; ++i) nodes.push_back(node("f" + std::to_string(i), "folder", 2));
  for (int i = 0; i < 8; ++i) nodes.push_back(node("i" + std::to_string(i), "issue", 2));
  // The graph mixes three kinds of nodes and three kinds of edges, so the image has to get several
  // colours and their order right: 320 nodes, with 300 edges to folders, 100 to issues and 59
  // between documents.
  for (int i = 0; i < 300; ++i) {
    const std::string d = "d" + std::to_string(i);
    nodes.push_back(node(d, "document", 2));
    edges.push_back(edge("f" + std::to_string(i % 12), d, "contains"));
    if (i % 3 == 0) edges.push_back(edge(d, "i" + std::to_string(i % 8)));
    if (i % 5 == 0 && i) edges.push_back(edge(d, "d" + std::to_string(i / 5), "wiki"));
  }
  serve(nodes, edges);
  // The palette is global to the program, so it is kept here to be put back after the light theme
  // has been tried.
  const theme::ThemePalette before = theme::palette();
  // The first frame of a page is its shapes (the image waits for the fit that frame makes).
  Page p(false);
  p.app.run_until_parked();
  p.window->draw();
  ASSERT_TRUE(p.read_page().picture());
  ASSERT_TRUE(graph::far_enough(*p.read_page().picture(), p.read_page().camera()->view->scale));
  expect_image_looks_like_the_shapes(p);
  expect_hover_images_look_like_its_shapes(p);
  gui::Window& win = p.window->window();
  // Expects the far view as an image with no paths left, which is true only while no node is
  // hovered. The default argument is the caller's line, so a failure names the check it came from.
  // With no image it returns an empty one, so the test can go on after the failure.
  auto shown = [&win](int line = __builtin_LINE()) -> const gui::RenderImage& {
    SCOPED_TRACE(line);
    EXPECT_TRUE(win.scene().paths().empty());
    const auto* s = image_sprite(win.scene());
    EXPECT_NE(s, nullptr);
    static const gui::RenderImage none;
    return s ? image_of(*s) : none;
  };
  std::uint64_t last = shown().id;

  // Another theme: a new image, as made afresh in its colours.
  theme::set_palette(theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
  win.refresh();
  p.settle();
  EXPECT_NE(shown().id, last);
  // Made from the same picture, scale and colours, the image must match byte for byte, so the
  // result must not depend on what was drawn before.
  const auto afresh = graph::make_far_image(p.read_page().picture(), p.read_page().camera()->view->scale, win.scale_factor(),
                                            graph::far_colours(theme::palette()));
  ASSERT_TRUE(afresh);
  EXPECT_EQ(afresh->image->rgba, shown().rgba);
  theme::set_palette(before);
  win.refresh();
  p.settle();
  // Read again after the old palette is back, because the image may have been made anew with
  // another id.
  last = shown().id;
  const gui::DeviceBounds was = image_sprite(win.scene())->bounds;

  // A pan moves the same image.
  const auto canvas = *p.window->bounds_of("graph");
  const gui::Point<gui::Pixels> from{canvas.left() + gui::px(300), canvas.top() + gui::px(300)};
  p.window->simulate_mouse_move(from);
  p.press_drag_release(from, 40);
  EXPECT_EQ(shown().id, last);
  ASSERT_NE(image_sprite(win.scene()), nullptr);
  // The image is placed on whole pixels, so its move may differ from the 40 pixels of the drag by
  // up to one.
  EXPECT_NEAR(image_sprite(win.scene())->bounds.origin.x, was.origin.x + 40, 1);

  // A wheel step (over the canvas centre, panned clear of nodes) gives the image of the new scale.
  const auto centre = p.window->center_of("graph");
  // A hovered node would bring paths back into the scene. While the centre lies on a node the
  // graph is dragged 9 pixels on, more than a click allows, so no page is opened; 40 tries cover
  // 360 pixels.
  for (int i = 0; i < 40; ++i) {
    p.window->simulate_mouse_move(centre);
    if (!p.read_page().hovered()) break;
    p.press_drag_release(centre, 9);
  }
  ASSERT_FALSE(p.read_page().hovered());
  p.window->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, -1));
  p.settle();
  EXPECT_NE(shown().id, last);
  // One line down multiplies the scale by about 0.87, so the whole graph needs a narrower image.
  EXPECT_LT(image_sprite(win.scene())->bounds.size.width, was.size.width);
  EXPECT_EQ(p.read_page().far_image()->scale, p.read_page().camera()->view->scale);
  last = shown().id;

  // A new layout (issues hidden) gets its own image.
  p.window->simulate_mouse_move(centre);
  // Toggled on the page itself, so the pointer need not travel to the legend and hover something
  // on the way.
  p.page.update(p.app.app(), [](GraphPage& g, gui::Context<GraphPage>& cx) { g.toggle_kind(graph::Kind::Issue, cx); });
  p.settle();
  EXPECT_NE(shown().id, last);
  EXPECT_EQ(p.read_page().far_image()->picture, p.read_page().picture());
}

TEST(GraphCells, TheLinksInAnAreaAreEveryOneThatCrossesItEachOnceAndFewOthers) {
  using K = api::WorkspaceGraphNodeKind;
  api::WorkspaceGraph g;
  std::uint32_t seed = 7;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same graph on each
  // run. The low bits are dropped as they vary least.
  auto next = [&seed](std::uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
  for (int i = 0; i < 1500; ++i) g.nodes.push_back({"d" + std::to_string(i), K::Document, "", "w", 1, {}});
  // Near ones along a chain, and long ones between any two.
  for (int i = 1; i < 1500; ++i) g.edges.push_back({"d" + std::to_string(i - 1), "d" + std::to_string(i), api::WorkspaceGraphEdgeKind::Link});
  for (int i = 0; i < 600; ++i)
    g.edges.push_back({"d" + std::to_string(next(1500)), "d" + std::to_string(next(1500)), api::WorkspaceGraphEdgeKind::Wiki});
  const graph::Picture pic = graph::lay_out(g, {}, nullptr);
  const auto& st = pic.layout.states;
  // Whether the line from a to b meets the rectangle (the part of it within the rectangle's x span, then y).
  auto crosses = [](graph_camera::Vec a, graph_camera::Vec b, const graph::WorldRect& r) {
    // t0 and t1 bound the part of the line still inside, as shares of its length. From (0, 0) to
    // (10, 0) against x 4 to 6 and y -1 to 1, x leaves 0.4 to 0.6; y does not change along the
    // line and 0 lies within, so the line crosses.
    float t0 = 0, t1 = 1;
    const float d[2]{b.x - a.x, b.y - a.y}, lo[2]{r.lo.x - a.x, r.lo.y - a.y}, hi[2]{r.hi.x - a.x, r.hi.y - a.y};
    for (int k = 0; k < 2; ++k) {
      if (d[k] == 0) {
        if (lo[k] > 0 || hi[k] < 0) return false;
        continue;
      }
      float ta = lo[k] / d[k], tb = hi[k] / d[k];
      // A line running towards smaller coordinates meets the far side first, so the two shares are
      // put in order.
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta), t1 = std::min(t1, tb);
    }
    return t0 <= t1;
  };
  const graph::WorldRect box = graph::nodes_box(pic, 0);
  const float bw = box.hi.x - box.lo.x, bh = box.hi.y - box.lo.y;
  std::size_t crossing = 0;
  // The areas are given as shares of the graph's box. The one starting at 0.97 reaches past the
  // right edge, and the one at -0.2 ends at -0.1, wholly outside, where a lookup must still answer
  // sensibly.
  for (const auto& [fx, fy, share] : {std::tuple{0.5f, 0.5f, 0.05f}, {0.1f, 0.8f, 0.1f}, {0.3f, 0.2f, 0.02f}, {0.97f, 0.0f, 0.08f},
                                       {-0.2f, 0.4f, 0.1f}, {0.6f, 0.6f, 0.3f}}) {
    SCOPED_TRACE(testing::Message() << fx << " " << fy << " " << share);
    const graph::WorldRect r{{box.lo.x + fx * bw, box.lo.y + fy * bh}, {box.lo.x + (fx + share) * bw, box.lo.y + (fy + share) * bh}};
    auto found = graph::links_in(pic, r);
    const std::size_t listed = found.size();
    // Sorting serves both checks: repeated links become neighbours, which std::unique would
    // remove, and the binary search below needs the order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::unique(found.begin(), found.end()), found.end());
    for (std::size_t e = 0; e < pic.layout.links.size(); ++e) {
      const auto [s, t] = pic.layout.links[e];
      if (!crosses({st[s].x, st[s].y}, {st[t].x, st[t].y}, r)) continue;
      ++crossing;
      EXPECT_TRUE(std::binary_search(found.begin(), found.end(), std::uint32_t(e))) << e;
    }
    if (share < 0.2f) {
      // The answer may list links that only pass nearby, but for a small area it must stay under a
      // quarter of all links. The area with share 0.3 is too large for that limit and is exempt.
      EXPECT_LT(listed * 4, pic.layout.links.size());
    }
  }
  EXPECT_GT(crossing, 100u);
}

TEST(GraphFarImage, ThePartAroundAViewIsThatPartOfTheWholeImage) {
  using K = api::WorkspaceGraphNodeKind;
  api::WorkspaceGraph g;
  for (int i = 0; i < 400; ++i) {
    g.nodes.push_back({"d" + std::to_string(i), i % 10 ? K::Document : K::Folder, "", "w", 2, {}});
    if (i) g.edges.push_back({"d" + std::to_string(i / 3), "d" + std::to_string(i), i % 4 ? api::WorkspaceGraphEdgeKind::Link : api::WorkspaceGraphEdgeKind::Wiki});
  }
  const auto pic = std::make_shared<const graph::Picture>(graph::lay_out(g, {}, nullptr));
  // Chosen so that the largest node has a radius of 2 pixels.
  const float scale = 2 / pic->cells.max_radius;
  const auto colours = graph::far_colours(theme::palette());
  const auto whole = graph::make_far_image(pic, scale, 1, colours);
  ASSERT_TRUE(whole && whole->image);
  // A view of a sixth of the graph's width: the part is twice its size about it, on the whole's pixels.
  const graph::WorldRect box = graph::nodes_box(*pic, 0);
  const float bw = box.hi.x - box.lo.x, bh = box.hi.y - box.lo.y;
  const graph::WorldRect shown{{box.lo.x + bw * 0.4f, box.lo.y + bh * 0.45f}, {box.lo.x + bw * 0.4f + bw / 6, box.lo.y + bh * 0.45f + bh / 8}};
  const graph::WorldRect area = graph::far_area(*pic, scale, 1, shown);
  EXPECT_TRUE(area.contains(shown));
  // The view is a sixth of the width and an eighth of the height, so twice its size is a third and
  // a quarter. The tolerance 1 / scale is one pixel in world units, for the rounding to whole
  // pixels.
  EXPECT_NEAR(area.hi.x - area.lo.x, bw / 3, 1 / scale);
  EXPECT_NEAR(area.hi.y - area.lo.y, bh / 4, 1 / scale);
  const auto part = graph::make_far_image(pic, scale, 1, colours, area);
  ASSERT_TRUE(part && part->image);
  EXPECT_EQ(part->area, area);
  const auto& a = *part->image;
  const auto& b = *whole->image;
  EXPECT_LT(a.size.width * 2, b.size.width);
  // The part's corner counted in pixels of the whole image. It must come out as a whole number, or
  // no pixel of one would correspond to a pixel of the other.
  const float fx = (area.lo.x - whole->area.lo.x) * scale, fy = (area.lo.y - whole->area.lo.y) * scale;
  const int dx = int(std::lround(fx)), dy = int(std::lround(fy));
  ASSERT_NEAR(fx, float(dx), 0.01f);
  ASSERT_NEAR(fy, float(dy), 0.01f);
  int worst = 0;
  std::size_t inked = 0;
  for (int y = 0; y < a.size.height && y + dy < b.size.height; ++y)
    for (int x = 0; x < a.size.width && x + dx < b.size.width; ++x)
      for (int k = 0; k < 4; ++k) {
        const int got = a.rgba[(std::size_t(y) * a.size.width + x) * 4 + k];
        const int want = b.rgba[(std::size_t(y + dy) * b.size.width + x + dx) * 4 + k];
        worst = std::max(worst, std::abs(got - want));
        // Counts a pixel once, by its alpha, and only where the whole image has ink.
        inked += k == 3 && want > 0;
      }
  EXPECT_GT(inked, 200u);
  EXPECT_LE(worst, 2);

  // On a dense screen the margin shrinks to keep the part within 4096 pixels a side, the view
  // still whole in it; off the graph the part is nothing.
  const float ds = 3000 / (bw / 2 * scale);
  const graph::WorldRect half{{box.lo.x + bw / 4, box.lo.y + bh / 4}, {box.hi.x - bw / 4, box.hi.y - bh / 4}};
  const graph::WorldRect big = graph::far_area(*pic, scale, ds, half);
  EXPECT_TRUE(big.contains(half));
  EXPECT_LE((big.hi.x - big.lo.x) * scale * ds, 4096.f);
  EXPECT_GT((big.hi.x - big.lo.x) * scale * ds, 4000.f);
  EXPECT_TRUE(graph::far_area(*pic, scale, 1, {{box.hi.x + bw, box.lo.y}, {box.hi.x + 2 * bw, box.hi.y}}).empty());
}

TEST_F(GraphPageTest, AnUnchangedReloadKeepsTheLayoutAndANewDocumentMovesAlone) {
  serve({node("d1", "document"), node("d2", "document")}, {edge("d1", "d2")});
  Page p;
  ASSERT_EQ(p.read_page().layouts_done(), 1u);
  // A copy, since the reload below may replace the picture these states belong to.
  const auto states = p.read_page().picture()->layout.states;

  changes::bump(changes::ChangeTopic::Documents);
  // The page notices a raised change counter on a timer, so the clock has to move before the
  // reload starts.
  p.app.advance_clock(std::chrono::milliseconds(300));
  p.settle();
  EXPECT_EQ(p.read_page().layouts_done(), 1u);

  serve({node("d1", "document"), node("d2", "document"), node("d3", "document")}, {edge("d1", "d2"), edge("d2", "d3")});
  changes::bump(changes::ChangeTopic::Documents);
  p.app.advance_clock(std::chrono::milliseconds(300));
  p.settle();
  ASSERT_EQ(p.read_page().layouts_done(), 2u);
  const auto& now = p.read_page().picture()->layout.states;
  ASSERT_EQ(now.size(), 3u);
  // Compared exactly, not nearly: nodes already known are pinned while the new one finds its
  // place.
  EXPECT_EQ(now[0].x, states[0].x);
  EXPECT_EQ(now[1].y, states[1].y);
}

// A graph that cannot be read leaves the page saying so until a load succeeds; a graph once shown
// stays through a failed reload.
TEST_F(GraphPageTest, AnUnreadableFirstGraphSaysSoAndAShownOneStaysThroughAFailedReload) {
  // A degree of -1 does not fit an unsigned number, so the whole answer is refused and no graph is
  // kept. Written by hand only to keep the rest of the node as node() would give it.
  serve({R"({"id":"d1","kind":"document","label":"d1","workspaceId":"w-t","degree":-1})"}, {});
  Page p;
  EXPECT_FALSE(p.read_page().graph());
  ASSERT_TRUE(p.has("graph-load-error"));
  EXPECT_NE(no_spaces(scene_text(*p.window)).find("Thegraphcouldnotberead"), std::string::npos);
  EXPECT_NE(no_spaces(scene_text(*p.window, "graph-load-error")).find("expectedu32"), std::string::npos);

  serve({node("d1", "document")}, {});
  changes::bump(changes::ChangeTopic::Documents);
  p.app.advance_clock(std::chrono::milliseconds(300));
  p.settle();
  EXPECT_FALSE(p.has("graph-load-error"));
  ASSERT_TRUE(p.read_page().picture());
  EXPECT_TRUE(p.has("legend-Documents"));

  hub().control("DELETE", "/__fixture/routes");
  // This route has no query and so is not tied to workspace w-t. The old one is deleted first, as
  // it would still answer with a good graph.
  hub().add_route(R"({"method":"GET","path":"/api/graph","status":500,"body":{"error":"boom"}})");
  changes::bump(changes::ChangeTopic::Documents);
  p.app.advance_clock(std::chrono::milliseconds(300));
  p.settle();
  EXPECT_FALSE(p.has("graph-load-error"));
  EXPECT_TRUE(p.has("legend-Documents"));
  EXPECT_EQ(p.read_page().picture()->nodes.size(), 1u);
}

}  // namespace

// The pointer on the legend rests on the legend: a node the legend hides is not hovered through
// it (the whole graph dimmed around a node out of sight), and one hovered before lets go.
TEST_F(GraphPageTest, ThePointerOnTheLegendHoversNoNodeUnderIt) {
  serve({node("d1", "document", 4), node("s1", "space", 4), node("s2", "space", 4)}, {edge("d1", "s1"), edge("d1", "s2")});
  Page p;
  const auto legend = *p.window->bounds_of("graph-legend");
  const auto canvas = *p.window->bounds_of("graph");
  // A point just inside the legend's lower right corner, where a node can be brought while its
  // neighbours stay in view.
  const gui::Point<gui::Pixels> under{legend.right() - gui::px(10), legend.bottom() - gui::px(8)};
  // Zoomed out, then dragged so that the picture's topmost node lies under the legend.
  p.window->simulate_scroll("graph", gui::ScrollDelta::of_lines(0, -4));
  p.settle();
  // Screen y grows downwards, so the smallest y is the topmost node. With that one under the
  // legend, the others hang below it and can remain visible.
  std::string hidden = "d1";
  for (const char* id : {"s1", "s2"})
    if (p.screen_of(id).y < p.screen_of(hidden).y) hidden = id;
  const auto from = p.screen_of(hidden);
  p.window->simulate_mouse_move(from);
  p.window->simulate_mouse_down(from);
  // Written out because press_drag_release moves only sideways. The pan follows the pointer, so
  // the node that was pressed ends up under it.
  p.window->simulate_mouse_move(under, gui::MouseButton::Left);
  p.window->simulate_mouse_up(under);
  p.settle();
  ASSERT_LT(std::abs((p.screen_of(hidden).x - under.x).value) + std::abs((p.screen_of(hidden).y - under.y).value), 1.f);
  std::string shown;
  for (const char* id : {"d1", "s1", "s2"})
    if (id != hidden && canvas.contains(p.screen_of(id)) && !legend.contains(p.screen_of(id))) shown = id;
  ASSERT_FALSE(shown.empty()) << "a node stays in view beside the legend";
  p.window->simulate_mouse_move(p.screen_of(shown));
  p.settle();
  // Something must be hovered first; otherwise the check that the legend clears the hover would
  // pass without testing anything.
  ASSERT_EQ(p.read_page().hovered(), std::optional<std::string>(shown));
  p.window->simulate_mouse_move(under);
  p.settle();
  EXPECT_EQ(p.read_page().hovered(), std::nullopt);
  p.window->simulate_mouse_move(p.screen_of(shown));
  p.settle();
  EXPECT_EQ(p.read_page().hovered(), std::optional<std::string>(shown));
}

// A click on a folder brings it to the centre: it is no longer under the pointer, so it is no
// longer hovered (the graph stayed dimmed around it and the next click went to it again).
TEST_F(GraphPageTest, AFolderBroughtToTheCentreIsNoLongerHovered) {
  serve({node("f1", "folder"), node("d1", "document"), node("d2", "document"), node("d3", "document")},
        {edge("f1", "d1", "contains"), edge("d1", "d2"), edge("d2", "d3")});
  Page p;
  const auto at = p.screen_of("f1");
  const auto centre = p.read_page().camera()->canvas_centre;
  // A folder already in the centre would stay under the pointer after the click, and its hover
  // would rightly remain.
  ASSERT_GT(std::abs(at.x.value - centre.x) + std::abs(at.y.value - centre.y), 40.f) << "the case needs a folder away from the centre";
  p.window->simulate_mouse_move(at);
  ASSERT_EQ(p.read_page().hovered(), std::optional<std::string>("f1"));
  p.press_drag_release(at, 0);
  ASSERT_NEAR(p.screen_of("f1").x.value, centre.x, 0.01);
  // Not compared with an empty hover, because another node may have come to lie under the resting
  // pointer.
  EXPECT_NE(p.read_page().hovered(), std::optional<std::string>("f1"));
}
