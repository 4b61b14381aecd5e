/*
 * Turns the hub's check runs, jobs, steps and logs into what the checks pages draw: a selection,
 * search hits, a flat list of rows, durations and styled line pieces. For a run page, the search
 * hits are found first and passed into the row builder, where they open steps and log groups. The
 * row builder combines them with the reader's own open and closed choices, and two row lists can
 * then be compared to find the one stretch that changed. Rows, hits and pieces refer to the
 * records by index, number or byte offset, so they hold only for the data they were built from.
 */
#include "state/checks/pull_checks.h"

#include <algorithm>
#include <numeric>

#include "base/unicode_text.h"

namespace pull_checks {

using api::CheckRunState;

// A lower rank is shown earlier, so what went wrong leads and what needs no attention comes last.
std::uint8_t state_rank(CheckRunState state) {
  switch (state) {
    case CheckRunState::Failed: return 0;
    case CheckRunState::Cancelled: return 1;
    case CheckRunState::Running: return 2;
    case CheckRunState::Queued: return 3;
    case CheckRunState::Passed: return 4;
    case CheckRunState::Skipped: return 5;
  }
  return 5;
}

// Sorts indices and leaves the checks in place. The sort is stable, so checks of equal rank keep
// the hub's order: Passed, Failed, Running gives 1, 2, 0.
std::vector<std::size_t> display_order(std::span<const api::PullRequestCheck> checks) {
  std::vector<std::size_t> order(checks.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return state_rank(checks[a].state) < state_rank(checks[b].state); });
  return order;
}

std::string_view state_word(CheckRunState state) {
  switch (state) {
    case CheckRunState::Passed: return "passed";
    case CheckRunState::Failed: return "failed";
    case CheckRunState::Cancelled: return "cancelled";
    case CheckRunState::Running: return "running";
    case CheckRunState::Queued: return "queued";
    case CheckRunState::Skipped: return "skipped";
  }
  return "queued";
}

std::string_view state_icon(CheckRunState state) {
  switch (state) {
    case CheckRunState::Passed: return "check-passed";
    case CheckRunState::Failed:
    case CheckRunState::Cancelled: return "check-failed";
    case CheckRunState::Running: return "check-running";
    case CheckRunState::Queued: return "clock";
    case CheckRunState::Skipped: return "check-skipped";
  }
  return "clock";
}

namespace {

// Only "A" to "Z" fold; every other byte stays where it is.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The pointer leads into `run.jobs` and is null when no job ended badly.
const api::CheckJob* first_failed_job(const api::CheckWorkflowRun& run) {
  for (const auto& j : run.jobs)
    if (ended_badly(j.state)) return &j;
  return nullptr;
}

std::optional<std::uint64_t> first_failed_job_id(const api::CheckWorkflowRun& run) {
  if (const auto* j = first_failed_job(run)) return j->id;
  return std::nullopt;
}

}  // namespace

// Takes the first run that ended badly, else the first unfinished one, else the first of all. The
// job is filled in only when the chosen run has one that ended badly.
std::optional<CheckSelection> default_selection(std::span<const api::CheckWorkflowRun> runs) {
  if (runs.empty()) return std::nullopt;
  const api::CheckWorkflowRun* pick = nullptr;
  for (const auto& r : runs)
    if (ended_badly(r.state)) { pick = &r; break; }
  if (!pick)
    for (const auto& r : runs)
      if (unfinished(r.state)) { pick = &r; break; }
  if (!pick) pick = &runs.front();
  return CheckSelection{pick->id, first_failed_job_id(*pick)};
}

// A wanted job decides before the wanted run: it is looked for in every run, and the answer names
// the run that really holds it. Only when it is not found does the run id count, with that run's
// first failed job.
std::optional<CheckSelection> resolve_selection(std::span<const api::CheckWorkflowRun> runs, const CheckSelection& wanted) {
  if (wanted.job)
    for (const auto& r : runs)
      for (const auto& j : r.jobs)
        if (j.id == *wanted.job) return CheckSelection{r.id, j.id};
  for (const auto& r : runs)
    if (r.id == wanted.run) return CheckSelection{r.id, first_failed_job_id(r)};
  return std::nullopt;
}

bool job_is_open(const ExpandedJobs& expanded, const api::CheckJob& job) {
  // An entry in the map is an explicit choice and wins both ways, so a failed job can be kept
  // closed.
  if (auto it = expanded.find(job.id); it != expanded.end()) return it->second;
  return ended_badly(job.state);
}

