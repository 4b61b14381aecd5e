#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../support/scene_text.h"
#include "running_support.h"
#include "views/app/zoom.h"
#include "state/sidebar/running_tree.h"
#include "views/sidebar/running.h"

namespace {

using run_tree::RunEntry;
using run_tree::RunItemKind;
using run_tree::RunNode;
using Tag = RunNode::Tag;

RunEntry process(std::string space, bool ports = false) { return {std::move(space), std::nullopt, ports, RunItemKind::Process}; }
RunEntry container(std::string space, std::optional<std::string> project = std::nullopt) {
  return {std::move(space), std::move(project), false, RunItemKind::Container};
}
RunEntry build(std::string space) { return {std::move(space), std::nullopt, false, RunItemKind::Build}; }

std::vector<std::size_t> all(const std::vector<RunEntry>& e) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < e.size(); ++i) out.push_back(i);
  return out;
}

TEST(RunTree, BuildPutsProcessesFirstAndGathersComposeProjectsPerSpace) {
  // build, container, process, container: processes first, the rest in the given order.
  std::vector<RunEntry> e = {build("a"), container("a"), process("a"), container("a")};
  EXPECT_EQ(run_tree::leaf_ids(run_tree::build(e, all(e))), (std::vector<std::size_t>{2, 0, 1, 3}));

  // Two of "web" in A gather where the first stood; the one "web" in B stays a plain row; one
  // without a project never joins.
  e = {container("A", "web"), container("A"), container("A", "web"), container("B", "web"), container("B")};
  auto nodes = run_tree::build(e, all(e));
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].tag, Tag::Compose);
  EXPECT_EQ(nodes[0].space_id, "A");
  EXPECT_EQ(nodes[0].label, "web");
  EXPECT_EQ(run_tree::leaf_ids(nodes[0].children), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(nodes[1], RunNode::item(1));
  EXPECT_EQ(nodes[2], RunNode::item(3));
  EXPECT_EQ(nodes[3], RunNode::item(4));

  EXPECT_TRUE(run_tree::build({}, {}).empty());
}

TEST(RunTree, LeafIdsWalkDepthFirst) {
  RunNode compose;
  compose.tag = Tag::Compose;
  compose.children = {RunNode::item(5), RunNode::item(7)};
  RunNode builds;
  builds.tag = Tag::Builds;
  builds.children = {RunNode::item(9)};
  EXPECT_EQ(run_tree::leaf_ids({RunNode::item(3), compose, builds}), (std::vector<std::size_t>{3, 5, 7, 9}));
}

TEST(RunTree, BySpaceOrdersOwnRowsDescendantsThenBuilds) {
  // Group 0 (web with worktrees fix and docs) and group 2 (api); group 1 (notes) runs nothing.
  std::vector<run_tree::RunSpaceGroup> groups = {
      {"web", {{"web", "web"}, {"fix", "fix-login"}, {"docs", "docs"}}},
      {"notes", {{"notes", "notes"}}},
      {"api", {{"api", "api"}}},
  };
  std::vector<RunEntry> e = {
      build("web"),       // 0: a build of the top-level space, no subtitle
      process("fix"),     // 1: the only row of fix: directly in the group, subtitled
      process("docs"),    // 2, 3: two rows of docs: a Space node without subtitles
      process("docs"),
      build("fix"),       // 4: a worktree's build, subtitled, in the Builds node
      process("web"),     // 5: the top-level space's own row, first
      process("elsewhere"),  // 6: not covered
      build("api"),       // 7: api only builds: its Builds node alone
  };
  auto groups_out = run_tree::by_space(e, groups);
  ASSERT_EQ(groups_out.size(), 2u);
  EXPECT_EQ(groups_out[0].first, 0u);
  EXPECT_EQ(groups_out[1].first, 2u);

  const auto& web = groups_out[0].second;
  ASSERT_EQ(web.size(), 4u);
  EXPECT_EQ(web[0], RunNode::item(5));
  EXPECT_EQ(web[1], RunNode::item(1, "fix-login"));
  EXPECT_EQ(web[2].tag, Tag::Space);
  EXPECT_EQ(web[2].label, "docs");
  EXPECT_EQ(web[2].children, (std::vector<RunNode>{RunNode::item(2), RunNode::item(3)}));
  EXPECT_EQ(web[3].tag, Tag::Builds);
  EXPECT_EQ(web[3].space_id, "web");
  EXPECT_EQ(web[3].children, (std::vector<RunNode>{RunNode::item(0), RunNode::item(4, "fix-login")}));

  const auto& api = groups_out[1].second;
  ASSERT_EQ(api.size(), 1u);
  EXPECT_EQ(api[0].tag, Tag::Builds);
  EXPECT_EQ(run_tree::leaf_ids(api), (std::vector<std::size_t>{7}));

  EXPECT_TRUE(run_tree::by_space({}, groups).empty());
}

