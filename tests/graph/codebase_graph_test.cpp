/*
 * Checks the plain functions behind the codebase graph, without a window or a hub. Preferences go
 * to text and back, a files answer becomes a model, and the paths agents wrote are matched to that
 * model's file indices. The later tests cover what a space hands over, that is its ids, its count
 * of written paths and their writers, and then the cutting of labels to a width. Each test builds
 * its own input, so their order does not matter.
 */
#include "state/graph/codebase_graph.h"

#include <gtest/gtest.h>

#include "api/records/conversation.h"
#include "api/records/space.h"

namespace {

using namespace codebase_graph;

TEST(CodebaseGraphPrefs, ReadsTheWireStringsAndFallsBackAsAWhole) {
  // A key the parser does not know, here zoom, is passed over and does not spoil the rest.
  EXPECT_EQ(parse_prefs(R"({"mode": "architecture", "paint": "imported", "zoom": 3})"),
            (GraphPrefs{GraphMode::Architecture, GraphPaint::Imported}));
  EXPECT_EQ(parse_prefs(R"({"paint": "agents"})"), (GraphPrefs{GraphMode::Treemap, GraphPaint::Agents}));
  // In the first text the paint is valid, yet the result is the full default: one bad mode
  // discards both fields. A repeated key counts as bad too.
  for (const char* bad : {R"({"mode": "graph", "paint": "agents"})", R"({"mode": "treemap", "mode": "dependencies"})", "{", ""})
    EXPECT_EQ(parse_prefs(bad), GraphPrefs{}) << bad;
  EXPECT_EQ(prefs_text({GraphMode::Dependencies, GraphPaint::Changes}), "{\n  \"mode\": \"dependencies\",\n  \"paint\": \"changes\"\n}");

  // The process id keeps parallel runs apart. The folder is not created here, so saving has to
  // make it.
  auto file = std::filesystem::temp_directory_path() / ("cg-prefs-" + std::to_string(::getpid())) / "x.codebase-graph.json";
  EXPECT_EQ(load_prefs(file), GraphPrefs{});
  save_prefs({GraphMode::Architecture, GraphPaint::Language}, file);
  EXPECT_EQ(load_prefs(file), (GraphPrefs{GraphMode::Architecture, GraphPaint::Language}));
  std::filesystem::remove_all(file.parent_path());
}

TEST(CodebaseGraphModel, DropsLinksPastTheFileList) {
  api::CodebaseFiles answer;
  answer.folder = "/home/u/repo";
  for (int i = 0; i < 10; ++i) answer.files.push_back({"f" + std::to_string(i) + ".ts", std::nullopt, 1, false, false, 0, 0});
  answer.links = {{3, 99}, {3, 4}, {5, 3}};
  auto m = build_model(answer);
  EXPECT_EQ(m->links.size(), 2u);
  EXPECT_EQ(m->imports[3], (std::vector<codebase_layout::Index>{4}));
  EXPECT_EQ(m->importers[3], (std::vector<codebase_layout::Index>{5}));
  EXPECT_EQ(m->root.file_count, 10u);
  EXPECT_EQ(m->icons.size(), 10u);
}

TEST(CodebaseGraphAgents, WrittenPathsCountForTheFileTheyName) {
  api::CodebaseFiles answer;
  answer.folder = "/work/repo/";
  // Two files end in app.ts, so a suffix match must prefer the longer path where both fit.
  answer.files = {{"src/app.ts", std::nullopt, 1, false, false, 0, 0}, {"app.ts", std::nullopt, 1, false, false, 0, 0},
                  {"README.md", std::nullopt, 1, false, false, 0, 0}};
  auto m = build_model(answer);
  // Inside the answer's folder, relative as it stands, and elsewhere by its longest known suffix;
  // a name the model does not hold counts for nothing.
  std::vector<AgentWrites> agents{{"c1", "One", {"/work/repo/src/app.ts", "src/app.ts", "README.md"}},
                                  {"c2", "Two", {"/other/clone/app.ts", "notes.txt", "/work/repo/app.ts"}}};
  auto map = agent_map(*m, agents);
  // The first agent names file 0 twice, absolute and relative, but is listed once.
  EXPECT_EQ(map.at(0), (std::vector<codebase_layout::Index>{0}));
  EXPECT_EQ(map.at(1), (std::vector<codebase_layout::Index>{1}));
  EXPECT_EQ(map.at(2), (std::vector<codebase_layout::Index>{0}));
  EXPECT_EQ(map.size(), 3u);
}

TEST(CodebaseGraphHandOver, TotalsAndWritersOfTheSpaceAndItsWorktrees) {
  api::SpaceSummary web;
  web.id = "s-web";
  api::SpaceSummary fix;
  fix.id = "s-fix";
  web.children.push_back(fix);
  const auto ids = space_ids(web);
  EXPECT_EQ(ids, (std::vector<std::string>{"s-web", "s-fix"}));
  std::vector<api::ConversationSummary> cs(4);
  cs[0].id = "a", cs[0].space_id = "s-web", cs[0].title = "A", cs[0].written_paths = {"x", "y"};
  cs[1].id = "b", cs[1].space_id = "s-api", cs[1].written_paths = {"z"};
  cs[2].id = "c", cs[2].space_id = "s-fix", cs[2].written_paths = {"w", "v"};
  cs[3].id = "d", cs[3].space_id = "s-web";
  // Conversations a and c give 2 + 2 = 4; b belongs to a space outside the ids.
  EXPECT_EQ(written_total(cs, ids), 4u) << "paths are counted, not the conversations that wrote them";
  EXPECT_EQ(written_total({}, ids), 0u);
  auto writers = agent_writes(cs, ids);
  // Conversation d is in the space but wrote nothing, so it gets no entry.
  ASSERT_EQ(writers.size(), 2u);
  EXPECT_EQ(writers[0], (AgentWrites{"a", "A", {"x", "y"}}));
  EXPECT_EQ(writers[1].conversation_id, "c");
}

TEST(CodebaseGraphLabels, FitByCharacters) {
  EXPECT_EQ(fit_label("main", 30), "main");
  // At 6.1 a character, 30 has room for four, and the ellipsis takes one of them.
  EXPECT_EQ(fit_label("mains", 30), "mai…");
  // Room for three is too little for a cut label, so the result is empty; a text of three still
  // fits whole.
  EXPECT_EQ(fit_label("main", 20), "");
  EXPECT_EQ(fit_label("abc", 20), "abc");
  EXPECT_EQ(fit_label("äöüäö", 30), "äöü…");
  EXPECT_EQ(fit_label("x", -1), "");
  EXPECT_DOUBLE_EQ(label_width("app"), 3 * 6.1 + 16);
  EXPECT_DOUBLE_EQ(label_width("données"), 7 * 6.1 + 16);
}

}  // namespace
