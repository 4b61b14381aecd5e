/*
 * Drives the import panel's state through plain function calls, with no window and no server: each
 * case builds an ImportsState, applies a prepared answer and checks the fields and the texts made
 * from them. Both kinds of request go in pairs, begin_refresh before apply_status and begin_run
 * before apply_run, and the begin call may refuse. Rows carry a status each, which a run's
 * outcomes change by matching paths. The text cases set fields directly where going through an
 * answer would add nothing.
 */
#include <gtest/gtest.h>

#include "json/json.h"
#include "state/file_view/imports.h"

namespace {

using namespace imports;

// The path follows from the name, so project("a") has the path "/src/a"; the run cases rely on
// this when they write their outcomes' paths by hand.
api::ImportableProject project(std::string name, bool added = false, std::uint32_t tabs = 0, std::uint32_t agents = 0) {
  api::ImportableProject p;
  p.name = name;
  p.path = "/src/" + name;
  p.sources = {"herdr"};
  p.kind = "repository";
  p.added = added;
  p.tabs = tabs;
  p.agents = agents;
  return p;
}

// Tools and sources stay the same whatever projects are passed. Herdr therefore reports 2 even
// when the list has one entry or just added ones, and paseo's 0 is there to be dropped.
api::SetupImports status(std::vector<api::ImportableProject> projects) {
  api::SetupImports s;
  s.projects = std::move(projects);
  s.tools = {{"herdr", 2}, {"paseo", 0}};
  s.sources = {{"herdr", "found", {"/h"}, std::nullopt, 2, {}}};
  return s;
}

// Goes through the same two steps as a real load. The check is EXPECT and not ASSERT because a
// fatal gtest assertion needs a function that returns void.
ImportsState loaded(std::vector<api::ImportableProject> projects) {
  ImportsState s;
  EXPECT_TRUE(begin_refresh(s));
  apply_status(s, status(std::move(projects)));
  return s;
}

api::ImportOutcome outcome(std::string path, std::string st, std::optional<std::string> error = {}) {
  api::ImportOutcome o;
  o.path = std::move(path);
  o.status = std::move(st);
  o.error = std::move(error);
  return o;
}

TEST(ImportsStatus, ALaterLoadKeepsTheSessionOptionsTheUserChose) {
  auto s = loaded({project("a")});
  toggle_resume_agents(s);
  ASSERT_FALSE(s.resume_agents);
  ASSERT_TRUE(begin_refresh(s));
  apply_status(s, status({project("a"), project("b")}));
  EXPECT_EQ(s.rows.size(), 2u);
  EXPECT_TRUE(s.open_sessions);
  EXPECT_FALSE(s.resume_agents) << "looking again must not resume agents the user unticked";
}

TEST(ImportsStatus, RowsToolsAndOptionsFromTheAnswer) {
  auto s = loaded({project("a"), project("b", true), project("c")});
  // Of the three projects b is already added, so it gets no row and is counted in already: 2 rows
  // and 1 already.
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.already, 1u);
  EXPECT_EQ(s.tools, (std::vector<std::string>{"herdr"})) << "a tool with no projects drops out";
  EXPECT_TRUE(s.open_sessions && s.resume_agents);
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(title(s), "Import from herdr");

  auto none = loaded({project("x", true)});
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.tools.empty()) << "no rows, no tools, even when a tool reports projects";
  EXPECT_EQ(none.already, 1u);
  EXPECT_EQ(title(none), "Import from herdr") << "the sources name the tools then";
  EXPECT_EQ(title(ImportsState{}), "Import from herdr / paseo");
}

TEST(ImportsStatus, FailuresKeepTheOldContent) {
  auto s = loaded({project("a")});
  // A 404 to the status request gets a fixed sentence and its own "not found" is dropped; the
  // other failure below keeps its words after a prefix.
  apply_status(s, api::Result<api::SetupImports>(api::ApiError::refused(404, "not found")));
  EXPECT_EQ(std::get<load_state::Failed>(s.load).message,
            "This host's server is older than this app and cannot import. Update corvex there.");
  EXPECT_EQ(s.rows.size(), 1u);
  apply_status(s, api::Result<api::SetupImports>(api::Failure("connection refused")));
  EXPECT_EQ(std::get<load_state::Failed>(s.load).message, "Could not ask the host what herdr and paseo have: connection refused");
  EXPECT_TRUE(begin_refresh(s));
  EXPECT_TRUE(std::holds_alternative<load_state::Loading>(s.load)) << "a failed panel loads again";
  auto kept = loaded({project("a")});
  EXPECT_TRUE(begin_refresh(kept));
  EXPECT_TRUE(kept.loaded()) << "a loaded panel keeps showing its content";
}

