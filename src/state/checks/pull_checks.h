#pragma once
// The plain rules of the checks views: the order check states are listed in and the words and
// icon names that stand for each state; which run and job to show after a load or when picked
// from outside; when a job or step is open; log search hits and log groups; the rows of the run
// page and of the checks tree; and the styled pieces of one log line.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/records/checks.h"
#include "api/records/job_log.h"

namespace pull_checks {

// Failed 0, cancelled 1, running 2, queued 3, passed 4, skipped 5: worst first.
std::uint8_t state_rank(api::CheckRunState state);

// The positions 0..n-1 of `checks` sorted by state rank, the hub's order kept within a state.
std::vector<std::size_t> display_order(std::span<const api::PullRequestCheck> checks);

// "passed", "failed", "cancelled", "running", "queued", "skipped".
std::string_view state_word(api::CheckRunState state);
// The icon that marks the state; cancelled shares failed's.
std::string_view state_icon(api::CheckRunState state);

inline bool ended_badly(api::CheckRunState s) {
  return s == api::CheckRunState::Failed || s == api::CheckRunState::Cancelled;
}
inline bool unfinished(api::CheckRunState s) {
  return s == api::CheckRunState::Running || s == api::CheckRunState::Queued;
}

// A run, and when given one of its jobs, asked for from outside the pane.
struct CheckSelection {
  std::uint64_t run = 0;
  std::optional<std::uint64_t> job;
  bool operator==(const CheckSelection&) const = default;
};

// The first failed or cancelled run (else the first unfinished one, else the first) with its
// first failed or cancelled job; none without runs.
std::optional<CheckSelection> default_selection(std::span<const api::CheckWorkflowRun> runs);
// A named job wins wherever it is; else the named run with its first failed job; else none.
std::optional<CheckSelection> resolve_selection(std::span<const api::CheckWorkflowRun> runs, const CheckSelection& wanted);

using ExpandedJobs = std::unordered_map<std::uint64_t, bool>;
using ExpandedSteps = std::map<std::pair<std::uint64_t, std::uint32_t>, bool>;  // (job, step number)
using OpenGroups = std::set<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>>;  // (job, step, n)

// The user's choice when there is one, else open exactly when the job failed or was cancelled.
bool job_is_open(const ExpandedJobs& expanded, const api::CheckJob& job);

// One job's log as the pane keeps it; a loaded log is shared, never copied.
struct JobLogState {
  enum class Kind : std::uint8_t { Loading, Loaded, Failed };
  Kind kind = Kind::Loading;
  std::shared_ptr<const api::CheckJobLog> log;  // Loaded
  std::string error;                            // Failed
  static JobLogState loading() { return {}; }
  static JobLogState loaded(std::shared_ptr<const api::CheckJobLog> log) { return {Kind::Loaded, std::move(log), {}}; }
  static JobLogState failed(std::string error) { return {Kind::Failed, nullptr, std::move(error)}; }
  const api::CheckJobLog* loaded_log() const { return kind == Kind::Loaded ? log.get() : nullptr; }
};
using JobLogs = std::unordered_map<std::uint64_t, JobLogState>;

struct SearchHit {
  std::uint64_t job = 0;
  std::uint32_t step = 0;  // the log step's number
  std::size_t line = 0;    // index into that step's lines
  bool operator==(const SearchHit&) const = default;
  auto operator<=>(const SearchHit&) const = default;
};

// (step number, line index) of every line holding the trimmed query, ASCII letters folded.
std::vector<std::pair<std::uint32_t, std::size_t>> step_hits(const api::CheckJobLog& log, std::string_view query);
// The hits of every loaded job log of the run, jobs in the run's order.
std::vector<SearchHit> run_hits(const api::CheckWorkflowRun& run, const JobLogs& logs, std::string_view query);

// For each line, the index of the innermost group header whose range holds it.
std::vector<std::optional<std::size_t>> group_owners(std::span<const api::CheckLogLine> lines);
// The `n` of the group headers that hold one of the hit lines.
std::set<std::uint32_t> groups_with_hits(std::span<const api::CheckLogLine> lines, std::span<const std::size_t> hit_lines);
// The indices of the lines not hidden under a closed group.
std::vector<std::size_t> visible_lines(std::span<const api::CheckLogLine> lines, const std::set<std::uint32_t>& open);

enum class StepNoteKind : std::uint8_t { Reading, LoadFailed, NotYetAvailable, NoLongerKept, NoLines, Dropped };

// One row of the run page; indexes point into the selected run's jobs, a job's steps and the
// lines of the log step of the same number.
struct RunPageRow {
  enum class Kind : std::uint8_t { Job, Step, LogLine, StepNote, JobEnd };
  Kind kind = Kind::Job;
  std::size_t job = 0;
  std::size_t step = 0;           // Step, StepNote
  std::uint32_t step_number = 0;  // LogLine
  std::size_t line = 0;           // LogLine
  StepNoteKind note = StepNoteKind::Reading;
  std::uint32_t count = 0;  // Dropped notes only; 0 for every other row
  bool operator==(const RunPageRow&) const = default;