TEST(RunTree, KindGroupsAndVisibility) {
  std::vector<RunEntry> e = {process("a", true), process("a"), container("a"), build("a"), process("gone", true)};
  struct Case {
    run_tree::RunKindGroup group;
    std::vector<std::size_t> want;
  };
  auto label = [](const std::string& space) -> std::optional<std::string> {
    if (space == "a") return std::string("A");
    return std::nullopt;
  };
  auto shown = run_tree::visible(e, 0, e.size(), label);
  EXPECT_EQ(shown, (std::vector<std::size_t>{0, 1, 2, 3}));
  for (const Case& c : {Case{run_tree::RunKindGroup::Servers, {0}}, Case{run_tree::RunKindGroup::Builds, {3}},
                        Case{run_tree::RunKindGroup::Containers, {2}}, Case{run_tree::RunKindGroup::Other, {1}}}) {
    SCOPED_TRACE(run_tree::group_key(c.group));
    EXPECT_EQ(run_tree::of_kind(e, shown, c.group), c.want);
  }
}

TEST(RunTree, FlattenSkipsOwnProcessesUnlessShownAndCountsActivity) {
  api::RunningListing l;
  api::SpaceRunning s;
  s.space_id = "web";
  api::RunningProcess own;
  own.corvex = "hub";
  api::RunningProcess dev;
  dev.ports = {5173};
  s.processes = {own, dev};
  api::RunningContainer up, down;
  up.state = "running";
  down.state = "exited";
  up.compose_project = "web";
  s.containers = {up, down};
  api::RunningBuild queued, started;
  queued.state = "queued";
  started.state = "linking";  // any word but "queued" is active
  s.builds = {queued, started};
  l.spaces = {s};

  auto hidden = run_tree::flatten(l, false);
  ASSERT_EQ(hidden.size(), 5u);
  EXPECT_EQ(hidden[0].kind, RunItemKind::Process);
  EXPECT_TRUE(hidden[0].has_ports);
  EXPECT_EQ(run_tree::process_of(l, hidden[0]), &l.spaces[0].processes[1]);
  EXPECT_EQ(hidden[1].compose_project, "web");
  EXPECT_EQ(run_tree::count_active(l, hidden, all(hidden)), 3u);  // dev, the running container, the linking build
  EXPECT_EQ(run_tree::flatten(l, true).size(), 6u);
  EXPECT_EQ(run_tree::own_process_count(l), 1u);
}

}  // namespace

namespace {

// The rows drop their CPU and memory label when the sidebar is too narrow for their depth: its
// width less 27 px a level must leave 240 px. The rule reads the sidebar's width, so a row is right
// on the first frame the running tab draws, and the list's own paddings do not count against it.
class RunRowWidth : public running_test::RunningTest {
 protected:
  std::string row_text(std::string_view id) {
    std::string text = scene_text(*window, id);
    std::erase(text, '\n');
    std::erase(text, ' ');
    return text;
  }
};

TEST_F(RunRowWidth, NestedRowsDropTheirMetricsInANarrowSidebar) {
  struct Case {
    float width;
    bool process_label;  // a row under its space (one level)
    bool build_label;    // a build under the space's builds (two levels)
  };
  for (const Case c : {Case{300, true, true}, Case{280, true, false}, Case{260, false, false}}) {
    SCOPED_TRACE(c.width);
    set_column_width(c.width);
    SidebarViewTest::start();
    draw();  // the spaces tab first, as the program starts
    with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.content_tab = 3; });
    t.run_until_parked();
    window->draw();  // the running tab's first frame
    EXPECT_EQ(row_text("run-p-48102").find("179MB") != std::string::npos, c.process_label);
    EXPECT_EQ(row_text("run-b-queue:h-web-build").find("393MB") != std::string::npos, c.build_label);
    // A queued build says it waits where there is room, and keeps at least its place in the queue.
    const std::string queued = row_text("run-b-queue:h-api-test");
    EXPECT_EQ(queued.find("waiting") != std::string::npos, c.build_label);
    EXPECT_NE(queued.find("1st"), std::string::npos);
  }
}

}  // namespace