TEST(ImportsRun, SendsChosenRowsAndAppliesOutcomesByPath) {
  auto s = loaded({project("a"), project("b"), project("c"), project("d")});
  toggle_row(s, 1);  // b is ticked off
  auto paths = begin_run(s);
  ASSERT_TRUE(paths);
  EXPECT_EQ(*paths, (std::vector<std::string>{"/src/a", "/src/c", "/src/d"}));
  EXPECT_EQ(run_label(s), "Importing\u2026");
  EXPECT_FALSE(begin_run(s)) << "one run at a time";
  EXPECT_FALSE(begin_refresh(s)) << "no status load during a run";
  // b was unticked before the run, so a toggle that took effect would tick it again and the next
  // check would fail.
  toggle_row(s, 1);
  EXPECT_FALSE(s.rows[1].chosen) << "rows are fixed during a run";

  api::ImportResult r;
  auto first = outcome("/src/a", "imported");
  first.space_id = "s-a";
  first.tabs = 2;
  first.agents = 1;
  first.notes = {"Quit herdr.", "Done."};
  auto second = outcome("/src/a", "failed", "ignored");
  // The answer names a twice, has x, which no row has, and leaves out d. With a imported, c
  // skipped and d unanswered, the summary counts 1 imported and 2 failed; x adds nothing.
  r.projects = {first, second, outcome("/src/c", "skipped", "It is not a repository"), outcome("/src/x", "imported")};
  apply_run(s, r);
  EXPECT_EQ(std::get<row_status::Imported>(s.rows[0].status).space_id, "s-a") << "the first outcome of a path wins";
  EXPECT_EQ(row_status_line(s.rows[0]), "Imported · 2 tabs opened · 1 agent resumed. Quit herdr. Done.");
  EXPECT_TRUE(std::holds_alternative<row_status::Waiting>(s.rows[1].status)) << "an unticked row is untouched";
  EXPECT_EQ(std::get<row_status::Failed>(s.rows[2].status).message, "It is not a repository");
  EXPECT_EQ(std::get<row_status::Failed>(s.rows[3].status).message, "The host did not say how it went");
  EXPECT_EQ(rows_summary(s), "1 imported, 2 failed");
  EXPECT_TRUE(s.last);

  // Failed rows that stay ticked are sent again; a failed request keeps `last`.
  auto again = begin_run(s);
  ASSERT_TRUE(again);
  // a is left out because it is imported and b because it is unticked, which leaves c and d.
  EXPECT_EQ(*again, (std::vector<std::string>{"/src/c", "/src/d"}));
  // Unlike the status request, a run refused with 404 shows the server's own words.
  apply_run(s, api::Result<api::ImportResult>(api::ApiError::refused(404, "no route")));
  EXPECT_EQ(std::get<row_status::Failed>(s.rows[2].status).message, "Not imported: no route");
  EXPECT_EQ(first_imported(s), (std::optional<std::pair<std::string, std::string>>{{"/src/a", "s-a"}}));
  // last holds the answer as it came, so it counts 4 outcomes, the repeated a and the unknown x
  // included.
  EXPECT_EQ(s.last->projects.size(), 4u);

  auto bare = loaded({project("e")});
  begin_run(bare);
  api::ImportResult no_error;
  no_error.projects = {outcome("/src/e", "failed")};
  apply_run(bare, no_error);
  // A failed outcome with no error gives the bare words, without the colon and reason seen above
  // for "no route".
  EXPECT_EQ(row_status_line(bare.rows[0]), "Not imported");
  EXPECT_EQ(first_imported(bare), std::nullopt);
}

TEST(ImportsOptions, ResumingNeedsOpenSessions) {
  auto s = loaded({project("a", false, 2)});
  toggle_open_sessions(s);
  EXPECT_FALSE(s.open_sessions);
  toggle_resume_agents(s);
  // The toggle does nothing while sessions are closed, so the flag is still true when they open
  // again and the next toggle turns it off.
  EXPECT_TRUE(s.resume_agents) << "ignored while sessions stay closed";
  toggle_open_sessions(s);
  toggle_resume_agents(s);
  EXPECT_FALSE(s.resume_agents);
}

