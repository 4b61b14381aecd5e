// The rows of the checks tree and of the run page: runs, jobs and other checks on the left; job
// headers, steps, notes, dividers and log lines on the right.
#include <algorithm>
#include <string>

#include "views/checks/checks_pane.h"
#include "views/ui/checks_hint.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"

namespace pull_checks {

using gui::px;
using ui::zpx;
using Self = gui::WeakEntity<ChecksPane>;

namespace {

// A link that opens_in_browser turns down is ignored, and the click does nothing.
void open_url(gui::App& app, const std::string& url) {
  if (opens_in_browser(url)) app.platform().open_url(url);
}

std::string id_of(std::string_view prefix, std::uint64_t a) { return std::string(prefix) + std::to_string(a); }
// The dash keeps number pairs apart: 1 and 23 give "1-23", 12 and 3 give "12-3", where plain
// joining would give both rows the id "123".
std::string id_of(std::string_view prefix, std::uint64_t a, std::uint64_t b) {
  return id_of(prefix, a) + "-" + std::to_string(b);
}
std::string id_of(std::string_view prefix, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  return id_of(prefix, a, b) + "-" + std::to_string(c);
}

gui::Svg caret_icon(bool open) {
  auto c = ui::icon("caret", ui::pal().fg_faint, 10 * ui::zoom());
  if (!open) c.rotate_quarter_turns(1);
  return c;
}

}  // namespace

// Terminal colours go through the palette and so follow the theme; a literal RGB value is used as
// it is. Nothing is returned when the colour is neither, and the caller then leaves the run
// without one.
std::optional<gui::Hsla> span_color(const api::CheckLogColor& color) {
  if (auto t = color.terminal_color()) return gui::Hsla::from_rgba(ui::pal().terminal_ansi[*t]);
  if (auto rgb = color.rgb()) return gui::rgb(*rgb);
  return std::nullopt;
}

// A row holds indexes into the snapshot's runs and others, not pointers, so rows and data must
// come from the same snapshot. Click handlers copy ids or links instead, because they may run
// after the snapshot has been replaced.
gui::AnyElement render_tree_row(const TreeSnapshot& snap, std::size_t index, const Self& pane) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  if (index >= snap.rows.size()) return gui::div();
  const TreeRow& row = snap.rows[index];
  switch (row.kind) {
    case TreeRow::Kind::Run: {
      const auto& run = snap.runs[row.run];
      // Flex shrinking is shared by factor times base width. With both texts 100 px wide and 50 px
      // missing, the subtitle's factor of 1000 against 1 makes it give up about 49.95 px, so the
      // name is hardly cut until the subtitle has nothing left.
      auto label = gui::div().flex_1().min_w_0().flex().flex_row().items_center().gap(zpx(6))
                       .child(gui::div().min_w_0().truncate().child(gui::SharedString(run.workflow)))
                       // Short of room the subtitle gives way before the workflow's name.
                       .child(gui::div().min_w_0().flex_shrink(1000).truncate().text_size(zpx(11)).text_color(p.fg_faint)
                                  .child(gui::SharedString(run.subtitle())));
      // The first TreeIcon value is the fold state: 1 for an open run, 0 for a folded one, and 2
      // for the job and check rows, which have nothing to fold.
      auto r = ui::tree_row(gui::SharedString(id_of("pr-checks-run-", run.id)), std::move(label), 0,
                            ui::TreeIcon{static_cast<uint8_t>(row.open ? 1 : 0), state_color(run.state, p), state_icon(run.state)});
      if (snap.selected_run == run.id) r.bg(p.hover).text_color(p.fg).hover([fg = p.fg](gui::StyleRefinement& s) { s.text_color(fg); });
      r.on_click(gui::listener(pane, [id = run.id](ChecksPane& me, const gui::ClickEvent&, gui::Window&, gui::Context<ChecksPane>& c) {
        me.click_run(id, c);
      }));
      return r;
    }
    case TreeRow::Kind::Job: {
      const auto& run = snap.runs[row.run];
      const auto& job = run.jobs[row.job];
      auto label = gui::div().flex_1().min_w_0().flex().flex_row().items_center().gap(zpx(6)).child(ui::truncated_label(gui::SharedString(job.name)));
      if (auto d = job_duration_text(job, snap.now))
        label.child(gui::div().flex_none().text_size(zpx(11)).text_color(p.fg_faint).child(gui::SharedString(*d)));
      auto r = ui::tree_row(gui::SharedString(id_of("pr-checks-job-", job.id)), std::move(label), 1,
                            ui::TreeIcon{2, state_color(job.state, p), state_icon(job.state)});
      r.tooltip_text(gui::SharedString(job.name + " · " + std::string(state_word(job.state))));
      r.on_click(gui::listener(pane, [run_id = run.id, id = job.id](ChecksPane& me, const gui::ClickEvent&, gui::Window&,
                                                                     gui::Context<ChecksPane>& c) { me.click_job(run_id, id, c); }));
      return r;
    }
    case TreeRow::Kind::Section:
      return gui::div().id("pr-checks-section").h(zpx(28)).mt(zpx(8)).flex().flex_row().items_center().px_(zpx(12)).text_size(zpx(11))
          .font_weight(gui::FontWeight::Medium).text_color(p.fg_faint).child(snap.supported ? "Other checks" : "Pipeline");
    case TreeRow::Kind::Check: {
      const auto& check = snap.others[row.check];
      auto label = gui::div().flex_1().min_w_0().flex().flex_row().items_center().gap(zpx(6)).child(ui::truncated_label(gui::SharedString(check.name)));
      if (check.url) label.child(ui::icon("open", p.fg_faint, 12 * z));
      auto r = ui::tree_row(gui::SharedString(id_of("pr-checks-other-", row.check)), std::move(label), 0,
                            ui::TreeIcon{2, state_color(check.state, p), state_icon(check.state)});
      r.tooltip_text(gui::SharedString(check.name + " · " + (check.workflow ? *check.workflow : std::string(state_word(check.state)))));
      if (check.url)
        r.on_click([url = *check.url](const gui::ClickEvent&, gui::Window&, gui::App& app) { open_url(app, url); });
      return r;
    }
  }
  return gui::div();
}