  static RunPageRow job_row(std::size_t job) { return {Kind::Job, job}; }
  static RunPageRow step_row(std::size_t job, std::size_t step) { return {Kind::Step, job, step}; }
  static RunPageRow line_row(std::uint32_t number, std::size_t job, std::size_t line) {
    return {Kind::LogLine, job, 0, number, line};
  }
  static RunPageRow note_row(std::size_t job, std::size_t step, StepNoteKind kind, std::uint32_t count = 0) {
    return {Kind::StepNote, job, step, 0, 0, kind, kind == StepNoteKind::Dropped ? count : 0};
  }
  static RunPageRow end_row(std::size_t job) { return {Kind::JobEnd, job}; }
};
using RunRows = std::vector<RunPageRow>;

struct RunRowsInput {
  const api::ChecksView* view = nullptr;
  std::optional<std::uint64_t> selected_run;
  const ExpandedJobs* expanded_jobs = nullptr;
  const ExpandedSteps* expanded_steps = nullptr;
  const OpenGroups* open_groups = nullptr;
  const JobLogs* job_logs = nullptr;
  std::span<const SearchHit> hits;
};
RunRows build_run_rows(const RunRowsInput& in);
// Whether a step is open: the user's choice, else failed or cancelled, else holding a hit.
bool step_is_open(const ExpandedSteps& expanded, std::uint64_t job, const api::CheckStep& step,
                  std::span<const SearchHit> hits);

// Rows [start, old_end) of the old list become `new_count` rows of the new list from `start`.
struct RowChange {
  std::size_t start = 0, old_end = 0, new_count = 0;
  bool operator==(const RowChange&) const = default;
};
std::optional<RowChange> rows_diff(std::span<const RunPageRow> old_rows, std::span<const RunPageRow> new_rows);

// The run with that id in the view, or null.
const api::CheckWorkflowRun* find_run(const api::ChecksView& view, std::uint64_t id);

// One row of the checks tree.
struct TreeRow {
  enum class Kind : std::uint8_t { Run, Job, Section, Check };
  Kind kind = Kind::Run;
  std::size_t run = 0;
  std::size_t job = 0;
  std::size_t check = 0;
  bool open = false;  // Run
  bool operator==(const TreeRow&) const = default;
};
// Each run (with its jobs unless folded), then a section header and the other checks.
std::vector<TreeRow> tree_rows(const api::ChecksView& view, const std::set<std::uint64_t>& folded_runs);

// No text without a start; else the elapsed time to the end (or to now).
std::optional<std::string> duration_text(std::optional<std::int64_t> start, std::optional<std::int64_t> end,
                                         std::int64_t now);
// A job's duration text. An unfinished job's time is at least the sum of its steps' times so
// far, since a job start that the forge stamps late (or a skewed clock) would otherwise read
// "0s" beside a step that has run for minutes.
std::optional<std::string> job_duration_text(const api::CheckJob& job, std::int64_t now);
// The run header's duration text: as duration_text from the run's start to its last update (or
// to now while it runs); a running or queued run's time is at least its longest job's, for the
// same reason as a job's.
std::optional<std::string> run_duration_text(const api::CheckWorkflowRun& run, std::int64_t now);

// The byte ranges of the query's occurrences, ASCII letters folded, left to right, not
// overlapping; none for an empty query.
std::vector<std::pair<std::size_t, std::size_t>> find_matches(std::string_view text, std::string_view query);
// Decimal digits of the largest line number of the step, at least 1.
std::size_t line_number_digits(std::span<const api::CheckLogLine> lines);

// Whether an address from the hub may go to the browser: web addresses only. Another scheme, a
// local file among them, would be opened by whatever handles it on this machine.
bool opens_in_browser(std::string_view url);

// A stretch of a log line's text: the span whose style it takes (when it has one) and whether the
// log search matches it. The pieces cover the text from its start, one after another.
struct LinePiece {
  std::size_t start = 0, end = 0;
  std::optional<std::size_t> span;  // index into the line's spans
  bool match = false;
  bool operator==(const LinePiece&) const = default;
};
// Whether a span asks for any styling.
bool span_is_styled(const api::CheckLogSpan& span);
// The line cut at the styled spans and the matches of the (trimmed) query. A span that runs past
// the text, or whose ends fall inside a UTF-8 character, styles nothing.
std::vector<LinePiece> line_pieces(const api::CheckLogLine& line, std::string_view query);

// A log line's text as shown: each tab widened with spaces to the next stop of eight columns, as
// in the terminal that printed it. `column` counts the characters shown before `text` on its line
// and moves past it, so the pieces of one line can be widened one after another.
std::string expand_log_tabs(std::string_view text, std::size_t& column);
// The characters a log line takes once its tabs are widened.
std::size_t log_line_columns(std::string_view text);

// The extra width the longest shown log line needs past the visible part, in pixels at 100 %.
float extra_log_width(std::size_t longest_chars);

}  // namespace pull_checks