TEST(ImportsTexts, RowAndSourceLines) {
  ImportRow row;
  row.project = project("billing", false, 3, 2);
  row.project.kind = "worktree";
  row.project.sources = {"herdr", "paseo"};
  EXPECT_EQ(row_status_line(row), "worktree · herdr, paseo · /src/billing · 3 tabs, 2 agents");
  // "worktree" was put in front of the line; "repo" is not, so the line now starts with the
  // sources.
  row.project.kind = "repo";
  row.project.tabs = 1;
  row.project.agents = 1;
  EXPECT_EQ(row_status_line(row), "herdr, paseo · /src/billing · 1 tab, 1 agent");
  row.project.tabs = 0;
  EXPECT_EQ(row_status_line(row), "herdr, paseo · /src/billing") << "agents are told only with tabs";
  row.status = row_status::Importing{};
  EXPECT_EQ(row_status_line(row), "Importing\u2026");
  // With no tabs, agents or notes the line is the single word, without separators.
  row.status = row_status::Imported{};
  EXPECT_EQ(row_status_line(row), "Imported");

  // In the first row the number 3 wins over the text beside it; with 0 in the second, that text is
  // the state. A status without a wording of its own, such as "empty", is shown in brackets.
  struct Case {
    api::ImportSource source;
    SourceLine want;
  } cases[] = {
      {{"herdr", "found", {"/a", "/b"}, "ignored", 3, {}}, {"herdr", "Every project it lists is a space already", "Looked at /a, /b"}},
      {{"herdr", "found", {}, "Config is broken", 0, {}}, {"herdr", "Config is broken", ""}},
      {{"paseo", "missing", {"/p"}, std::nullopt, 0, {}}, {"paseo", "Not found", "Looked at /p"}},
      {{"paseo", "empty", {}, std::nullopt, 0, {}}, {"paseo", "Nothing to import (empty)", ""}},
  };
  for (const auto& c : cases) {
    auto got = source_line(c.source);
    EXPECT_EQ(got.state, c.want.state);
    EXPECT_EQ(got.looked_at, c.want.looked_at);
  }
}

TEST(ImportsTexts, ButtonSummaryAndDescription) {
  auto s = loaded({project("a")});
  EXPECT_EQ(run_label(s), "Import 1 project");
  EXPECT_EQ(rows_summary(s), "Untick what you do not want; worktrees nest under their repository.");
  toggle_row(s, 0);
  EXPECT_EQ(run_label(s), "Import 0 projects");
  EXPECT_EQ(description(s, true), "Already in use on this computer");
  s.already = 1;
  EXPECT_EQ(description(s, true), "Already in use on this computer · 1 is a space already");
  s.already = 4;
  EXPECT_EQ(description(s, false), "Already in use on this computer · 4 are spaces already");
  // Before anything is loaded, the second argument chooses between the short and the long
  // sentence.
  ImportsState empty;
  EXPECT_EQ(description(empty, false), "Projects you already have in other tools");
  EXPECT_EQ(description(empty, true),
            "Projects, sessions and agents from herdr and paseo on this host, as spaces. Run it again any time");
}

TEST(ImportsTexts, LastImportLine) {
  // The time is passed in, so the ages come out the same on every run: 5 * 60 * 1000 ms reads as
  // "5m ago".
  const std::int64_t now = 1765900000000;
  api::ImportResult r;
  r.at = static_cast<double>(now - 5 * 60 * 1000);
  r.imported = 3;
  r.failed = 1;
  r.tabs = 4;
  r.agents = 2;
  EXPECT_EQ(last_import_line(r, now), "Last import 5m ago: 3 imported, 1 failed · 4 tabs opened, 2 agents resumed");
  r.at = static_cast<double>(now);
  r.failed = 0;
  r.tabs = 0;
  r.agents = 1;
  EXPECT_EQ(last_import_line(r, now), "Last import just now: 3 imported · 1 agent resumed");
  // 400 days are 34,560,000,000 ms, more than a 32-bit int holds; the LL makes the product 64 bits
  // wide.
  r.at = static_cast<double>(now - 400LL * 24 * 3600 * 1000);
  r.agents = 0;
  // rfind with position 0 tests for a prefix, so the date that follows is left open.
  EXPECT_EQ(last_import_line(r, now).rfind("Last import on ", 0), 0u);
}

}  // namespace
