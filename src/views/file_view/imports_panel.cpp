/*
 * Draws the list of projects that can be imported and runs the two requests behind it, the status
 * load and the import. Both requests take the same path: a begin function on the shared state
 * decides whether to start, the client call runs in the background, and its answer is applied to
 * the state through a weak handle, followed by a redraw. Drawing reads that state and leaves it
 * alone; clicks return through weak handles to the methods, which change the state and ask for a
 * redraw. Nothing is loaded until the owner asks for a first refresh.
 */
#include "views/file_view/imports_panel.h"

#include <chrono>
#include <set>

#include "kit/controls.h"
#include "theme/palette.h"
#include "views/settings/rows.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace imports {

namespace {

using ui::zpx;
using Self = gui::WeakEntity<ImportsPanel>;

// Wall clock rather than a steady clock, so the result counts from the Unix epoch and can be set
// against times recorded elsewhere.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Only a picture of the state: it has no click handler of its own, because the whole row around it
// takes the click.
gui::AnyElement check_box(bool ticked) {
  const auto& pal = theme::palette();
  auto box = gui::div();
  box.flex().flex_none().items_center().justify_center().w(zpx(16)).h(zpx(16)).rounded(zpx(4)).border_1();
  if (ticked)
    box.border_color(pal.accent).bg(pal.accent).child(ui::icon("check", pal.app, 12 * ui::zoom()));
  else
    box.border_color(pal.line);
  return box;
}

// The fixed width with the content pushed to its end makes labels of different length finish at
// the same right edge down the list.
gui::AnyElement badge(const char* label, gui::Hsla color) {
  return gui::div()
      .flex()
      .flex_none()
      .w(zpx(84))
      .justify_end()
      .items_center()
      .gap(zpx(6))
      .child(gui::div().w(zpx(6)).h(zpx(6)).rounded(zpx(3)).bg(color))
      .child(gui::div().text_size(zpx(12)).font_weight(gui::FontWeight::Medium).text_color(color).child(label));
}

// Wraps a panel action as a click handler. The handler holds a weak handle, so a drawn element
// does not keep the panel alive. It is not mutable, so f must be callable as const.
template <class F>
gui::Div clickable(gui::Div d, const Self& self, F f) {
  d.on_click([self, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](ImportsPanel& p, gui::Context<ImportsPanel>& c) { f(p, c); });
  });
  return d;
}

gui::AnyElement footer(std::optional<std::string> text, gui::AnyElement button) {
  const auto& pal = theme::palette();
  auto row = gui::div();
  row.flex().items_center().justify_between().gap(zpx(12)).pt(zpx(12)).px_(zpx(16));
  // An empty element stands in for missing text, since justify_between would put a lone button at
  // the left edge. The zero minimum width lets long text shrink instead of pushing the button out.
  if (text) row.child(gui::div().min_w(gui::px(0)).text_size(zpx(12)).text_color(pal.fg_subtle).child(std::move(*text)));
  else row.child(gui::div());
  row.child(std::move(button));
  return row;
}

}  // namespace

ImportsPanel::ImportsPanel(api::ApiClient client, std::optional<std::string> workspace, bool in_settings)
    : client_(std::move(client)), in_settings_(in_settings) {
  state_.workspace = std::move(workspace);
}

gui::Entity<ImportsPanel> ImportsPanel::make(gui::App& cx, api::ApiClient client, std::optional<std::string> workspace,
                                             bool in_settings) {
  // The callback moves from this function's parameters by reference, so it relies on being run
  // once, before make returns.
  return cx.new_entity<ImportsPanel>([&](gui::Context<ImportsPanel>&) {
    return ImportsPanel(std::move(client), std::move(workspace), in_settings);
  });
}

void ImportsPanel::refresh_status(gui::Context<ImportsPanel>& cx) {
  if (!begin_refresh(state_)) return;
  cx.notify();
  // Finished loads are removed only here, so the list holds at most the loads still running and
  // those that ended since the previous refresh.
  std::erase_if(loads_, [](const gui::Task<void>& t) { return t.is_ready(); });
  // Captures live in the lambda object while parameters are copied into the coroutine frame, so
  // the client is used only before the co_await, and just parameters and locals after it.
  loads_.push_back(cx.spawn([client = client_](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client] { return client.get_setup_imports(); });
    api::Result<api::SetupImports> answer = co_await std::move(job);
    self.update(acx, [&](ImportsPanel& p, gui::Context<ImportsPanel>& c) {
      apply_status(p.state_, answer);
      c.notify();
    });
  }));
}

