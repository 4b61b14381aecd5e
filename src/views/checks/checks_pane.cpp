// The checks pane's state: loading and reloading the checks, the selection across loads, a run
// picked from outside, re-runs, the log search, the open and closed rows and the job logs.
#include "views/checks/checks_pane.h"

#include <algorithm>
#include <chrono>

#include "views/ui/common.h"

namespace pull_checks {

using Self = gui::WeakEntity<ChecksPane>;

namespace {
// Both delays rest on this one tick, because the refresh loop wakes at this pace and decides each
// time whether to load.
constexpr auto kRefreshTick = std::chrono::seconds(5);
constexpr std::uint32_t kIdleTicks = 12;  // one minute of ticks
}  // namespace

// The work starts here rather than in the constructor: weak_entity() needs the entity to exist, so
// a pane built directly neither loads nor refreshes until told to.
gui::Entity<ChecksPane> ChecksPane::make(gui::App& cx, api::ApiClient client, std::string space_id, std::uint32_t number) {
  auto pane = cx.new_entity<ChecksPane>(
      [&](gui::Context<ChecksPane>&) { return ChecksPane(std::move(client), std::move(space_id), number); });
  pane.update(cx, [](ChecksPane& me, gui::Context<ChecksPane>& c) {
    me.self_ = c.weak_entity();
    me.start_refresh(c);
    me.load(c);
  });
  return pane;
}

// The list starts with 0 items to match the empty run_rows, since later splices count from that
// state. Its 600 px distance is scaled by the zoom at construction time.
ChecksPane::ChecksPane(api::ApiClient client, std::string space, std::uint32_t number)
    : space_id(std::move(space)), number(number), run_list(0, nullptr, gui::px(600 * ui::zoom())), client_(std::move(client)) {}

// Runs one endless loop per pane: sleep, look at the last loaded view, perhaps call load, and stop
// once the weak handle no longer reaches the pane.
void ChecksPane::start_refresh(gui::Context<ChecksPane>& cx) {
  refresh_task_ = cx.spawn([](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    std::uint32_t counter = 0;
    while (true) {
      co_await acx.timer(kRefreshTick);
      ++counter;
      bool alive = self.update(acx, [&](ChecksPane& me, gui::Context<ChecksPane>& c) {
        // Ticks 12, 24, 36 and so on are due whatever the state. This is also how a failed first
        // load gets tried again, as no view exists then for the checks below to look at.
        bool due = counter % kIdleTicks == 0;
        if (const api::ChecksView* v = me.checks.loaded()) {
          auto busy = [](api::CheckRunState s) { return unfinished(s); };
          for (const auto& r : v->runs) {
            // One unfinished run, job or other check is enough to make this tick due.
            due = due || busy(r.state);
            for (const auto& j : r.jobs) due = due || busy(j.state);
          }
          for (const auto& o : v->others) due = due || busy(o.state);
        }
        if (due) me.load(c);
      });
      if (!alive) co_return;
    }
  });
}

namespace {

// A failure's own text, but never the JSON reader's message ("missing field `runs` at line 1
// column 2") for an answer that could not be read.
std::string shown_error(std::string_view action, const api::Failure& failure) {
  return failure.unreadable ? api::failure_text(action, failure) : failure.message;
}

}  // namespace

// Copies the client, space and number into the task so the request can run in the background
// without touching the pane. The answer comes back through the weak handle and is dropped if the
// pane is gone.
void ChecksPane::load(gui::Context<ChecksPane>& cx) {
  ++loads_started;
  cx.spawn([client = client_, space = space_id, number = number](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client, space, number] { return client.get_space_pull_request_checks(space, number); });
    api::Result<api::ChecksView> answer = co_await std::move(job);
    self.update(acx, [&](ChecksPane& me, gui::Context<ChecksPane>& c) { me.apply_load(std::move(answer), c); });
  }).detach();
}