namespace {

// Matches by step number rather than position, as the log keeps its own list of steps apart from
// job.steps. Null means the log is absent, not loaded or without that step. The pointer goes into
// the snapshot and must not outlive it.
const api::CheckLogStep* log_step(const RunSnapshot& snap, std::uint64_t job, std::uint32_t number) {
  auto it = snap.logs.find(job);
  if (it == snap.logs.end() || !it->second.loaded_log()) return nullptr;
  for (const auto& s : it->second.log->steps)
    if (s.number == number) return &s;
  return nullptr;
}

std::string note_text(const RunSnapshot& snap, const RunPageRow& row) {
  const api::CheckJob& job = snap.run.jobs[row.job];
  switch (row.note) {
    case StepNoteKind::Reading: return "Reading the log…";
    case StepNoteKind::LoadFailed: {
      auto it = snap.logs.find(job.id);
      if (it != snap.logs.end() && it->second.kind == JobLogState::Kind::Failed) return it->second.error;
      return "Could not read the log.";
    }
    case StepNoteKind::NotYetAvailable: return "The log shows here once the job finishes.";
    case StepNoteKind::NoLongerKept: return "GitHub no longer keeps this job's log.";
    case StepNoteKind::NoLines: {
      if (row.step >= job.steps.size()) return "No output.";
      switch (job.steps[row.step].state) {
        case api::CheckRunState::Queued: return "Not started yet.";
        case api::CheckRunState::Skipped: return "Skipped.";
        default: return "No output.";
      }
    }
    case StepNoteKind::Dropped: return std::to_string(row.count) + " earlier lines are only on GitHub.";
  }
  return {};
}

// Builds one row of 20 px from two parts: a gutter with the line number, which stays in place, and
// a clipped area in which the text slides by log_offset. Colours are settled in layers: the line's
// kind, then the span styles, then the search match on top.
gui::AnyElement log_line(const RunSnapshot& snap, const RunPageRow& row, const Self& pane) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const api::CheckJob& job = snap.run.jobs[row.job];
  const api::CheckLogStep* step = log_step(snap, job.id, row.step_number);
  // The blank keeps the height of a log line, so the rows below do not shift when the line cannot
  // be found.
  if (!step || row.line >= step->lines.size()) return gui::div().h(zpx(20));
  const api::CheckLogLine& line = step->lines[row.line];
  const SearchHit here{job.id, row.step_number, row.line};
  // Measured over the whole step, with at least three digits, so that the gutter has one width for
  // all its lines.
  const std::size_t digits = std::max<std::size_t>(3, line_number_digits(step->lines));
  const float emphasis = snap.current == here ? 0.55f : 0.25f;
  const bool hit = snap.hits.contains(here);
  bool foldable = line.kind == api::CheckLogLineKind::Group && line.group && *line.group > 0;
  bool open = false;
  if (foldable) {
    // Groups are keyed by the line's number n, the value toggle_log_group gets on a click, whereas
    // hits use the index in the step's lines.
    open = snap.open_groups.contains({job.id, row.step_number, line.n});
    // While searching, a folded group is shown open if a hit lies inside it. For a header at index
    // 10 with a group of 5, hits at 11 to 15 count; one at 10 is on the header itself, which needs
    // no opening.
    if (!open && !snap.query.empty())
      for (const SearchHit& h : snap.hits)
        if (h.job == job.id && h.step == row.step_number && h.line > row.line && h.line <= row.line + *line.group) open = true;
  }