namespace {

namespace run = sidebar::running;

class RunStopWords : public running_test::RunningTest {
 protected:
  // The dialog a row's stop button opens: its title and its message, without spaces.
  std::string asked(const std::string& row, int action) {
    draw();
    window->simulate_hover(row);
    click(row + ".action." + std::to_string(action));
    draw();
    std::string text = scene_text(*window, "dialog-title") + "|" + scene_text(*window, "dialog-body");
    std::erase(text, '\n');
    click("confirm-cancel");
    return text;
  }
};

TEST_F(RunStopWords, EachRowAsksInItsOwnWords) {
  start();
  // The running build: agent, copy, stop; its tree of 3 processes.
  EXPECT_EQ(asked("run-b-queue:h-web-build", 2),
            no_spaces("Stop npm run build?|This sends SIGTERM to the build and the 3 processes in its tree. Start it again "
                      "from its terminal."));
  EXPECT_EQ(asked("run-b-queue:h-api-test", 2),
            no_spaces("Stop cargo test --workspace?|This takes the command out of the corvex heavy queue; it never runs. "
                      "Queue it again from its terminal."));
  EXPECT_EQ(asked("run-p-48300", 2),
            no_spaces("Stop cargo watch -x run?|This sends SIGTERM to process 48300. Start it again from its terminal."));
  EXPECT_TRUE(requests("POST", "/api/running").empty());

  // Only 1 process is singular.
  for (auto [n, words] : {std::pair<std::uint32_t, const char*>{0, "the 0 processes"}, {1, "the 1 process in"}, {2, "the 2 processes"}}) {
    auto q = run::stop_confirmation(run::BuildStop{"b", 7, n, false});
    ASSERT_TRUE(q);
    EXPECT_NE(q->message.find(words), std::string::npos) << q->message;
  }
  auto stop = run::stop_confirmation(run::ContainerAction{"c1", "db", "stop"});
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->title, "Stop db?");
  EXPECT_EQ(stop->confirm_label, "Stop container");
  EXPECT_FALSE(run::stop_confirmation(run::ContainerAction{"c1", "db", "restart"}));
}

}  // namespace

namespace {

class RunBadge : public running_test::RunningTest {};

// At 150 % the Run tab's count of thousands of processes stays on one line, inside its tab.
TEST_F(RunBadge, ALargeCountStaysOnOneLineInItsTab) {
  start();
  struct Zoomed {
    gui::App& app;
    ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
  } zoomed{t.app()};
  app::apply_zoom(t.app(), 150);
  api::RunningListing l;
  api::SpaceRunning web;
  web.space_id = "s-web";
  for (int i = 0; i < 3000; ++i) {
    api::RunningProcess p;
    p.pid = 10000 + i;
    p.command = "node worker.js";
    web.processes.push_back(p);
  }
  l.spaces = {web};
  with_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.running.set_loaded(l); });
  draw();
  ASSERT_EQ(sidebar::running::active_count(read()), 3000u);
  const auto tab = window->bounds_of("tab-Run");
  ASSERT_TRUE(tab);
  EXPECT_EQ(scene_text(*window, "tab-Run"), "3000");
  const float scale = window->window().scale_factor();
  std::vector<float> lines;
  for (const auto& g : window->scene().monochrome_sprites()) {
    if (!std::holds_alternative<gui::RenderGlyphParams>(g.source)) continue;
    const float x = g.bounds.origin.x / scale, y = g.bounds.origin.y / scale;
    const float bottom = y + g.bounds.size.height / scale;
    if (x < tab->left().value || x > tab->right().value || bottom < tab->top().value || y > tab->bottom().value) continue;
    EXPECT_LE(x + g.bounds.size.width / scale, tab->right().value + 0.5f) << "a digit past its tab";
    if (std::none_of(lines.begin(), lines.end(), [&](float b) { return std::abs(b - bottom) < 2; })) lines.push_back(bottom);
  }
  EXPECT_EQ(lines.size(), 1u) << "lines of digits";
}