namespace {

inline char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds `q` (already folded) with ASCII letters folded; no copy of the text.
bool contains_folded(std::string_view text, std::string_view q) {
  // Must come before the subtraction below, which would wrap for a query longer than the text. `q`
  // must not be empty, since its first byte is read; step_hits returns early for that case.
  if (q.size() > text.size()) return false;
  const char first = q[0];
  const std::size_t last = text.size() - q.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (fold(text[i]) != first) continue;
    std::size_t k = 1;
    while (k < q.size() && fold(text[i + k]) == q[k]) ++k;
    if (k == q.size()) return true;
  }
  return false;
}

}  // namespace

// Each hit is a step number with an index into that step's lines. A line appears once however
// often the query occurs in it.
std::vector<std::pair<std::uint32_t, std::size_t>> step_hits(const api::CheckJobLog& log, std::string_view query) {
  std::vector<std::pair<std::uint32_t, std::size_t>> out;
  std::string q = ascii_lower(unicode_text::trim(query));
  if (q.empty()) return out;
  for (const auto& step : log.steps)
    for (std::size_t i = 0; i < step.lines.size(); ++i)
      if (contains_folded(step.lines[i].text, q)) out.emplace_back(step.number, i);
  return out;
}

std::vector<SearchHit> run_hits(const api::CheckWorkflowRun& run, const JobLogs& logs, std::string_view query) {
  std::vector<SearchHit> out;
  if (unicode_text::trim(query).empty()) return out;
  for (const auto& job : run.jobs) {
    auto it = logs.find(job.id);
    // Jobs whose log is not loaded add no hits, so the same query can find more once further logs
    // are there.
    if (it == logs.end() || !it->second.loaded_log()) continue;
    for (auto [step, line] : step_hits(*it->second.log, query)) out.push_back({job.id, step, line});
  }
  return out;
}

std::vector<std::optional<std::size_t>> group_owners(std::span<const api::CheckLogLine> lines) {
  std::vector<std::optional<std::size_t>> owners(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.kind != api::CheckLogLineKind::Group || !l.group || *l.group == 0) continue;
    // The header's count may reach past the lines that are there, so the end is clamped.
    std::size_t end = std::min(lines.size(), i + 1 + static_cast<std::size_t>(*l.group));
    // A nested group comes later in the pass and overwrites the outer owner, which is what makes
    // the innermost one win.
    for (std::size_t k = i + 1; k < end; ++k) owners[k] = i;
  }
  return owners;
}

// Groups are named by the header line's own number `n`, not by its index. A hit on a header counts
// for the group around it, not for the one it opens.
std::set<std::uint32_t> groups_with_hits(std::span<const api::CheckLogLine> lines, std::span<const std::size_t> hit_lines) {
  std::set<std::uint32_t> out;
  if (hit_lines.empty()) return out;
  auto owners = group_owners(lines);
  for (std::size_t i : hit_lines)
    if (i < owners.size() && owners[i]) out.insert(lines[*owners[i]].n);
  return out;
}

namespace {
// `groups` with every group that holds one of them, so that a group opened for a search hit does
// not stay hidden under a folded one.
std::set<std::uint32_t> with_enclosing_groups(std::span<const api::CheckLogLine> lines, std::set<std::uint32_t> groups) {
  if (groups.empty()) return groups;
  auto owners = group_owners(lines);
  std::set<std::uint32_t> out = groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != api::CheckLogLineKind::Group || !groups.contains(lines[i].n)) continue;
    // Climbs from group to group outward. It may stop at one already in the set: that one either
    // stood in `groups` and gets its own climb, or an earlier climb has already gone on from it.
    for (auto o = owners[i]; o && out.insert(lines[*o].n).second; o = owners[*o]) {
    }
  }
  return out;
}
}  // namespace

std::vector<std::size_t> visible_lines(std::span<const api::CheckLogLine> lines, const std::set<std::uint32_t>& open) {
  auto owners = group_owners(lines);
  // A line shows only when every group around it is open: a folded group hides the groups inside
  // it too. An owner comes before the lines it holds, so one pass in order settles each line.
  std::vector<char> hidden(lines.size(), 0);
  std::vector<std::size_t> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Taking over the owner's hidden flag carries a fold down through all levels: an open group
    // inside a folded one still hides its lines.
    if (const auto& o = owners[i]) hidden[i] = hidden[*o] || !open.contains(lines[*o].n);
    if (!hidden[i]) out.push_back(i);
  }
  return out;
}