  gui::Hsla text = p.fg_muted;
  std::optional<gui::Hsla> tint, prefix_color;
  bool medium = false;
  switch (line.kind) {
    case api::CheckLogLineKind::Plain: break;
    case api::CheckLogLineKind::Group: text = p.fg; medium = true; break;
    case api::CheckLogLineKind::Command: text = gui::Hsla::from_rgba(p.terminal_ansi[12]); break;
    case api::CheckLogLineKind::Error: tint = p.danger.opacity(0.10f); prefix_color = p.danger; break;
    case api::CheckLogLineKind::Warning: tint = p.warning.opacity(0.10f); prefix_color = p.warning; break;
    case api::CheckLogLineKind::Notice: prefix_color = p.accent_bright; break;
    case api::CheckLogLineKind::Debug: text = p.fg_faint; break;
  }
  if (hit && !tint) tint = p.warning.opacity(0.06f);

  // The text's runs: span styles, with the search matches marked over them; tabs widened piece by
  // piece, so each run keeps to its characters.
  std::vector<gui::TextRun> runs;
  std::string shown;
  // Carried from piece to piece, so a tab in a later piece is widened to its stop counted from the
  // start of the line, not of the piece.
  std::size_t column = 0;
  for (const LinePiece& piece : line_pieces(line, snap.query)) {
    gui::TextRun run;
    // The run's length is what the shown text grew by, not the length of the piece: a widened tab
    // takes more characters. The lengths must add up to the whole of shown, or later styles would
    // land on the wrong characters.
    const std::size_t before = shown.size();
    shown += expand_log_tabs(std::string_view(line.text).substr(piece.start, piece.end - piece.start), column);
    run.len = shown.size() - before;
    if (piece.span) {
      const api::CheckLogSpan& s = (*line.spans)[*piece.span];
      std::optional<gui::Hsla> fg = s.fg ? span_color(*s.fg) : std::nullopt;
      // Dim text with its own colour is faded to 70 %; without one it takes the subtle text
      // colour. A span that is neither coloured nor dim leaves the run without a colour, so it
      // keeps that of the line's kind.
      if (fg && s.dim) fg = fg->opacity(0.7f);
      if (!fg && s.dim) fg = p.fg_subtle;
      run.color = fg;
      if (s.bg) run.background = span_color(*s.bg);
      if (s.bold) run.weight = gui::FontWeight::Bold;
      if (s.italic) run.style = gui::FontStyle::Italic;
      if (s.underline) run.underline = gui::UnderlineStyle{px(1), fg, false};
    }
    // Set after the span's styles, so that a match covers any background from the log.
    if (piece.match) run.background = p.warning.opacity(emphasis);
    runs.push_back(std::move(run));
  }