TEST_F(RunBadge, WhatRunsInSpacesNotShownNeitherCountsNorShows) {
  start();
  api::RunningListing l;
  api::SpaceRunning gone;
  gone.space_id = "s-elsewhere";
  api::RunningProcess p;
  p.pid = 900;
  p.command = "node server.js";
  gone.processes = {p};
  l.spaces = {gone};
  with_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.running.set_loaded(l); });
  draw();
  EXPECT_TRUE(shown("running-empty"));
  EXPECT_FALSE(shown("run-p-900"));
  std::string header = scene_text(*window, "tab-page-Processes");
  EXPECT_EQ(header, no_spaces("Processes"));  // no count beside it
  EXPECT_EQ(sidebar::running::active_count(read()), 0u);
}

}  // namespace

namespace {

class RunRowLeads : public running_test::RunningTest {
 protected:
  std::vector<sidebar::OpenSpace> opened() { return events_of<sidebar::OpenSpace>(); }
};

TEST_F(RunRowLeads, PortAgentAndSpaceOpenWhereTheySay) {
  start();
  // vite: open port, open agent, copy, stop.
  draw();
  window->simulate_hover("run-p-48102");
  click("run-p-48102.action.0");
  ASSERT_FALSE(t.platform().opened_urls.empty());
  EXPECT_EQ(t.platform().opened_urls.back(), "http://localhost:5173");

  events.clear();
  window->simulate_hover("run-p-48102");
  click("run-p-48102.action.1");
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].space_id, "s-web");
  EXPECT_EQ(opened()[0].conversation_id, "c-login");

  events.clear();
  click("context-menu-run-p-48300", gui::MouseButton::Right);
  click("menu-row-Open space");
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].space_id, "s-api");
  EXPECT_FALSE(opened()[0].conversation_id);
}

}  // namespace

namespace {

// The row's buttons, shown under the pointer, take the place of its ports and figures, not of its
// title: the hovered title reads as much as it did, and no button covers it.
TEST_F(RunRowLeads, AHoveredRowKeepsItsTitle) {
  start();
  draw();
  draw();
  const std::string before = scene_text(*window, "run-p-48102.title");
  const float room = window->bounds_of("run-p-48102.title")->size.width.value;
  ASSERT_NE(before.find("vite"), std::string::npos);
  window->simulate_hover("run-p-48102");
  draw();
  EXPECT_EQ(scene_text(*window, "run-p-48102.title").rfind(before, 0), 0u) << "no less of it shows";
  const auto title = window->bounds_of("run-p-48102.title");
  const auto first = window->bounds_of("run-p-48102.action.0");
  ASSERT_TRUE(title && first);
  EXPECT_GE(title->size.width.value, room - 0.5f);
  EXPECT_LE(title->right().value, first->origin.x.value);
}

class RunHint : public running_test::RunningTest {};

// The hint of an empty section is the sidebar's note: 12 px lines 1.6 apart.
TEST_F(RunHint, NothingRunningReadsAsTheSidebarsNote) {
  start();
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) { s.running.set_loaded(api::RunningListing{}); });
  draw();
  auto area = window->bounds_of("running-empty");
  ASSERT_TRUE(area);
  std::vector<float> lines;
  for (const auto& s : window->scene().monochrome_sprites()) {
    const float y = s.bounds.origin.y + s.bounds.size.height / 2, x = s.bounds.origin.x;
    if (!std::get_if<gui::RenderGlyphParams>(&s.source) || x < area->origin.x.value ||
        x >= (area->origin.x + area->size.width).value || y < area->origin.y.value || y >= (area->origin.y + area->size.height).value)
      continue;
    const float top = s.bounds.origin.y + s.bounds.size.height;  // glyph bottoms sit on the line's baseline
    if (std::none_of(lines.begin(), lines.end(), [&](float l) { return std::abs(l - top) < 3; })) lines.push_back(top);
  }
  std::sort(lines.begin(), lines.end());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NEAR(lines[1] - lines[0], 12 * 1.6f, 1.5f);
}

}  // namespace