// The reader's choice comes first, then a bad end, then a search hit in this step; a step closed
// by hand therefore stays closed even when it has hits.
bool step_is_open(const ExpandedSteps& expanded, std::uint64_t job, const api::CheckStep& step,
                  std::span<const SearchHit> hits) {
  if (auto it = expanded.find({job, step.number}); it != expanded.end()) return it->second;
  if (ended_badly(step.state)) return true;
  return std::any_of(hits.begin(), hits.end(), [&](const SearchHit& h) { return h.job == job && h.step == step.number; });
}

// The pointer leads into `view.runs`, so it lasts only as long as that list is unchanged; null for
// an unknown id.
const api::CheckWorkflowRun* find_run(const api::ChecksView& view, std::uint64_t id) {
  for (const auto& r : view.runs)
    if (r.id == id) return &r;
  return nullptr;
}

// Lays the selected run out from top to bottom: a row per job, under an open job a row per step,
// and under an open step either one note explaining why there are no lines or the visible lines.
// Without a view, a selection or a matching run there are no rows.
RunRows build_run_rows(const RunRowsInput& in) {
  RunRows rows;
  if (!in.view || !in.selected_run) return rows;
  const api::CheckWorkflowRun* run = find_run(*in.view, *in.selected_run);
  if (!run) return rows;
  static const ExpandedJobs no_jobs;
  static const ExpandedSteps no_steps;
  static const OpenGroups no_groups;
  static const JobLogs no_logs;
  const ExpandedJobs& ej = in.expanded_jobs ? *in.expanded_jobs : no_jobs;
  const ExpandedSteps& es = in.expanded_steps ? *in.expanded_steps : no_steps;
  const OpenGroups& og = in.open_groups ? *in.open_groups : no_groups;
  const JobLogs& logs = in.job_logs ? *in.job_logs : no_logs;
  for (std::size_t ji = 0; ji < run->jobs.size(); ++ji) {
    const api::CheckJob& job = run->jobs[ji];
    rows.push_back(RunPageRow::job_row(ji));
    // A closed job is a single row; the end row is added only for open ones.
    if (!job_is_open(ej, job)) continue;
    auto log_it = logs.find(job.id);
    for (std::size_t si = 0; si < job.steps.size(); ++si) {
      const api::CheckStep& step = job.steps[si];
      rows.push_back(RunPageRow::step_row(ji, si));
      if (!step_is_open(es, job.id, step, in.hits)) continue;
      // A log without an entry is treated as one still loading.
      if (log_it == logs.end() || log_it->second.kind == JobLogState::Kind::Loading) {
        rows.push_back(RunPageRow::note_row(ji, si, StepNoteKind::Reading));
        continue;
      }
      if (log_it->second.kind == JobLogState::Kind::Failed) {
        rows.push_back(RunPageRow::note_row(ji, si, StepNoteKind::LoadFailed));
        continue;
      }
      // Loading and Failed have been dealt with above; from here on the code relies on `log` being
      // set.
      const api::CheckJobLog& log = *log_it->second.log;
      if (!log.available) {
        rows.push_back(RunPageRow::note_row(ji, si, unfinished(job.state) ? StepNoteKind::NotYetAvailable : StepNoteKind::NoLongerKept));
        continue;
      }
      // The log's steps are matched by number, because their positions need not agree with the
      // job's steps.
      const api::CheckLogStep* ls = nullptr;
      for (const auto& s : log.steps)
        if (s.number == step.number) { ls = &s; break; }
      if (!ls || ls->lines.empty()) {
        rows.push_back(RunPageRow::note_row(ji, si, StepNoteKind::NoLines));
        continue;
      }
      if (ls->dropped > 0) rows.push_back(RunPageRow::note_row(ji, si, StepNoteKind::Dropped, ls->dropped));
      std::set<std::uint32_t> open;
      // Entries are ordered by job, step and group, so those of this step lie together: start at
      // the first possible one and stop at the first that belongs elsewhere.
      for (auto it = og.lower_bound({job.id, step.number, 0}); it != og.end(); ++it) {
        if (std::get<0>(*it) != job.id || std::get<1>(*it) != step.number) break;
        open.insert(std::get<2>(*it));
      }
      std::vector<std::size_t> hit_lines;
      for (const auto& h : in.hits)
        if (h.job == job.id && h.step == step.number) hit_lines.push_back(h.line);
      // Groups with hits and those around them are added to the reader's open ones, so each hit
      // line that exists is visible while the search lasts.
      open.merge(with_enclosing_groups(ls->lines, groups_with_hits(ls->lines, hit_lines)));
      for (std::size_t li : visible_lines(ls->lines, open)) rows.push_back(RunPageRow::line_row(step.number, ji, li));
    }
    rows.push_back(RunPageRow::end_row(ji));
  }
  return rows;
}