void ImportsPanel::run_import(gui::Context<ImportsPanel>& cx) {
  // No paths means there is nothing to start, and the state decides that before any redraw or
  // request.
  auto paths = begin_run(state_);
  if (!paths) return;
  cx.notify();
  const bool open = state_.open_sessions;
  // Resuming is sent only together with opening: with open_sessions false and resume_agents true,
  // both go out as false. Both values are read before the request starts, so later clicks cannot
  // alter it.
  const bool resume = state_.open_sessions && state_.resume_agents;
  run_ = cx.spawn([client = client_, paths = *paths, workspace = state_.workspace, open, resume](Self self,
                                                                                                  gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client, paths, workspace, open, resume] {
      return client.post_setup_imports(paths, workspace, open, resume);
    });
    api::Result<api::ImportResult> answer = co_await std::move(job);
    self.update(acx, [&](ImportsPanel& p, gui::Context<ImportsPanel>& c) {
      // The answer goes into the state first, because the event takes its first imported project
      // from there. The event is raised for a failed answer too, so listeners must accept an empty
      // one.
      apply_run(p.state_, answer);
      c.emit(ImportsFinished{first_imported(p.state_)});
      c.notify();
    });
  });
}

void ImportsPanel::toggle_row(std::size_t index, gui::Context<ImportsPanel>& cx) {
  // The qualifier is needed: inside the class the plain name would find this method, not the state
  // function. Clicks on rows showing a badge arrive here as well, and the state function decides
  // what they do.
  imports::toggle_row(state_, index);
  cx.notify();
}

void ImportsPanel::toggle_open_sessions(gui::Context<ImportsPanel>& cx) {
  // The running import has already been sent its options, so a change now would show something
  // other than what was asked for.
  if (state_.any_importing()) return;
  imports::toggle_open_sessions(state_);
  cx.notify();
}

void ImportsPanel::toggle_resume_agents(gui::Context<ImportsPanel>& cx) {
  // The dimmed resume row keeps its click handler while sessions are off, so this test is what
  // makes such a click do nothing.
  if (state_.any_importing() || !state_.open_sessions) return;
  imports::toggle_resume_agents(state_);
  cx.notify();
}