// Merges an answer into the pane without disturbing what the user is looking at: a selected run
// that still exists stays selected, and open rows and finished logs are kept.
void ChecksPane::apply_load(api::Result<api::ChecksView> result, gui::Context<ChecksPane>& cx) {
  if (!result) {
    // After one success a failed reload changes neither the kind nor the view, so the old checks
    // stay on show instead of an error.
    if (checks.kind != ChecksLoad::Kind::Loaded) {
      checks.kind = ChecksLoad::Kind::Failed;
      checks.error = shown_error("Could not load the checks", result.error());
    }
    cx.notify();
    return;
  }
  api::ChecksView view = std::move(*result);
  // Looks in the new view, not the stored one, so a run that has vanished from the answer is
  // replaced by the default pick, or by no selection when there is none.
  if (!(selected_run && find_run(view, *selected_run))) {
    if (auto pick = default_selection(view.runs)) {
      selected_run = pick->run;
      reveal_job = pick->job;
    } else {
      selected_run.reset();
      reveal_job.reset();
    }
  }
  // A log read while its job ran is read again once the job has ended.
  for (const auto& r : view.runs)
    for (const auto& j : r.jobs) {
      if (unfinished(j.state)) continue;
      auto it = job_logs.find(j.id);
      // Erasing the entry is what triggers the new read, because fetch_job_logs requests only logs
      // that have no entry. Failed and loading entries are left alone here.
      if (it != job_logs.end() && it->second.loaded_log() && !it->second.log->complete) job_logs.erase(it);
    }
  checks.kind = ChecksLoad::Kind::Loaded;
  checks.view = std::move(view);
  checks.error.clear();
  // Must follow the assignments above: it reads checks.loaded() and would leave the selection
  // pending if the kind were not yet Loaded.
  apply_pending_selection(cx);
  cx.notify();
}

void ChecksPane::show_selection(CheckSelection selection, gui::Context<ChecksPane>& cx) {
  pending_selection = selection;
  apply_pending_selection(cx);
}

void ChecksPane::scroll_row_to_top(std::size_t row) { run_list.scroll_to(gui::ListState::ScrollTop{row, gui::px(0)}); }

// Picking the run already selected returns early and keeps the scroll position and the current
// hit. For another run they are reset, as a hit index counts only within one run's hits.
void ChecksPane::select_run(std::uint64_t run, gui::Context<ChecksPane>& cx) {
  if (selected_run == run) return;
  selected_run = run;
  current_hit.reset();
  *log_offset = 0;
  scroll_row_to_top(0);
  cx.notify();
}

void ChecksPane::apply_pending_selection(gui::Context<ChecksPane>& cx) {
  const api::ChecksView* view = checks.loaded();
  if (!view) return;
  // Taken only once a view is loaded, so an earlier request survives until then. It is used up
  // even if it resolves to nothing, and later reloads do not bring it back.
  std::optional<CheckSelection> wanted = std::exchange(pending_selection, std::nullopt);
  if (!wanted) return;
  std::optional<CheckSelection> resolved = resolve_selection(view->runs, *wanted);
  if (!resolved) return;
  if (selected_run != resolved->run) select_run(resolved->run, cx);
  if (resolved->job) {
    expanded_jobs[*resolved->job] = true;
    retry_failed_log(*resolved->job);
    // Drops the user's open and closed choices for this job's steps, whose keys are pairs of job
    // and step, so the job appears in its default form.
    std::erase_if(expanded_steps, [&](const auto& e) { return e.first.first == *resolved->job; });
  }
  reveal_job = resolved->job;
  cx.notify();
}

void ChecksPane::rerun(std::uint64_t run, gui::Context<ChecksPane>& cx) {
  // One flag covers the whole pane: while a re-run request is under way, a request for any other
  // run is ignored too.
  if (rerunning) return;
  rerunning = true;
  rerun_error.reset();
  cx.notify();
  cx.spawn([client = client_, space = space_id, number = number, run](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client, space, number, run] { return client.post_space_pull_request(space, number, run); });
    api::Result<void> answer = co_await std::move(job);
    self.update(acx, [&](ChecksPane& me, gui::Context<ChecksPane>& c) {
      // Cleared on success and on failure alike, otherwise the guard above would block every later
      // re-run.
      me.rerunning = false;
      if (!answer) me.rerun_error = answer.error().message;
      else me.load(c);
      c.notify();
    });
  }).detach();
}

