/*
 * Checks that the agents view preferences survive a round trip through a JSON file, and that graph
 * edges given by name become pairs of node positions. The preference tests put text in a TempFile,
 * read it back through a new KeyedFile and compare whole structs. The writer test goes through an
 * app instead, which must run until idle before the file is examined. The edge tests use no file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui/test_platform.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"
#include "state/documents/graph_layout.h"

using namespace agents_view;

namespace {

// One directory per test, named after the running test, so it can only be built inside one. It is
// cleared at both ends, so leftovers of an aborted run are not read.
struct TempFile {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("agents_view_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  TempFile() { std::filesystem::remove_all(dir); }
  ~TempFile() { std::filesystem::remove_all(dir); }
  std::filesystem::path file() const { return dir / "corvex-desktop.agents-view.json"; }
  void write(std::string_view text) const {
    std::filesystem::create_directories(dir);
    std::ofstream(file()) << text;
  }
  std::string read() const {
    std::stringstream s;
    s << std::ifstream(file()).rdbuf();
    return s.str();
  }
};

}  // namespace

TEST(AgentsViewPrefs, ReadsTheOldAndNewForms) {
  TempFile t;
  EXPECT_EQ(read(state::KeyedFile(t.file())), AgentsViewPrefs{});
  struct Case {
    const char* text;
    AgentsView view;
  } cases[] = {{R"({"canvas": true, "graph": true})", AgentsView::Graph}, {R"({"canvas": true})", AgentsView::Canvas},
               {R"({"view": "kanban", "graph": true})", AgentsView::Kanban}, {R"({"view": "Kanban", "graph": true})", AgentsView::Graph},
               {R"({"view": null})", AgentsView::List},  {R"({"lanes": null, "view": "graph"})", AgentsView::Graph},
               {R"({"view": "canvas"} x)", AgentsView::List}};
  // A usable "view" wins over the older flags, and "graph" over "canvas". "Kanban" with a capital
  // is not recognised, so the flags decide. Text after the closing brace discards everything,
  // giving List.
  for (const Case& c : cases) {
    t.write(c.text);
    EXPECT_EQ(read(state::KeyedFile(t.file())).view, c.view) << c.text;
  }
  // A value of the wrong type costs only its own key: idle_open is still taken.
  t.write(R"({"lanes": null, "history": 1, "idle_open": true})");
  AgentsViewPrefs wrong_types;
  wrong_types.idle_open = true;
  EXPECT_EQ(read(state::KeyedFile(t.file())), wrong_types);
}

TEST(AgentsViewPrefs, EachWriterSetsOnlyItsKey) {
  TempFile t;
  t.write(R"({"graph": true, "idle_open": true})");
  gui::TestApp app;
  set_flag(app.app(), t.file(), Flag::Lanes, true);
  set_view(app.app(), t.file(), AgentsView::Kanban);
  set_flag(app.app(), t.file(), Flag::History, true);
  EXPECT_EQ(store(app.app(), t.file()), store(app.app(), t.file()));
  app.run_until_parked();
  AgentsViewPrefs want;
  want.view = AgentsView::Kanban;
  want.lanes = want.history = want.idle_open = true;
  EXPECT_EQ(read(state::KeyedFile(t.file())), want);
  // The old "graph" key stays beside the new "view"; keys are sorted and no newline ends the file.
  EXPECT_EQ(t.read(), "{\n  \"graph\": true,\n  \"history\": true,\n  \"idle_open\": true,\n  \"lanes\": true,\n  \"view\": \"kanban\"\n}");
}

TEST(GraphEdgePairs, PositionsOfKnownEnds) {
  graph_layout::NodeIndex nodes{{"a", 0}, {"b", 1}, {"c", 2}};
  using E = std::vector<std::pair<std::string, std::string>>;
  using P = std::vector<std::pair<std::size_t, std::size_t>>;
  // An edge with an unknown end is dropped; the others keep their order and direction, so c to a
  // gives {2, 0}.
  EXPECT_EQ(graph_layout::edge_pairs(nodes, E{{"a", "b"}, {"b", "x"}, {"x", "c"}, {"c", "a"}}), (P{{0, 1}, {2, 0}}));
  EXPECT_EQ(graph_layout::edge_pairs(nodes, E{{"a", "a"}, {"a", "b"}, {"a", "b"}}), (P{{0, 0}, {0, 1}, {0, 1}}));
  EXPECT_TRUE(graph_layout::edge_pairs({{"a", 0}}, E{{"A", "a"}}).empty());
  EXPECT_TRUE(graph_layout::edge_pairs({}, E{{"a", "b"}}).empty());
}