gui::AnyElement ImportsPanel::render(gui::Window&, gui::Context<ImportsPanel>& cx) {
  const auto& pal = theme::palette();
  const Self self = cx.weak_entity();
  const ImportsState& s = state_;
  auto body = gui::div();
  body.flex().flex_col();
  // The load state is tested before the rows, so rows left from an earlier answer are not drawn
  // during a load or after a failed one.
  if (std::holds_alternative<load_state::Loading>(s.load)) {
    std::vector<gui::AnyElement> rows;
    for (int i = 0; i < 2; ++i) {
      const std::string id = "imports-skeleton-" + std::to_string(i);
      rows.push_back(gui::div().id(id).flex().flex_col().child(settings::loading_row(id, 16 * ui::zoom(), 16 * ui::zoom(), i == 1)));
    }
    body.child(settings::card(std::move(rows)));
  } else if (const auto* failed = std::get_if<load_state::Failed>(&s.load)) {
    std::vector<gui::AnyElement> rows;
    rows.push_back(settings::setting_row("Not loaded", failed->message, std::nullopt, true));
    body.child(settings::card(std::move(rows)));
    body.child(footer(std::nullopt, clickable(ui::button("imports-retry", std::nullopt, "Try again", ui::ButtonStyle::Filled), self,
                                              [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.refresh_status(c); })));
  } else if (s.rows.empty()) {
    std::vector<gui::AnyElement> rows;
    for (std::size_t i = 0; i < s.sources.size(); ++i) {
      const SourceLine line = source_line(s.sources[i]);
      auto row = gui::div();
      row.flex().flex_col().gap(zpx(3)).py(zpx(16));
      // A separator goes under each source but the last: with two sources, the first passes 1 < 2
      // and the second fails 2 < 2.
      if (i + 1 < s.sources.size()) row.border_b(gui::px(1)).border_color(ui::with_alpha(pal.line, 0.6f));
      row.child(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).line_height(zpx(16)).text_color(pal.fg).child(line.tool));
      row.child(gui::div().text_size(zpx(12)).line_height(zpx(15)).text_color(pal.fg_subtle).child(line.state));
      if (!line.looked_at.empty())
        row.child(gui::div().text_size(zpx(12)).line_height(zpx(15)).text_color(pal.fg_faint).child(line.looked_at));
      rows.push_back(std::move(row));
    }
    // Without any source the card would be empty, so one plain row takes its place.
    if (rows.empty()) rows.push_back(settings::setting_row("Nothing to import", "herdr and paseo list no project that is not a space already", std::nullopt, true));
    body.child(settings::card(std::move(rows)));
    body.child(footer(std::nullopt, clickable(ui::button("imports-look-again", std::nullopt, "Look again", ui::ButtonStyle::Filled),
                                              self, [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.refresh_status(c); })));
  } else {
    std::vector<gui::AnyElement> rows;
    bool any_tabs = false;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
      const ImportRow& r = s.rows[i];
      // Counts all rows, ticked or not, so the session options stay in place while the user
      // changes the selection.
      any_tabs = any_tabs || r.project.tabs != 0;
      // Imported is tested before failed, and only a row that is neither gets a check box.
      gui::AnyElement end = r.imported() ? badge("Imported", pal.done) : r.failed() ? badge("Failed", pal.warning) : check_box(r.chosen);
      // The index is captured by value because the click comes long after the loop. The last
      // argument marks the final row of the card: with three rows it is true only for index 2.
      rows.push_back(clickable(gui::div().id("import-" + std::to_string(i)).flex().flex_col().cursor_pointer().child(
                                   settings::setting_row(r.project.name, row_status_line(r), std::move(end), i + 1 == s.rows.size())),
                               self, [i](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.toggle_row(i, c); }));
    }
    body.child(settings::card(std::move(rows)));
    if (any_tabs) {
      std::vector<gui::AnyElement> options;
      options.push_back(clickable(gui::div().id("import-sessions").flex().flex_col().cursor_pointer().child(settings::setting_row(
                                      "Open their sessions", "The tabs and split panes herdr had open in each project",
                                      check_box(s.open_sessions), false)),
                                  self, [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.toggle_open_sessions(c); }));
      auto resume = gui::div();
      resume.id("import-resume").flex().flex_col();
      if (s.open_sessions) resume.cursor_pointer();
      else resume.opacity(0.5f);
      resume.child(settings::setting_row("Resume their agents",
                                         "Claude Code conversations continue where they were, on the same account; quit herdr "
                                         "first so two agents never share one. Other panes open as terminals",
                                         check_box(s.open_sessions && s.resume_agents), true));
      options.push_back(clickable(std::move(resume), self,
                                  [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.toggle_resume_agents(c); }));
      body.child(gui::div().pt(zpx(12)).child(settings::card(std::move(options))));
    }
    // A disabled button gets neither a click handler nor a tab stop, so it cannot start an import;
    // begin_run still checks again when an enabled one is clicked.
    const bool disabled = s.any_importing() || s.runnable() == 0;
    auto run = ui::rect_button("imports-run", std::nullopt, run_label(s), ui::ButtonStyle::Accent);
    if (disabled) run.opacity(0.5f).cursor_default().hover([](gui::StyleRefinement&) {});  // no click to offer
    else run = ui::tab_stop(clickable(std::move(run), self, [](ImportsPanel& p, gui::Context<ImportsPanel>& c) { p.run_import(c); }));
    body.child(footer(rows_summary(s), std::move(run)));
  }
  auto section = gui::div();
  section.id("imports-panel").flex().flex_col();
  section.child(settings::group(title(s), description(s, in_settings_), !in_settings_, std::nullopt, std::move(body)));
  // Drawn below whichever body was chosen, even a loading or failed one. The clock is read at each
  // draw, so the line changes only when the panel is redrawn.
  if (s.last)
    section.child(gui::div()
                      .id("imports-last")
                      .pt(zpx(8))
                      .px_(zpx(16))
                      .text_size(zpx(12))
                      .text_color(pal.fg_faint)
                      .child(last_import_line(*s.last, now_ms())));
  return section;
}

}  // namespace imports