void ChecksPane::on_search_event(const kit::EditorEvent& event, gui::Context<ChecksPane>& cx) {
  switch (event.kind) {
    case kit::EditorEvent::Kind::Change:
      if (search_input) log_query = search_input->read(cx).text();
      // The old index belongs to the old query's hits; without it the next Enter starts at the
      // first hit.
      current_hit.reset();
      cx.notify();
      break;
    case kit::EditorEvent::Kind::Enter: next_hit(cx); break;
    case kit::EditorEvent::Kind::Focus:
    case kit::EditorEvent::Kind::Blur: break;
  }
}

std::vector<SearchHit> ChecksPane::search_hits() const {
  const api::ChecksView* view = checks.loaded();
  if (!view || !selected_run) return {};
  const api::CheckWorkflowRun* run = find_run(*view, *selected_run);
  if (!run) return {};
  return run_hits(*run, job_logs, log_query);
}

// Steps to the following hit, opens the job and step that hold it, then finds its row and scrolls
// there.
void ChecksPane::next_hit(gui::Context<ChecksPane>& cx) {
  const api::ChecksView* view = checks.loaded();
  if (!view || !selected_run) return;
  const api::CheckWorkflowRun* run = find_run(*view, *selected_run);
  if (!run) return;
  std::vector<SearchHit> hits = run_hits(*run, job_logs, log_query);
  if (hits.empty()) return;
  // Wraps at the end: with 3 hits the index goes from none to 0, 1, 2 and back to 0.
  current_hit = current_hit ? (*current_hit + 1) % hits.size() : 0;
  // A copy, because the vector is assigned anew below.
  const SearchHit hit = hits[*current_hit];
  expanded_jobs[hit.job] = true;
  expanded_steps[{hit.job, hit.step}] = true;
  // A line inside a closed job or step has no row to scroll to, so the rows are rebuilt after
  // opening both and before run_rows is searched.
  rebuild_rows();
  hits = search_hits();
  if (*current_hit < hits.size()) {
    const SearchHit& h = hits[*current_hit];
    for (std::size_t ji = 0; ji < run->jobs.size(); ++ji) {
      if (run->jobs[ji].id != h.job) continue;
      const RunRows& rows = *run_rows;
      for (std::size_t m = 0; m < rows.size(); ++m)
        if (rows[m] == RunPageRow::line_row(h.step, ji, h.line)) {
          // Leaves four rows of context above the hit: row 10 puts row 6 at the top, while rows 0
          // to 3 scroll to the start.
          scroll_row_to_top(m < 4 ? 0 : m - 4);
          break;
        }
      break;
    }
  }
  cx.notify();
}

// Sideways movement wins; vertical movement counts only with shift held, and otherwise the event
// is refused. A handled event returns true even when the log is already at its end.
bool ChecksPane::scroll_log(const gui::ScrollWheelEvent& event, float max_offset, gui::Context<ChecksPane>& cx) {
  const float z = ui::zoom();
  const gui::Point<gui::Pixels> d = event.delta.to_pixels(gui::px(20 * z));
  float delta = d.x.value;
  if (delta == 0) {
    if (!event.modifiers.shift) return false;
    delta = d.y.value;
  }
  // The offset is kept in unzoomed pixels: at zoom 2, a delta of -30 moves it from 10 to 25. The
  // inner max keeps the upper bound from falling below 0, which std::clamp requires.
  float next = std::clamp(*log_offset - delta / z, 0.0f, std::max(0.0f, max_offset));
  if (next != *log_offset) {
    *log_offset = next;
    cx.notify();
  }
  return true;
}