// Describes the change as one replaced stretch: its start, its end in `a`, and the number of rows
// from `b` that take its place. From A B C to A X Y C the result is 1, 2, 2. Equal lists give
// none.
std::optional<RowChange> rows_diff(std::span<const RunPageRow> a, std::span<const RunPageRow> b) {
  if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) return std::nullopt;
  std::size_t m = std::min(a.size(), b.size());
  std::size_t p = 0;
  while (p < m && a[p] == b[p]) ++p;
  // The common end may not reach into the common start, hence the bound m - p. From A A to A A A
  // the start takes both rows, the end takes none, and the result is 2, 2, 1: one row inserted at
  // the end.
  std::size_t s = 0;
  while (s < m - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  return RowChange{p, a.size() - s, b.size() - p - s};
}

// A folded run keeps its own row and leaves out its jobs. The section row appears only when there
// are other checks to put under it; index fields that a kind does not use are 0.
std::vector<TreeRow> tree_rows(const api::ChecksView& view, const std::set<std::uint64_t>& folded_runs) {
  std::vector<TreeRow> rows;
  for (std::size_t r = 0; r < view.runs.size(); ++r) {
    bool open = !folded_runs.contains(view.runs[r].id);
    rows.push_back({TreeRow::Kind::Run, r, 0, 0, open});
    if (open)
      for (std::size_t j = 0; j < view.runs[r].jobs.size(); ++j) rows.push_back({TreeRow::Kind::Job, r, j, 0, false});
  }
  if (!view.others.empty()) {
    rows.push_back({TreeRow::Kind::Section, 0, 0, 0, false});
    for (std::size_t c = 0; c < view.others.size(); ++c) rows.push_back({TreeRow::Kind::Check, 0, 0, c, false});
  }
  return rows;
}

std::optional<std::string> duration_text(std::optional<std::int64_t> start, std::optional<std::int64_t> end, std::int64_t now) {
  if (!start) return std::nullopt;
  return api::check_duration(*start, end, now);
}

namespace {

// The time since `start`, none when it lies ahead of now.
std::int64_t elapsed_ms(std::int64_t start, std::int64_t now) { return now > start ? now - start : 0; }

// An unfinished job's time so far: its own, or its steps' when they add up to more.
std::int64_t unfinished_job_ms(const api::CheckJob& job, std::int64_t now) {
  std::int64_t steps_ms = 0;
  for (const api::CheckStep& step : job.steps) {
    if (!step.started_at) continue;
    // A step still going counts up to now. One whose end is not after its start adds nothing, so
    // the sum cannot shrink.
    const std::int64_t end = step.completed_at.value_or(now);
    if (end > *step.started_at) steps_ms += end - *step.started_at;
  }
  return std::max(job.started_at ? elapsed_ms(*job.started_at, now) : 0, steps_ms);
}

}  // namespace

std::optional<std::string> job_duration_text(const api::CheckJob& job, std::int64_t now) {
  if (!job.started_at) return std::nullopt;
  if (job.completed_at) return api::check_duration(*job.started_at, job.completed_at, now);
  const std::int64_t ms = unfinished_job_ms(job, now);
  if (ms <= elapsed_ms(*job.started_at, now)) return api::check_duration(*job.started_at, std::nullopt, now);
  // The steps add up to more than the time since the job's start, so the length itself is passed,
  // as a span from 0 to `ms`.
  return api::check_duration(0, ms, 0);
}

std::optional<std::string> run_duration_text(const api::CheckWorkflowRun& run, std::int64_t now) {
  if (!run.started_at) return std::nullopt;
  // A run that is no longer unfinished is measured up to its last update.
  if (!unfinished(run.state)) return api::check_duration(*run.started_at, run.updated_at, now);
  std::int64_t jobs_ms = 0;
  for (const api::CheckJob& job : run.jobs) {
    if (!job.started_at) continue;
    // The longest job counts, not the sum. If the run started 1 second ago and one of its jobs has
    // taken 4 seconds, the run shows 4 seconds.
    jobs_ms = std::max(jobs_ms, job.completed_at ? (*job.completed_at > *job.started_at ? *job.completed_at - *job.started_at : 0)
                                                 : unfinished_job_ms(job, now));
  }
  if (jobs_ms <= elapsed_ms(*run.started_at, now)) return api::check_duration(*run.started_at, std::nullopt, now);
  return api::check_duration(0, jobs_ms, 0);
}