  // log_offset is kept unzoomed, like the indent, and both are scaled here. A nested line at an
  // offset of 40 and a zoom of 1.5 starts at 28 * 1.5 - 40 * 1.5 = -18 px, and what lies left of 0
  // is clipped.
  auto box = gui::div().absolute().top(px(0)).left(px((line.depth > 0 ? 28 : 12) * z - snap.log_offset * z)).h_full().flex().flex_row()
                 .items_center().gap(zpx(4)).whitespace_nowrap().text_color(text);
  if (medium) box.font_weight(gui::FontWeight::Medium);
  if (foldable) box.child(caret_icon(open));
  if (prefix_color)
    box.child(gui::div().flex_none().font_weight(gui::FontWeight::Bold).text_color(*prefix_color).child(gui::SharedString(std::string(line.prefix()))));
  box.child(gui::styled_text(gui::SharedString(std::move(shown)), std::move(runs)));

  // Three digits give 7.3 * 3 + 44 = 65.9 px before the zoom. The numbers are aligned right, so
  // they line up by their last digit.
  auto gutter = gui::div().id(gui::SharedString(id_of("pr-checks-line-n-", job.id, row.step_number, row.line)))
                    .w(px((7.3f * static_cast<float>(digits) + 44) * z)).flex_none().h_full().flex().flex_row().items_center().justify_end()
                    .pr(zpx(8)).text_color(p.fg_faint).cursor_pointer()
                    .hover([c = p.accent_bright](gui::StyleRefinement& s) { s.text_color(c); })
                    .tooltip_text(gui::SharedString("Line " + std::to_string(line.n) + " on GitHub"))
                    .on_click([url = api::check_log_line_url(job.url, row.step_number, line.n)](const gui::ClickEvent&, gui::Window& w,
                                                                                               gui::App& app) {
                      // Without this, a click on the number of a group header would also fold or
                      // unfold the group.
                      w.stop_propagation();
                      open_url(app, url);
                    })
                    .child(gui::SharedString(std::to_string(line.n)));
  auto r = gui::div().id(gui::SharedString(id_of("pr-checks-line-", job.id, row.step_number, row.line))).w_full().h(zpx(20)).flex()
               .flex_row().font_family("JetBrainsMono Nerd Font").text_size(zpx(12));
  if (tint) r.bg(*tint);
  if (foldable) {
    r.cursor_pointer().hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
    r.on_click(gui::listener(pane, [id = job.id, number = row.step_number, n = line.n](ChecksPane& me, const gui::ClickEvent&,
                                                                                       gui::Window&, gui::Context<ChecksPane>& c) {
      me.toggle_log_group(id, number, n, c);
    }));
  }
  r.child(std::move(gutter));
  // This element clips the text and is what the box's left offset counts from. As the box is
  // absolute, a long line does not widen the row or push the gutter.
  r.child(gui::div().flex_1().min_w_0().h_full().overflow_hidden().relative_().child(std::move(box)));
  return r;
}

}  // namespace

