/*
 * Pins down the rules that turn a pull request's runs, jobs and logs into a selection, page rows,
 * tree rows and styled text pieces. Small builders in the anonymous namespace produce the api
 * values, and the tests compare what the pull_checks functions return for them. Two kinds of
 * address are mixed throughout: choices and log lookups are keyed by job ids, step numbers and
 * header line numbers, while rows and line positions use zero-based indexes. The run page tests
 * build one input that points at local containers and change those containers between calls, so
 * their statements depend on order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "state/checks/pull_checks.h"

using namespace pull_checks;
using api::CheckLogLineKind;
using api::CheckRunState;
using S = api::CheckRunState;

namespace {

api::CheckStep step(std::uint32_t number, S state) {
  api::CheckStep s;
  s.number = number;
  s.name = "step " + std::to_string(number);
  s.state = state;
  return s;
}

api::CheckJob job(std::uint64_t id, S state, std::vector<api::CheckStep> steps = {}) {
  api::CheckJob j;
  j.id = id;
  j.name = "job " + std::to_string(id);
  j.state = state;
  j.steps = std::move(steps);
  return j;
}

api::CheckWorkflowRun run(std::uint64_t id, S state, std::vector<api::CheckJob> jobs = {}) {
  api::CheckWorkflowRun r;
  r.id = id;
  r.workflow = "ci";
  r.state = state;
  r.jobs = std::move(jobs);
  return r;
}

// For a Group line, the last argument is how many following lines the header covers, nested
// headers included. Plain lines leave it empty.
api::CheckLogLine line(std::uint32_t n, std::string text, CheckLogLineKind kind = CheckLogLineKind::Plain,
                       std::optional<std::uint32_t> group = std::nullopt) {
  api::CheckLogLine l;
  l.n = n;
  l.text = std::move(text);
  l.kind = kind;
  l.group = group;
  return l;
}

// Wraps the steps in a log already marked complete and held by shared_ptr. Passing available =
// false gives a log that did load but whose content is gone, which the row builder reports
// differently from a failed load.
JobLogState loaded(std::uint64_t job, std::vector<api::CheckLogStep> steps, bool available = true) {
  auto log = std::make_shared<api::CheckJobLog>();
  log->job_id = job;
  log->available = available;
  log->complete = true;
  log->steps = std::move(steps);
  return JobLogState::loaded(std::move(log));
}

}  // namespace

// The two failed checks at 1 and 3 keep their input order, which is the stable part. Queued (2)
// then comes before passed (0), and skipped (4) is last.
TEST(ChecksRules, DisplayOrderIsWorstFirstAndStable) {
  std::vector<api::PullRequestCheck> checks(5);
  S states[] = {S::Passed, S::Failed, S::Queued, S::Failed, S::Skipped};
  for (int i = 0; i < 5; ++i) checks[i].state = states[i];
  EXPECT_EQ(display_order(checks), (std::vector<std::size_t>{1, 3, 2, 0, 4}));
  EXPECT_TRUE(display_order({}).empty());
}

TEST(ChecksRules, DefaultSelectionPrefersFailedThenUnfinishedThenFirst) {
  struct Case {
    std::vector<S> runs;
    // Run ids are built as index + 1, so 3 means the third state in the list.
    std::uint64_t want;
  };
  for (const Case& c : {Case{{S::Passed, S::Running, S::Cancelled}, 3}, Case{{S::Passed, S::Queued, S::Passed}, 2},
                        Case{{S::Passed, S::Passed}, 1}}) {
    std::vector<api::CheckWorkflowRun> runs;
    for (std::size_t i = 0; i < c.runs.size(); ++i) runs.push_back(run(i + 1, c.runs[i]));
    // The result is an optional, so it must be asserted before the next line dereferences it.
    ASSERT_TRUE(default_selection(runs));
    EXPECT_EQ(default_selection(runs)->run, c.want);
  }
  EXPECT_FALSE(default_selection({}));
  // Cancelled ranks with failed here: job 11 wins over the failed job 12 because it comes first.
  std::vector<api::CheckWorkflowRun> one{run(1, S::Failed, {job(10, S::Passed), job(11, S::Cancelled), job(12, S::Failed)})};
  EXPECT_EQ(default_selection(one), (CheckSelection{1, 11}));
}

TEST(ChecksRules, ResolveSelectionFollowsTheJobThenTheRun) {
  std::vector<api::CheckWorkflowRun> runs{run(1, S::Passed, {job(5, S::Passed)}),
                                          run(2, S::Failed, {job(6, S::Passed), job(7, S::Failed)})};
  // Job 7 lives in run 2, so the stale run id 1 is corrected to match the job.
  EXPECT_EQ(resolve_selection(runs, {1, 7}), (CheckSelection{2, 7}));
  // No run holds job 99, so the run decides and its default job, the failed 7, is taken.
  EXPECT_EQ(resolve_selection(runs, {2, 99}), (CheckSelection{2, 7}));
  // A selection of a run without a job is valid and stays as it is; no default job is filled in.
  EXPECT_EQ(resolve_selection(runs, {1, std::nullopt}), (CheckSelection{1, std::nullopt}));
  // Neither the job nor the run exists, so nothing is selected and the caller gets an empty
  // optional.
  EXPECT_FALSE(resolve_selection(runs, {3, 99}));
}

TEST(ChecksRules, JobOpenFollowsTheChoiceOverTheState) {
  // An entry in the map is an explicit choice, true or false. A missing entry leaves the decision
  // to the job's state, where failed and cancelled jobs open.
  ExpandedJobs none, open{{1, true}}, closed{{2, false}};
  EXPECT_FALSE(job_is_open(none, job(1, S::Passed)));
  EXPECT_TRUE(job_is_open(open, job(1, S::Passed)));
  EXPECT_FALSE(job_is_open(closed, job(2, S::Failed)));
  EXPECT_TRUE(job_is_open(none, job(2, S::Cancelled)));
}

TEST(ChecksRules, SearchTrimsAndFoldsOnlyAsciiLetters) {
  api::CheckJobLog log;
  log.steps.push_back({1, "build", {line(1, "all good"), line(2, "error: boom"), line(3, "École")}, 0});
  log.steps.push_back({2, "test", {line(1, "ERROR again")}, 0});
  using P = std::pair<std::uint32_t, std::size_t>;
  // Each pair is a step number and a zero-based line index, so {1, 1} is "error: boom", whose own
  // line number is 2.
  EXPECT_EQ(step_hits(log, "  ErRoR "), (std::vector<P>{{1, 1}, {2, 0}}));
  // A query of blanks trims to nothing and must hit no line, rather than every line.
  EXPECT_TRUE(step_hits(log, "   ").empty());
  EXPECT_TRUE(step_hits(log, "éCOLE").empty());  // "É" is not folded
  EXPECT_EQ(step_hits(log, "École"), (std::vector<P>{{1, 2}}));

  auto r = run(1, S::Failed, {job(10, S::Failed), job(11, S::Failed), job(12, S::Failed)});
  JobLogs logs;
  logs[11] = loaded(11, log.steps);
  // Jobs whose log failed or is still loading add no hits, so only job 11 shows up in the result.
  logs[10] = JobLogState::failed("gone");
  logs[12] = JobLogState::loading();
  EXPECT_EQ(run_hits(r, logs, "error"), (std::vector<SearchHit>{{11, 1, 1}, {11, 2, 0}}));
}

TEST(ChecksRules, InnermostGroupOwnsItsLines) {
  std::vector<api::CheckLogLine> lines;
  // Line numbers are index + 1 here, so the header at index 10 carries number 11.
  for (std::uint32_t i = 0; i < 16; ++i) lines.push_back(line(i + 1, "l"));
  // Covers indexes 11 to 13. The inner header at 11 is one of those three, and its own count of 1
  // covers only index 12, so index 13 falls back to the outer group.
  lines[10] = line(11, "outer", CheckLogLineKind::Group, 3);
  lines[11] = line(12, "inner", CheckLogLineKind::Group, 1);
  // A group of zero lines owns nothing, so the line right after it, index 15, has no owner.
  lines[14] = line(15, "empty", CheckLogLineKind::Group, 0);
  auto owners = group_owners(lines);
  EXPECT_FALSE(owners[10]);
  EXPECT_EQ(owners[11], 10u);
  EXPECT_EQ(owners[12], 11u);
  EXPECT_EQ(owners[13], 10u);
  EXPECT_FALSE(owners[15]);

  // Takes open groups by header line number but returns visible lines by index, so
  // shown({11}).contains(11) asks about the inner header, number 12.
  auto shown = [&](std::set<std::uint32_t> open) {
    auto v = visible_lines(lines, open);
    return std::set<std::size_t>(v.begin(), v.end());
  };
  EXPECT_FALSE(shown({}).contains(11));
  EXPECT_TRUE(shown({11}).contains(11));
  EXPECT_FALSE(shown({11}).contains(12));  // its own header (n 12) is closed
  EXPECT_TRUE(shown({11, 12}).contains(12));
  EXPECT_TRUE(shown({12}).contains(10));

  // Hits are line indexes. Index 12 belongs to the header numbered 12, and 40 lies past the 16
  // lines and is ignored.
  std::size_t hits[] = {12, 40};
  EXPECT_EQ(groups_with_hits(lines, hits), (std::set<std::uint32_t>{12}));
}

TEST(ChecksRules, RunRowsOpenFailuresAndNoteEachLogState) {
  api::ChecksView view;
  view.runs.push_back(run(1, S::Failed,
                          {job(10, S::Passed, {step(1, S::Failed)}),
                           job(11, S::Failed, {step(1, S::Passed), step(2, S::Failed), step(3, S::Skipped)})}));
  ExpandedJobs ej;
  ExpandedSteps es;
  OpenGroups og;
  JobLogs logs;
  // The input holds pointers, so later edits to the view, the logs and the choices are seen by the
  // next call without rebuilding it.
  RunRowsInput in{&view, 1, &ej, &es, &og, &logs, {}};
  using R = RunPageRow;
  // The passed job stays closed; the failed one opens its failed step, whose log is not there yet.
  EXPECT_EQ(build_run_rows(in), (RunRows{R::job_row(0), R::job_row(1), R::step_row(1, 0), R::step_row(1, 1),
                                         R::note_row(1, 1, StepNoteKind::Reading), R::step_row(1, 2), R::end_row(1)}));

  logs[11] = JobLogState::failed("boom");
  // Row 4 is the note under the failed step: two job rows and two step rows come before it.
  EXPECT_EQ(build_run_rows(in)[4], R::note_row(1, 1, StepNoteKind::LoadFailed));
  logs[11] = loaded(11, {}, false);
  EXPECT_EQ(build_run_rows(in)[4], R::note_row(1, 1, StepNoteKind::NoLongerKept));
  view.runs[0].jobs[1].state = S::Running;
  ej[11] = true;  // a running job opens only by choice
  // Asserting the size first keeps the index below in range should the job stay closed.
  ASSERT_EQ(build_run_rows(in).size(), 7u);
  EXPECT_EQ(build_run_rows(in)[4], R::note_row(1, 1, StepNoteKind::NotYetAvailable));
  // Back to a failed job with no explicit choice, so it opens by its state again for the checks
  // that follow.
  view.runs[0].jobs[1].state = S::Failed;
  ej.clear();

  std::vector<api::CheckLogLine> many;
  for (std::uint32_t i = 0; i < 1000; ++i) many.push_back(line(501 + i, "x"));
  // Steps are listed as 2 then 1 to show that a log is matched by step number, not by position.
  // The 500 is the count of lines dropped from the start, which is why the kept ones are numbered
  // from 501.
  logs[11] = loaded(11, {{2, "s", many, 500}, {1, "s", {}, 0}});
  auto rows = build_run_rows(in);
  EXPECT_EQ(rows[4], R::note_row(1, 1, StepNoteKind::Dropped, 500));
  EXPECT_EQ(rows[5], R::line_row(2, 1, 0));
  // The 7 are two jobs, three steps, the Dropped note and the divider; the 1000 kept lines come on
  // top.
  EXPECT_EQ(rows.size(), 7u + 1000u);

  // A closed job has no divider; opening the passed job shows its failed step open by default.
  ej[11] = false;
  ej[10] = true;
  EXPECT_EQ(build_run_rows(in), (RunRows{R::job_row(0), R::step_row(0, 0), R::note_row(0, 0, StepNoteKind::Reading),
                                         R::end_row(0), R::job_row(1)}));
  // An empty step log is a NoLines note.
  ej.clear();
  // Keyed by job id and step number. This opens a passed step by choice, and the next line closes
  // the failed one that would open by default.
  es[{11, 1}] = true;
  es[{11, 2}] = false;
  rows = build_run_rows(in);
  EXPECT_EQ(rows[3], R::note_row(1, 0, StepNoteKind::NoLines));
  // No run has id 9, so the page has no rows at all.
  in.selected_run = 9;
  EXPECT_TRUE(build_run_rows(in).empty());
}

TEST(ChecksRules, RunRowsOpenGroupsAndStepsHoldingHits) {
  api::ChecksView view;
  view.runs.push_back(run(1, S::Passed, {job(10, S::Passed, {step(1, S::Passed)})}));
  // The header covers "inside" and "needle"; "after" lies outside and stays visible when the group
  // is closed.
  std::vector<api::CheckLogLine> lines{line(1, "group", CheckLogLineKind::Group, 2), line(2, "inside"), line(3, "needle"),
                                       line(4, "after")};
  ExpandedJobs ej{{10, true}};
  ExpandedSteps es;
  OpenGroups og;
  JobLogs logs{{10, loaded(10, {{1, "s", lines, 0}})}};
  RunRowsInput in{&view, 1, &ej, &es, &og, &logs, {}};
  using R = RunPageRow;
  EXPECT_EQ(build_run_rows(in).size(), 3u);  // job, closed step, divider
  // Job id 10, step number 1, line index 2, which is "needle" inside the group.
  std::vector<SearchHit> hits{{10, 1, 2}};
  in.hits = hits;
  // The hit opens its step and its group, with no entry in open_groups.
  EXPECT_EQ(build_run_rows(in), (RunRows{R::job_row(0), R::step_row(0, 0), R::line_row(1, 0, 0), R::line_row(1, 0, 1),
                                         R::line_row(1, 0, 2), R::line_row(1, 0, 3), R::end_row(0)}));
  in.hits = {};
  es[{10, 1}] = true;
  EXPECT_EQ(build_run_rows(in).size(), 5u);  // the group is closed: header and "after"
  // The key is job id, step number and the header's line number. Opening the group adds its two
  // lines, taking the rows from 5 to 7.
  og.insert({10, 1, 1});
  EXPECT_EQ(build_run_rows(in).size(), 7u);
}

TEST(ChecksRules, RowsDiffReplacesOnlyTheMiddle) {
  using R = RunPageRow;
  RunRows a{R::job_row(0), R::step_row(0, 0), R::job_row(1)};
  RunRows b{R::job_row(0), R::step_row(0, 0), R::step_row(0, 1), R::job_row(1)};
  // The fields are the start of the change, the end of the replaced range in the old rows, and the
  // number of new rows. {2, 2, 1} therefore removes nothing and inserts one row at 2.
  EXPECT_EQ(rows_diff(a, b), (RowChange{2, 2, 1}));
  EXPECT_FALSE(rows_diff(a, a));
  EXPECT_EQ(rows_diff({}, a), (RowChange{0, 0, 3}));
  EXPECT_EQ(rows_diff(a, {}), (RowChange{0, 3, 0}));
  // Prefix and suffix never overlap.
  RunRows same{R::job_row(0), R::job_row(0)};
  RunRows longer{R::job_row(0), R::job_row(0), R::job_row(0)};
  // All rows are equal, so the common prefix uses up both old rows and leaves none for a suffix.
  // Counting them twice would give a range that ends before it starts.
  EXPECT_EQ(rows_diff(same, longer), (RowChange{2, 2, 1}));
  // A note's count matters only for Dropped notes.
  EXPECT_EQ(R::note_row(0, 0, StepNoteKind::NoLines, 5), R::note_row(0, 0, StepNoteKind::NoLines, 9));
  EXPECT_NE(R::note_row(0, 0, StepNoteKind::Dropped, 5), R::note_row(0, 0, StepNoteKind::Dropped, 9));
}

TEST(ChecksRules, TreeRowsFoldRunsAndHeadTheOtherChecks) {
  api::ChecksView view;
  view.runs = {run(1, S::Passed, {job(10, S::Passed), job(11, S::Passed)}), run(2, S::Passed, {job(12, S::Passed)})};
  using K = TreeRow::Kind;
  // Reduces rows to their kinds so the shape of the tree can be compared without the other fields.
  auto kinds = [](const std::vector<TreeRow>& rows) {
    std::vector<K> out;
    for (const auto& r : rows) out.push_back(r.kind);
    return out;
  };
  EXPECT_EQ(kinds(tree_rows(view, {})), (std::vector<K>{K::Run, K::Job, K::Job, K::Run, K::Job}));
  // The set names folded runs by id: run 1 keeps its own row but loses its two jobs.
  auto folded = tree_rows(view, {1});
  EXPECT_EQ(kinds(folded), (std::vector<K>{K::Run, K::Run, K::Job}));
  EXPECT_FALSE(folded[0].open);
  api::ChecksView others;
  others.others.resize(2);
  // The section heading appears only when there are other checks; the view with runs alone has
  // none.
  EXPECT_EQ(kinds(tree_rows(others, {})), (std::vector<K>{K::Section, K::Check, K::Check}));
  EXPECT_TRUE(tree_rows(api::ChecksView{}, {}).empty());
}

TEST(ChecksRules, DurationTexts) {
  struct Case {
    std::int64_t elapsed;
    const char* want;
  };
  // Times are milliseconds and are cut, not rounded: 59'999 is still 59s. From one hour on the
  // seconds are left out, and a finish before the start counts as zero.
  for (const Case& c : {Case{59'999, "59s"}, Case{60'000, "1m 0s"}, Case{3'600'000, "1h 0m"}, Case{-5'000, "0s"}})
    EXPECT_EQ(duration_text(100'000, 100'000 + c.elapsed, 0), c.want) << c.elapsed;
  // Without a finish time the clock passed last is used: 31'000 - 1'000 gives 30s. Without a start
  // there is no text.
  EXPECT_EQ(duration_text(1'000, std::nullopt, 31'000), "30s");
  EXPECT_FALSE(duration_text(std::nullopt, 5, 10));
}

TEST(ChecksRules, FindMatchesFoldsAsciiAndDoesNotOverlap) {
  using P = std::pair<std::size_t, std::size_t>;
  // Matches are half-open byte ranges into the original text.
  EXPECT_EQ(find_matches("error Error ERROR", "ERROR"), (std::vector<P>{{0, 5}, {6, 11}, {12, 17}}));
  EXPECT_TRUE(find_matches("é", "É").empty());
  EXPECT_EQ(find_matches("aaaa", "aa"), (std::vector<P>{{0, 2}, {2, 4}}));
  // After the match at 0 to 2 a single "a" is left, too short for another.
  EXPECT_EQ(find_matches("aaa", "aa"), (std::vector<P>{{0, 2}}));
  EXPECT_TRUE(find_matches("abc", "").empty());
  EXPECT_EQ(line_number_digits(std::vector<api::CheckLogLine>{line(7, "")}), 1u);
  // The longest number sets the width even though it is not on the last line.
  EXPECT_EQ(line_number_digits(std::vector<api::CheckLogLine>{line(12345, ""), line(3, "")}), 5u);
}

TEST(ChecksRules, LinePiecesSplitStylesAtMatches) {
  api::CheckLogLine l = line(1, "boldred plain");
  api::CheckLogSpan red{"boldred", api::CheckLogColor(std::uint8_t{1}), std::nullopt, true};
  api::CheckLogSpan rest{" plain", std::nullopt, std::nullopt};
  l.spans = std::vector<api::CheckLogSpan>{red, rest};
  // The match covers half the bold red span: that half keeps the style and is marked.
  EXPECT_EQ(line_pieces(l, "bold"), (std::vector<LinePiece>{{0, 4, 0, true}, {4, 7, 0, false}, {7, 13, std::nullopt, false}}));
  EXPECT_EQ(line_pieces(l, ""), (std::vector<LinePiece>{{0, 7, 0, false}, {7, 13, std::nullopt, false}}));

  // A span cut inside "é" (two bytes) or past the end styles nothing; later spans count on.
  api::CheckLogLine u = line(1, "é!x");
  api::CheckLogSpan cut{"\xC3", api::CheckLogColor(std::uint8_t{2}), std::nullopt};
  api::CheckLogSpan next{"\xA9!", api::CheckLogColor(std::uint8_t{3}), std::nullopt};
  api::CheckLogSpan x{"x", api::CheckLogColor(std::uint8_t{4}), std::nullopt};
  api::CheckLogSpan past{"long", api::CheckLogColor(std::uint8_t{5}), std::nullopt};
  u.spans = std::vector<api::CheckLogSpan>{cut, next, x, past};
  // The text is four bytes: "é" at 0 and 1, "!" at 2, "x" at 3. The first two spans meet inside
  // "é", so bytes 0 to 3 become one unstyled piece; "x" keeps span index 2, and the last span
  // starts past the end.
  EXPECT_EQ(line_pieces(u, ""), (std::vector<LinePiece>{{0, 3, std::nullopt, false}, {3, 4, 2, false}}));

  EXPECT_FLOAT_EQ(extra_log_width(43), 0.0f);
  EXPECT_FLOAT_EQ(extra_log_width(100), 410.0f);
}