// Returns byte ranges with the end excluded, left to right and without overlap: "aa" in "aaaa"
// gives 0-2 and 2-4. An empty query has to return early, as the search would never move on.
std::vector<std::pair<std::size_t, std::size_t>> find_matches(std::string_view text, std::string_view query) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (query.empty()) return out;
  // Folding keeps the byte length, so offsets found in the copies are valid in the original text.
  std::string t = ascii_lower(text), q = ascii_lower(query);
  for (std::size_t at = t.find(q); at != std::string::npos; at = t.find(q, at + q.size())) out.emplace_back(at, at + q.size());
  return out;
}

// Looks for the largest number instead of trusting the last line. No lines give the width of "0",
// which is 1.
std::size_t line_number_digits(std::span<const api::CheckLogLine> lines) {
  std::uint32_t top = 0;
  for (const auto& l : lines) top = std::max(top, l.n);
  return std::to_string(top).size();
}

bool span_is_styled(const api::CheckLogSpan& s) {
  auto colour = [](const std::optional<api::CheckLogColor>& c) {
    // A colour counts only when it resolves to a terminal colour or an RGB value; one that is
    // merely present styles nothing.
    return c && (c->terminal_color() || c->rgb());
  };
  return colour(s.fg) || s.dim || colour(s.bg) || s.bold || s.italic || s.underline;
}

// Cuts the line wherever a style or a match begins or ends, then asks for each piece which of them
// cover it. With "abcdef" styled over 0-4 and matched over 2-6, the pieces are 0-2 styled, 2-4
// both, and 4-6 matched.
std::vector<LinePiece> line_pieces(const api::CheckLogLine& line, std::string_view query) {
  const std::string_view text = line.text;
  struct Styled {
    std::size_t start, end, span;
  };
  std::vector<Styled> styles;
  if (line.spans) {
    std::size_t p = 0;
    for (std::size_t i = 0; i < line.spans->size(); ++i) {
      const auto& s = (*line.spans)[i];
      std::size_t start = p, end = p + s.text.size();
      // Spans carry no offsets, so their place is the sum of the lengths before them. This has to
      // advance before a span can be skipped, or all later ones would shift.
      p = end;
      // A range the hub cut inside a character would split it: it styles nothing.
      if (end > text.size() || !unicode_text::is_boundary(text, start) || !unicode_text::is_boundary(text, end)) continue;
      if (end > start && span_is_styled(s)) styles.push_back({start, end, i});
    }
  }
  // Trimmed as in step_hits, so the marked text agrees with the lines listed as hits.
  auto matches = find_matches(text, unicode_text::trim(query));
  std::vector<std::size_t> points{0, text.size()};
  for (const auto& s : styles) points.insert(points.end(), {s.start, s.end});
  for (const auto& [a, b] : matches) points.insert(points.end(), {a, b});
  std::sort(points.begin(), points.end());
  // Without repeated points no piece is empty. An empty line is left with the single point 0 and
  // so gives no pieces.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<LinePiece> out;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    std::size_t a = points[k], b = points[k + 1];
    LinePiece piece{a, b, std::nullopt, false};
    for (const auto& s : styles)
      if (s.start <= a && b <= s.end) { piece.span = s.span; break; }
    for (const auto& [ma, mb] : matches)
      if (ma <= a && b <= mb) { piece.match = true; break; }
    // Neighbours alike merge, so an unstyled line is one piece.
    if (!out.empty() && out.back().span == piece.span && out.back().match == piece.match) out.back().end = b;
    else out.push_back(piece);
  }
  return out;
}

// `column` is both input and output: a caller that passes the pieces of a line one after another
// keeps the tab stops of the whole line.
std::string expand_log_tabs(std::string_view text, std::size_t& column) {
  constexpr std::size_t kTabStop = 8;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      // Always moves to the next stop, also from a stop itself: column 3 goes to 8 with five
      // spaces, and column 8 goes to 16 with eight.
      const std::size_t to = (column / kTabStop + 1) * kTabStop;
      out.append(to - column, ' ');
      column = to;
      continue;
    }
    out.push_back(c);
    // A character counts once, at its first byte.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
  }
  return out;
}

std::size_t log_line_columns(std::string_view text) {
  // Without tabs the width is the number of characters, so no expanded copy is built.
  if (text.find('\t') == std::string_view::npos) return unicode_text::char_count(text);
  std::size_t column = 0;
  expand_log_tabs(text, column);
  return column;
}

// Never negative: 100 characters give 730 - 320 = 410, while 43 give 313.9 and therefore 0.
float extra_log_width(std::size_t longest_chars) {
  float w = static_cast<float>(longest_chars) * 7.3f - 320.0f;
  return w > 0 ? w : 0.0f;
}

// Accepts just these two prefixes, in lower case; an empty or relative address gives false.
bool opens_in_browser(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace pull_checks