// Draws one entry of the flat row list. The row and job indexes are checked before use and give an
// empty element when out of range, so a row that does not fit the run takes no space.
gui::AnyElement render_run_row(const RunSnapshot& snap, std::size_t index, float, const Self& pane) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const RunRows& rows = *snap.rows;
  if (index >= rows.size()) return gui::div();
  const RunPageRow& row = rows[index];
  if (row.job >= snap.run.jobs.size()) return gui::div();
  const api::CheckJob& job = snap.run.jobs[row.job];
  switch (row.kind) {
    case RunPageRow::Kind::Job: {
      const bool open = row.job < snap.job_open.size() && snap.job_open[row.job];
      const std::size_t n = job.steps.size();
      std::string summary = std::string(state_word(job.state)) + " · " + std::to_string(n) + (n == 1 ? " step" : " steps");
      auto r = gui::div().id(gui::SharedString(id_of("pr-checks-job-header-", job.id))).w_full().h(zpx(40)).flex().flex_row()
                   .items_center().px_(zpx(12)).gap(zpx(8)).bg(p.panel).border_b(px(1)).border_color(p.panel_line)
                   .font_family("Inter").text_size(zpx(12)).cursor_pointer().hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
      r.child(caret_icon(open));
      r.child(ui::icon(state_icon(job.state), state_color(job.state, p), 14 * z));
      r.child(gui::div().min_w_0().truncate().font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).child(gui::SharedString(job.name)));
      r.child(gui::div().flex_none().text_color(p.fg_faint).child(gui::SharedString(summary)));
      r.child(gui::div().flex_1());
      if (auto d = job_duration_text(job, snap.now))
        r.child(gui::div().flex_none().text_color(p.fg_faint).child(gui::SharedString(*d)));
      r.child(gui::div().id(gui::SharedString(id_of("pr-checks-job-open-", job.id))).h(zpx(24)).flex_none().flex().flex_row().items_center()
                  .px_(zpx(10)).gap(zpx(6)).rounded(px(9999)).font_weight(gui::FontWeight::Medium).bg(p.control).text_color(p.fg_subtle)
                  .cursor_pointer()
                  .hover([a = p.control_active, fg = p.fg](gui::StyleRefinement& s) { s.bg(a).text_color(fg); })
                  .tooltip_text("Open this job on GitHub")
                  .on_click([url = job.url](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                    // The button lies inside the clickable header, so without this, opening the
                    // page would also fold or unfold the job.
                    w.stop_propagation();
                    open_url(app, url);
                  })
                  .child(ui::icon("open", p.fg_faint, 12 * z))
                  .child("GitHub"));
      r.on_click(gui::listener(pane, [id = job.id](ChecksPane& me, const gui::ClickEvent&, gui::Window&, gui::Context<ChecksPane>& c) {
        me.toggle_job(id, c);
      }));
      return r;
    }
    case RunPageRow::Kind::Step: {
      if (row.step >= job.steps.size()) return gui::div();
      const api::CheckStep& step = job.steps[row.step];
      // step_is_open takes the hits as a vector, so the set is copied back into one. They are part
      // of the question: the answer rests on them and on the step as well as on expanded_steps.
      std::vector<SearchHit> hits(snap.hits.begin(), snap.hits.end());
      const bool open = step_is_open(snap.expanded_steps, job.id, step, hits);
      auto r = gui::div().id(gui::SharedString(id_of("pr-checks-step-", job.id, step.number))).w_full().h(zpx(32)).flex().flex_row()
                   .items_center().pl(zpx(28)).pr(zpx(16)).gap(zpx(8)).font_family("Inter").text_size(zpx(12))
                   .cursor_pointer().hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
      if (open) r.bg(p.control.opacity(0.4f));
      r.child(caret_icon(open));
      r.child(ui::icon(state_icon(step.state), state_color(step.state, p), 12 * z));
      r.child(gui::div().min_w_0().truncate().text_color(open ? p.fg : p.fg_muted).child(gui::SharedString(step.name)));
      r.child(gui::div().flex_1());
      if (step.state != api::CheckRunState::Skipped)
        if (auto d = duration_text(step.started_at, step.completed_at, snap.now))
          r.child(gui::div().flex_none().text_color(p.fg_faint).child(gui::SharedString(*d)));
      // open is captured as drawn, because expanded_steps alone does not tell whether the step was
      // open; toggle_step is thus told which state the user saw when clicking.
      r.on_click(gui::listener(pane, [id = job.id, number = step.number, open](ChecksPane& me, const gui::ClickEvent&, gui::Window&,
                                                                                gui::Context<ChecksPane>& c) {
        me.toggle_step(id, number, open, c);
      }));
      return r;
    }
    // The text starts at 56 px, deeper than the step header's 28, so the note reads as the step's
    // content.
    case RunPageRow::Kind::StepNote:
      return gui::div().id(gui::SharedString(id_of("pr-checks-note-", job.id, row.step))).w_full().h(zpx(28)).flex().flex_row()
          .items_center().pl(zpx(56)).pr(zpx(16)).text_size(zpx(12)).text_color(p.fg_faint)
          .child(gui::SharedString(note_text(snap, row)));
    case RunPageRow::Kind::JobEnd: return gui::div().w_full().h(px(1)).bg(p.panel_line);
    case RunPageRow::Kind::LogLine: return log_line(snap, row, pane);
  }
  return gui::div();
}

}  // namespace pull_checks
