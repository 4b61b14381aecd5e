#pragma once
// The checks pane of a pull or merge request page: the CI workflow runs of the request's head
// commit as a tree of runs and jobs beside the page of the picked run, whose jobs open into steps
// and log lines with a log search, and the re-run of failed jobs.
//
// The page makes it the first time its Checks tab opens and keeps it; it draws it as a view:
//
//   auto pane = pull_checks::ChecksPane::make(cx, client, space_id, number);
//   pane.update(cx, [&](auto& p, auto& c) { p.show_selection(selection, c); });  // a picked run/job
//   ... .child(gui::AnyView(pane))
//
// The pane reloads by itself: every 5 s while anything runs or waits, every 60 s otherwise.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/checks/pull_checks.h"

namespace pull_checks {

// The load state of the checks.
struct ChecksLoad {
  enum class Kind : std::uint8_t { Loading, Loaded, Failed };
  Kind kind = Kind::Loading;
  api::ChecksView view;  // Loaded: the last answer that arrived without error
  std::string error;     // Failed: kept only while nothing has loaded
  const api::ChecksView* loaded() const { return kind == Kind::Loaded ? &view : nullptr; }
};

// What the rows of the run page read, packed once per render and shared with the row builder.
struct RunSnapshot {
  api::CheckWorkflowRun run;
  std::vector<bool> job_open;
  JobLogs logs;  // the run's loaded and failed logs (loaded ones shared, not copied)
  ExpandedSteps expanded_steps;
  OpenGroups open_groups;
  std::string query;  // trimmed
  std::set<SearchHit> hits;
  std::optional<SearchHit> current;
  std::shared_ptr<const RunRows> rows;
  float log_offset = 0;
  std::int64_t now = 0;
};

class ChecksPane {
 public:
  static gui::Entity<ChecksPane> make(gui::App& cx, api::ApiClient client, std::string space_id, std::uint32_t number);
  ChecksPane(api::ApiClient client, std::string space_id, std::uint32_t number);

  // A run and job picked from outside: applied now when the checks are loaded, else after the
  // first load that succeeds.
  void show_selection(CheckSelection selection, gui::Context<ChecksPane>& cx);

  void load(gui::Context<ChecksPane>& cx);
  void apply_load(api::Result<api::ChecksView> result, gui::Context<ChecksPane>& cx);
  void select_run(std::uint64_t run, gui::Context<ChecksPane>& cx);
  void apply_pending_selection(gui::Context<ChecksPane>& cx);
  void rerun(std::uint64_t run, gui::Context<ChecksPane>& cx);
  void on_search_event(const kit::EditorEvent& event, gui::Context<ChecksPane>& cx);
  void next_hit(gui::Context<ChecksPane>& cx);
  // The sideways wheel over the log; false when the event is left to the list.
  bool scroll_log(const gui::ScrollWheelEvent& event, float max_offset, gui::Context<ChecksPane>& cx);
  void click_run(std::uint64_t run, gui::Context<ChecksPane>& cx);
  void click_job(std::uint64_t run, std::uint64_t job, gui::Context<ChecksPane>& cx);
  void toggle_job(std::uint64_t job, gui::Context<ChecksPane>& cx);
  void toggle_step(std::uint64_t job, std::uint32_t step, bool shown_open, gui::Context<ChecksPane>& cx);
  void toggle_log_group(std::uint64_t job, std::uint32_t step, std::uint32_t n, gui::Context<ChecksPane>& cx);

  // Starts the log loads of the selected run's open jobs that have none yet.
  void fetch_job_logs(gui::Context<ChecksPane>& cx);
  // Stores the answer of a job's log request in place of whatever the job had.
  void apply_job_log(std::uint64_t job, api::Result<api::CheckJobLog> result, gui::Context<ChecksPane>& cx);
  // Scrolls to the first error of the job to reveal once its log is there.
  void reveal_pending_job();
  std::vector<SearchHit> search_hits() const;
  // Rebuilds the run page rows (with the given hits, else the current ones) and splices the
  // list; whether anything changed.
  bool rebuild_rows(const std::vector<SearchHit>* hits = nullptr);