// A folded run unfolds, and an unfolded one folds only if it was already selected, so the first
// click on another run just selects it. The fold test must therefore come before select_run.
void ChecksPane::click_run(std::uint64_t run, gui::Context<ChecksPane>& cx) {
  if (folded_runs.contains(run)) folded_runs.erase(run);
  else if (selected_run == run) folded_runs.insert(run);
  select_run(run, cx);
  // Needed besides the one in select_run, which returns early when only the folding changed.
  cx.notify();
}

void ChecksPane::click_job(std::uint64_t run, std::uint64_t job, gui::Context<ChecksPane>& cx) {
  select_run(run, cx);
  expanded_jobs[job] = true;
  retry_failed_log(job);
  // Cancels a waiting reveal, which could otherwise scroll away from the clicked job when its log
  // arrives.
  reveal_job.reset();
  rebuild_rows();
  if (const api::ChecksView* view = checks.loaded())
    if (const api::CheckWorkflowRun* r = find_run(*view, run))
      for (std::size_t ji = 0; ji < r->jobs.size(); ++ji)
        if (r->jobs[ji].id == job) {
          const RunRows& rows = *run_rows;
          auto it = std::find(rows.begin(), rows.end(), RunPageRow::job_row(ji));
          if (it != rows.end()) scroll_row_to_top(static_cast<std::size_t>(it - rows.begin()));
          break;
        }
  cx.notify();
}

void ChecksPane::toggle_job(std::uint64_t job, gui::Context<ChecksPane>& cx) {
  bool open = false;  // a job that cannot be found is stored as open
  if (const api::ChecksView* view = checks.loaded(); view && selected_run)
    if (const api::CheckWorkflowRun* r = find_run(*view, *selected_run))
      for (const auto& j : r->jobs)
        if (j.id == job) open = job_is_open(expanded_jobs, j);
  // Stores an explicit choice, which starts from what job_is_open reports rather than from the map
  // alone, as a job may have no entry yet.
  expanded_jobs[job] = !open;
  if (!open) retry_failed_log(job);
  cx.notify();
}

void ChecksPane::toggle_step(std::uint64_t job, std::uint32_t step, bool shown_open, gui::Context<ChecksPane>& cx) {
  expanded_steps[{job, step}] = !shown_open;
  cx.notify();
}

void ChecksPane::toggle_log_group(std::uint64_t job, std::uint32_t step, std::uint32_t n, gui::Context<ChecksPane>& cx) {
  auto key = std::make_tuple(job, step, n);
  // erase returns the number of keys removed, so 0 means the group was not in the set and is now
  // added.
  if (!open_groups.erase(key)) open_groups.insert(key);
  cx.notify();
}

void ChecksPane::fetch_job_logs(gui::Context<ChecksPane>& cx) {
  const api::ChecksView* view = checks.loaded();
  if (!view || !selected_run) return;
  const api::CheckWorkflowRun* run = find_run(*view, *selected_run);
  if (!run) return;
  for (const auto& job : run->jobs) {
    // Any entry blocks a request, including a loading or failed one. Repeated calls thus neither
    // duplicate a request nor hammer a failing log; retry_failed_log clears the way for another
    // attempt.
    if (!job_is_open(expanded_jobs, job) || job_logs.contains(job.id)) continue;
    // Set before the task is spawned so that the next call already sees the entry.
    job_logs[job.id] = JobLogState::loading();
    cx.spawn([client = client_, space = space_id, number = number, id = job.id](Self self, gui::AsyncApp acx) -> gui::Task<void> {
      auto task = acx.background_spawn([client, space, number, id] {
        return client.get_space_pull_request_check_job_log(space, number, id);
      });
      api::Result<api::CheckJobLog> answer = co_await std::move(task);
      self.update(acx, [&](ChecksPane& me, gui::Context<ChecksPane>& c) { me.apply_job_log(id, std::move(answer), c); });
    }).detach();
  }
}

