// The checks pane's layout: the loading skeleton, the failure and empty messages, the tree column
// and the run page with its header, log search, re-run and forge buttons and its list of rows.
#include <algorithm>
#include <chrono>

#include "kit/scrollbar.h"
#include "kit/theme.h"
#include "base/unicode_text.h"
#include "views/checks/checks_pane.h"
#include "views/ui/buttons.h"
#include "views/ui/checks_hint.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"
#include "views/ui/zoomed_input.h"

namespace pull_checks {

using gui::px;
using ui::zpx;
using Self = gui::WeakEntity<ChecksPane>;

namespace {

// Wall-clock milliseconds since the Unix epoch. A steady clock would not do: it has no fixed
// epoch, so a job's recorded start time could not be subtracted from it to give a running
// duration.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Shared by the skeleton, the tree column and the run page, so that their header lines meet at one
// height. The height follows the zoom while the border stays 1 px; flex_none keeps a short column
// from squeezing it. Callers add their own padding and gap.
gui::Div header_bar() {
  const auto& p = ui::pal();
  return gui::div().h(zpx(40)).flex_none().flex().flex_row().items_center().border_b(px(1)).border_color(p.panel_line);
}

// Repeats the loaded layout's measures (a tree of 264 px capped at half the pane, 40 px headers),
// so that the columns stay put when the checks arrive. A change to those sizes in render_loaded
// has to be made here too.
gui::AnyElement skeleton() {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto tree = gui::div().w(zpx(264)).max_w(gui::relative(0.5f)).flex_none().overflow_hidden().flex().flex_col().border_r(px(1))
                  .border_color(p.panel_line);
  tree.child(header_bar().px_(zpx(12)).child(ui::placeholder_line(12 * z, 110 * z, ui::inset_fill())));
  auto rows = gui::div().py(zpx(6)).flex().flex_col();
  const float widths[] = {132, 96, 120, 140, 88, 110};
  // Rows 0 and 3 are indented by 12 px and the others by 24, which looks like two runs with two
  // jobs each. The loop indexes widths, so its bound must not exceed the six entries there.
  for (int n = 0; n < 6; ++n)
    rows.child(gui::div().h(zpx(28)).flex().flex_row().items_center().gap(zpx(6)).pl(zpx(n % 3 == 0 ? 12 : 24))
                   .child(ui::placeholder_block(14, 14))
                   .child(ui::placeholder_line(13 * z, widths[n] * z, ui::inset_fill())));
  tree.child(std::move(rows));
  auto right = gui::div().flex_1().min_w_0().flex().flex_col();
  right.child(header_bar().gap(zpx(8)).px_(zpx(16)).child(ui::placeholder_block(14, 14))
                  .child(ui::placeholder_line(12 * z, 160 * z, ui::inset_fill())));
  for (float w : {150.0f, 120.0f, 180.0f})
    right.child(header_bar().gap(zpx(8)).px_(zpx(12)).child(ui::caret(false)).child(ui::placeholder_block(14, 14))
                    .child(ui::placeholder_line(12 * z, w * z, ui::inset_fill())));
  return gui::div().id("pr-checks-loading").flex().flex_row().flex_1().min_h(px(0)).child(std::move(tree)).child(std::move(right));
}

std::string tree_header(const api::ChecksView& view) {
  if (!view.supported) return "Pipelines";
  if (view.runs.size() == 1) return "1 workflow run";
  return std::to_string(view.runs.size()) + " workflow runs";
}

}  // namespace

// Called by both layout probes of render_run_page. It only records the overflow and asks for a
// redraw; the next render_run_page switches compact_header, because the header's elements are
// already built when the probes run.
void ChecksPane::check_header_fit(gui::Window& window) {
  // What the last button needs past the page's right edge, its 16 px padding included.
  const float overflow = compact_header ? 0.0f : std::max(0.0f, last_button_right + 16 - (run_page_left + run_page_width));
  // The two directions use different tests. Icons alone leave no overflow to measure, so the way
  // back compares the page with the width the full header was found to need. The half pixel
  // absorbs rounding, which would otherwise cause needless redraws.
  const bool flip = compact_header ? run_page_width >= full_header_width : overflow > 0.5f;
  header_overflow = overflow;
  if (flip) window.refresh();
}

gui::Div pane_message(gui::SharedString text) {
  const auto& p = ui::pal();
  return gui::div().flex_1().w_full().px_(zpx(16)).py(zpx(40)).flex().flex_col().items_center().text_size(zpx(13))
      .text_color(p.fg_subtle).child(std::move(text));
}

gui::AnyElement ChecksPane::render(gui::Window& window, gui::Context<ChecksPane>& cx) {
  auto frame = gui::div().id("pr-checks").size_full().flex().flex_col().min_h(px(0));
  switch (checks.kind) {
    case ChecksLoad::Kind::Loading: return frame.child(skeleton());
    case ChecksLoad::Kind::Failed: return frame.child(pane_message(gui::SharedString(checks.error)).id("pr-checks-message"));
    case ChecksLoad::Kind::Loaded: break;
  }
  const api::ChecksView& view = checks.view;
  if (view.runs.empty() && view.others.empty())
    return frame.child(pane_message(view.supported ? gui::SharedString("No checks ran on this commit.") : gui::SharedString("This merge request has no pipeline."))
                           .id("pr-checks-message"));
  return frame.child(render_loaded(view, window, cx));
}

// The order of the first calls matters: the search hits are found first, the rows are rebuilt from
// them, and only then can a pending job be revealed among the rows. render_run_page reads
// frame_hits_ and run_rows afterwards and so must come last.
gui::AnyElement ChecksPane::render_loaded(const api::ChecksView& view, gui::Window& window, gui::Context<ChecksPane>& cx) {
  const auto& p = ui::pal();
  const std::int64_t now = now_ms();
  // selected_run can name a run that the current view no longer holds; find_run is asked so that
  // logs are fetched only for a run that will be shown.
  if (!view.runs.empty() && selected_run && find_run(view, *selected_run)) fetch_job_logs(cx);
  frame_hits_ = search_hits();
  const bool changed = rebuild_rows(&frame_hits_);
  reveal_pending_job();
  if (changed) window.request_animation_frame();

  // The list's closure can outlive this call, so it shares ownership of a snapshot with its own
  // copies of the runs and checks instead of referring to view.
  auto tree_snap = std::make_shared<TreeSnapshot>();
  tree_snap->selected_run = selected_run;
  tree_snap->rows = tree_rows(view, folded_runs);
  tree_snap->runs = view.runs;
  tree_snap->others = view.others;
  tree_snap->supported = view.supported;
  tree_snap->can_rerun = view.can_rerun;
  tree_snap->now = now;
  const std::size_t tree_count = tree_snap->rows.size();
  Self weak = cx.weak_entity();
  auto tree_list = gui::uniform_list("pr-checks-tree", tree_count,
                                     [tree_snap, weak](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
                                       std::vector<gui::AnyElement> out;
                                       for (std::size_t i = from; i < to && i < tree_snap->rows.size(); ++i)
                                         out.push_back(render_tree_row(*tree_snap, i, weak));
                                       return out;
                                     })
                       .track_scroll(tree_scroll);
  tree_list.py(zpx(6)).flex_1();
  // A narrow pane (a small window, a large zoom) leaves the run page at least half: beside a tree
  // of full width its log lines were a sliver that could not be read.
  auto tree = gui::div().id("pr-checks-tree-column").w(zpx(264)).max_w(gui::relative(0.5f)).flex_none().overflow_hidden().flex()
                  .flex_col().border_r(px(1)).border_color(p.panel_line);
  tree.child(header_bar().id("pr-checks-tree-header").px_(zpx(12)).text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(tree_header(view))));
  // Zero minimum height lets the flex item shrink below its content; without it a long tree would
  // stretch the column instead of scrolling.
  tree.child(gui::div().flex_1().min_h(px(0)).flex().flex_row()
                 .child(gui::div().flex_1().min_w_0().flex().flex_col().child(std::move(tree_list)))
                 .child(kit::vertical_scrollbar("pr-checks-tree-bar", kit::scroll_model(tree_scroll, tree_count))));