  gui::AnyElement render(gui::Window& window, gui::Context<ChecksPane>& cx);

  // What the views draw (read by tests too).
  std::optional<std::uint64_t> selected_run, reveal_job;
  std::optional<std::size_t> current_hit;
  std::optional<CheckSelection> pending_selection;
  std::string space_id;
  std::uint32_t number = 0;
  std::string log_query;
  std::optional<std::string> rerun_error;
  bool rerunning = false;
  ChecksLoad checks;
  std::set<std::uint64_t> folded_runs;
  ExpandedJobs expanded_jobs;
  ExpandedSteps expanded_steps;
  OpenGroups open_groups;
  JobLogs job_logs;
  gui::ListState run_list;
  float run_list_zoom = 0;  // the zoom its rows' heights were measured at
  std::shared_ptr<const RunRows> run_rows = std::make_shared<const RunRows>();
  std::shared_ptr<float> log_offset = std::make_shared<float>(0.0f);
  gui::UniformListScrollHandle tree_scroll;
  std::optional<gui::Entity<kit::TextEditor>> search_input;
  std::uint32_t loads_started = 0;
  // The run page's header buttons show only their icons while their labels do not fit; they
  // take their labels back once the page is `full_header_width` wide (pixels at 100 %).
  bool compact_header = false;
  float full_header_width = 0;
  float run_page_left = 0, run_page_width = 0, last_button_right = 0, header_overflow = 0;  // the last layout's
  // Asks for another frame when the last layout calls for the other form of the header.
  void check_header_fit(gui::Window& window);

 private:
  friend struct PaneAccess;
  api::ApiClient client_;
  gui::Task<void> refresh_task_;
  gui::Subscription search_subscription_;
  gui::WeakEntity<ChecksPane> self_;
  std::shared_ptr<const RunSnapshot> snapshot_;  // the last render's, for the list's rows
  std::vector<SearchHit> frame_hits_;            // this render's search hits, found once

  void start_refresh(gui::Context<ChecksPane>& cx);
  // A job the user asks for again (opens it, picks it in the tree or from outside) reads its log
  // again when the last read failed.
  void retry_failed_log(std::uint64_t job);
  void scroll_row_to_top(std::size_t row);
  gui::AnyElement render_loaded(const api::ChecksView& view, gui::Window& window, gui::Context<ChecksPane>& cx);
  gui::AnyElement render_run_page(const api::ChecksView& view, const api::CheckWorkflowRun& run, gui::Window& window,
                                  gui::Context<ChecksPane>& cx);
};

// The pane's message: centred 13 px subtle text with room around it.
gui::Div pane_message(gui::SharedString text);

// The tree of runs, jobs and other checks; one row per index, built for the visible range.
struct TreeSnapshot {
  std::optional<std::uint64_t> selected_run;
  std::vector<TreeRow> rows;
  std::vector<api::CheckWorkflowRun> runs;
  std::vector<api::PullRequestCheck> others;
  bool supported = false, can_rerun = false;
  std::int64_t now = 0;
};
gui::AnyElement render_tree_row(const TreeSnapshot& snapshot, std::size_t index, const gui::WeakEntity<ChecksPane>& pane);

// One row of the run page: job header, step, note, divider or log line.
gui::AnyElement render_run_row(const RunSnapshot& snapshot, std::size_t index, float extra_width,
                               const gui::WeakEntity<ChecksPane>& pane);

// The colour of a log span's colour value: one of the theme's sixteen terminal colours, or a
// "#rrggbb" text; none for anything else.
std::optional<gui::Hsla> span_color(const api::CheckLogColor& color);

}  // namespace pull_checks