void ChecksPane::apply_job_log(std::uint64_t job, api::Result<api::CheckJobLog> result, gui::Context<ChecksPane>& cx) {
  if (result) job_logs[job] = JobLogState::loaded(std::make_shared<const api::CheckJobLog>(std::move(*result)));
  else job_logs[job] = JobLogState::failed(shown_error("Could not read the log", result.error()));
  cx.notify();
}

void ChecksPane::retry_failed_log(std::uint64_t job) {
  if (auto it = job_logs.find(job); it != job_logs.end() && it->second.kind == JobLogState::Kind::Failed) job_logs.erase(it);
}

// Can be called repeatedly: until the checks and the job's log are loaded it returns with
// reveal_job still set, then it scrolls at most once. The rows must already include the log's
// lines.
void ChecksPane::reveal_pending_job() {
  if (!reveal_job) return;
  const api::ChecksView* view = checks.loaded();
  if (!view || view->runs.empty() || !selected_run) return;
  const api::CheckWorkflowRun* run = find_run(*view, *selected_run);
  if (!run) return;
  std::optional<std::size_t> index;
  for (std::size_t ji = 0; ji < run->jobs.size(); ++ji)
    if (run->jobs[ji].id == *reveal_job) index = ji;
  if (!index) {
    reveal_job.reset();
    return;
  }
  const api::CheckJob& job = run->jobs[*index];
  auto it = job_logs.find(job.id);
  if (it == job_logs.end() || !it->second.loaded_log()) return;
  const api::CheckJobLog& log = *it->second.log;
  const RunRows& rows = *run_rows;
  // Cleared before the search, so a missing row does not cause another attempt that would pull the
  // user's scroll position back.
  reveal_job.reset();
  const api::CheckStep* failed = nullptr;
  // Only the first step that ended badly is considered, even if later ones did too.
  for (const auto& s : job.steps)
    if (ended_badly(s.state)) { failed = &s; break; }
  if (failed)
    for (const auto& ls : log.steps) {
      if (ls.number != failed->number) continue;
      for (std::size_t li = 0; li < ls.lines.size(); ++li) {
        if (ls.lines[li].kind != api::CheckLogLineKind::Error) continue;
        auto row = std::find(rows.begin(), rows.end(), RunPageRow::line_row(ls.number, *index, li));
        if (row != rows.end()) {
          auto p = static_cast<std::size_t>(row - rows.begin());
          // Keeps eight rows above the error: row 20 puts row 12 at the top, row 5 gives 0.
          scroll_row_to_top(p < 8 ? 0 : p - 8);
        }
        return;
      }
      break;
    }
  // Reached when no step ended badly or that step's log has no error line; the job's header is
  // shown instead.
  auto head = std::find(rows.begin(), rows.end(), RunPageRow::job_row(*index));
  if (head != rows.end()) scroll_row_to_top(static_cast<std::size_t>(head - rows.begin()));
}

// Compares the new rows with run_rows and passes only the changed range to the list. The list's
// item count and run_rows must move together, so both are updated here, and neither is touched
// when nothing changed.
bool ChecksPane::rebuild_rows(const std::vector<SearchHit>* given) {
  std::vector<SearchHit> found;
  if (!given) found = search_hits();
  const std::vector<SearchHit>& hits = given ? *given : found;
  RunRowsInput in{checks.loaded(), selected_run, &expanded_jobs, &expanded_steps, &open_groups, &job_logs, hits};
  RunRows rows = build_run_rows(in);
  std::optional<RowChange> change = rows_diff(*run_rows, rows);
  if (!change) return false;
  // With no earlier rows there is no position worth keeping, so the list starts over at the top
  // with the full count.
  if (run_rows->empty()) {
    scroll_row_to_top(0);
    run_list.reset(rows.size());
  } else {
    run_list.splice(change->start, change->old_end, change->new_count);
  }
  run_rows = std::make_shared<const RunRows>(std::move(rows));
  return true;
}

}  // namespace pull_checks