  auto right = gui::div().flex_1().min_w_0().flex().flex_col();
  // Null both when nothing is picked and when the picked run has gone from the view; either way
  // the right side shows the message.
  const api::CheckWorkflowRun* run = selected_run ? find_run(view, *selected_run) : nullptr;
  if (run) right.child(render_run_page(view, *run, window, cx));
  else
    right.child(pane_message(view.supported ? gui::SharedString("Pick a check on the left to open its page.")
                                 : gui::SharedString("GitLab pipelines open on GitLab: pick it on the left."))
                    .id("pr-checks-message"));
  return gui::div().flex().flex_row().flex_1().min_h(px(0)).child(std::move(tree)).child(std::move(right));
}

// compact_header is settled first, because the buttons and the search box built below both depend
// on it. After the header, the rows' data is gathered into a snapshot and the lasting run_list is
// given a new closure that draws from it.
gui::AnyElement ChecksPane::render_run_page(const api::ChecksView& view, const api::CheckWorkflowRun& run, gui::Window&,
                                            gui::Context<ChecksPane>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const std::int64_t now = now_ms();
  Self weak = cx.weak_entity();
  // A narrow page (a small window, a large zoom) cannot hold the buttons' labels beside the search
  // box: the last button ran past the page's edge. Its icons (with the labels as tooltips) fit.
  // The widths are the last layout's, reported by probes in the page and in its last button.
  if (!compact_header && header_overflow > 0.5f) {
    compact_header = true;
    // The width the full header needs, plus 1 px so that it is not restored right at the edge.
    // With a page of 500 and an overflow of 26 this is 527: the labels return once the page is at
    // least 527 wide, not at 501, which keeps the header from flickering between the two forms.
    full_header_width = run_page_width + header_overflow + 1;
  } else if (compact_header && run_page_width >= full_header_width) {
    compact_header = false;
  }
  auto header_button = [&](gui::SharedString id, std::string_view icon, gui::SharedString label, ui::ButtonStyle style) {
    if (!compact_header) return ui::button(std::move(id), icon, std::move(label), style);
    return ui::button(std::move(id), icon, "", style).gap(px(0)).w(zpx(28)).px_(px(0)).tooltip_text(std::move(label));
  };
  // Created at the first run page and kept: a new editor each frame would lose the typed text and
  // the focus. The subscription is held in a member because it has to last as long as the input.
  if (!search_input) {
    auto o = kit::EditorOptions::input("Search logs");
    o.frameless = true;
    search_input = ui::zoomed_input(cx.app(), std::move(o), {.font_size = 12});
    search_subscription_ = cx.subscribe(*search_input, [](ChecksPane& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                          gui::Context<ChecksPane>& c) { me.on_search_event(e, c); });
  }
  const std::vector<SearchHit>& hits = frame_hits_;
  const std::string_view query = unicode_text::trim(log_query);

  // Header: state, workflow, event, duration; search; re-run; forge.
  // When the header is short of room (a large zoom) the title and the search box give way together,
  // from 96 and 220 px; the title is cut at its own edge, never running on under the box.
  auto title = gui::div().flex_1().flex_basis(zpx(96)).min_w_0().overflow_hidden().flex().flex_row().items_center().gap(zpx(8))
                   .text_size(zpx(12));
  title.child(ui::icon(state_icon(run.state), state_color(run.state, p), 14 * z));
  title.child(gui::div().flex_none().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(run.workflow)));
  title.child(gui::div().min_w_0().truncate().text_color(p.fg_subtle).child(gui::SharedString(run.subtitle())));
  if (auto d = run_duration_text(run, now))
    title.child(gui::div().id("pr-checks-run-duration").flex_none().text_color(p.fg_faint).child(gui::SharedString(*d)));

  // Once the buttons show only their icons, the box gives way too, so that they stay on the page.
  auto search = gui::div().id("pr-checks-search").w(zpx(220)).min_w(compact_header ? px(0) : zpx(120)).h(zpx(28)).flex_grow(0)
                    .flex_shrink().overflow_hidden().flex().flex_row().items_center().gap(zpx(8))
                    .px_(zpx(8)).rounded(zpx(6)).border_1().border_color(p.line).bg(p.app);
  search.child(ui::icon("search", p.fg_faint, 12 * z));
  search.child(gui::div().flex_1().min_w_0().text_size(zpx(12)).child(gui::AnyView(*search_input)));
  if (!query.empty()) {
    // With 12 hits, a current_hit of 2 reads "3 / 12", since it is counted from 0; before any
    // stepping the counter is just "12".
    std::string counter;
    // A stepped-to hit past the end (the hits shrank after a reload) counts as none.
    if (hits.empty()) counter = "0";
    else if (!current_hit || *current_hit >= hits.size()) counter = std::to_string(hits.size());
    else counter = std::to_string(*current_hit + 1) + " / " + std::to_string(hits.size());
    search.child(gui::div().id("pr-checks-search-count").flex_none().text_size(zpx(11)).text_color(p.fg_faint).child(gui::SharedString(counter)));
  }

  auto header = header_bar().id("pr-checks-run-header").gap(zpx(12)).px_(zpx(16));
  header.child(std::move(title)).child(std::move(search));
  // The click handler copies the run's id, as run refers into the view, which a reload can replace
  // before the click.
  if (run.offers_rerun(view.can_rerun)) {
    header.child(header_button("pr-checks-rerun", "restart", rerunning ? gui::SharedString("Re-running…") : gui::SharedString("Re-run failed jobs"),
                               ui::ButtonStyle::Outlined)
                     .on_click(gui::listener(weak, [id = run.id](ChecksPane& me, const gui::ClickEvent&, gui::Window&,
                                                                 gui::Context<ChecksPane>& c) { me.rerun(id, c); })));
  }
  // relative_ makes the button the frame of reference for the probe inside it, which is laid over
  // it from corner to corner and so reports the button's own edges. This button must stay last in
  // the header, since its right edge decides whether the header fits.
  header.child(header_button("pr-checks-open-run", "open", "Open on GitHub", ui::ButtonStyle::Ghost)
                   .relative_()
                   .on_click([url = run.url](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                     w.stop_propagation();
                     if (opens_in_browser(url)) app.platform().open_url(url);
                   })
                   .child(gui::AnyElement(gui::probe([weak, z](gui::Bounds<gui::Pixels> b, gui::Window& win, gui::App& app) {
                                            weak.update(app, [&](ChecksPane& me, gui::Context<ChecksPane>&) {
                                              // Divided by the zoom, as the page's bounds are, so
                                              // that both can be compared with the unzoomed 16 px
                                              // in check_header_fit.
                                              me.last_button_right = b.right().value / z;
                                              me.check_header_fit(win);
                                            });
                                          })
                                              .absolute()
                                              .top(px(0))
                                              .left(px(0))
                                              .size_full())));

  auto page = gui::div().id("pr-checks-run-page").relative_().flex_1().min_w_0().min_h(px(0)).flex().flex_col();
  // Absolutely placed, so it measures the page without taking a place in its column of children.
  page.child(gui::AnyElement(gui::probe([weak, z](gui::Bounds<gui::Pixels> b, gui::Window& win, gui::App& app) {
                               weak.update(app, [&](ChecksPane& me, gui::Context<ChecksPane>&) {
                                 me.run_page_left = b.left().value / z;
                                 me.run_page_width = b.size.width.value / z;
                                 me.check_header_fit(win);
                               });
                             })
                                 .absolute()
                                 .top(px(0))
                                 .left(px(0))
                                 .size_full()));
  page.child(std::move(header));
  if (rerun_error)
    page.child(gui::div().id("pr-checks-rerun-error").flex_none().px_(zpx(16)).py(zpx(8)).border_b(px(1)).border_color(p.panel_line)
                   .text_size(zpx(12)).text_color(p.danger).child(gui::SharedString(*rerun_error)));
  if (run.jobs.empty()) return page.child(pane_message("This run has no jobs yet.").id("pr-checks-message"));

  // The snapshot the rows draw from.
  auto snap = std::make_shared<RunSnapshot>();
  snap->run = run;
  // job_open runs parallel to run.jobs: entry i is for job i, and render_run_row looks it up by
  // the row's job index. Logs still loading are left out, so for the rows they are simply absent.
  for (const auto& j : run.jobs) {
    snap->job_open.push_back(job_is_open(expanded_jobs, j));
    if (auto it = job_logs.find(j.id); it != job_logs.end() && it->second.kind != JobLogState::Kind::Loading)
      snap->logs.emplace(j.id, it->second);
  }
  snap->expanded_steps = expanded_steps;
  snap->open_groups = open_groups;
  snap->query = std::string(query);
  snap->hits = std::set<SearchHit>(hits.begin(), hits.end());
  if (current_hit && *current_hit < hits.size()) snap->current = hits[*current_hit];
  snap->rows = run_rows;
  snap->log_offset = *log_offset;
  snap->now = now;

  // Only lines that now have a row count, so a long line inside a folded step or group does not
  // add to the sideways scroll.
  std::size_t longest = 0;
  for (const RunPageRow& r : *run_rows) {
    if (r.kind != RunPageRow::Kind::LogLine || r.job >= run.jobs.size()) continue;
    auto it = snap->logs.find(run.jobs[r.job].id);
    if (it == snap->logs.end() || !it->second.loaded_log()) continue;
    for (const auto& s : it->second.log->steps)
      if (s.number == r.step_number && r.line < s.lines.size())
        longest = std::max(longest, log_line_columns(s.lines[r.line].text));
  }
  const float extra = extra_log_width(longest);
  snapshot_ = snap;
  // The closure is replaced on each render while run_list itself stays, so the scroll position and
  // the measured heights survive new data. It holds the snapshot by shared pointer, so rows drawn
  // later still have their data.
  run_list.s_->render = [snap, weak, extra, offset = log_offset](std::size_t ix, gui::Window&, gui::App&) -> gui::AnyElement {
    return gui::div()
        .w_full()
        .on_scroll_wheel([weak, extra](const gui::ScrollWheelEvent& e, gui::Window& w, gui::App& app) {
          // scroll_log tells whether it used the event; if so the event stops here, or the
          // elements around the row would act on it too.
          bool taken = false;
          weak.update(app, [&](ChecksPane& me, gui::Context<ChecksPane>& c) { taken = me.scroll_log(e, extra, c); });
          if (taken) w.stop_propagation();
        })
        .child(render_run_row(*snap, ix, extra, weak));
  };
  // Heights measured at another zoom would misplace the rows out of view and the scrollbar.
  if (run_list_zoom != ui::zoom()) {
    std::fill(run_list.s_->heights.begin(), run_list.s_->heights.end(), std::nullopt);
    run_list_zoom = ui::zoom();
  }
  const kit::Theme& kt = kit::theme(cx.app());
  page.child(gui::div().id("pr-checks-run-list").flex_1().min_h(px(0)).overflow_hidden().bg(kt.background).flex().flex_row()
                 .child(gui::list(run_list).flex_1().min_w_0())
                 .child(kit::vertical_scrollbar("pr-checks-run-bar", kit::scroll_model(run_list))));
  return page;
}

}  // namespace pull_checks
