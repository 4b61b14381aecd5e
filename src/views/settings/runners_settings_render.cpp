// The runners page's drawing: the manager switch, the host cards with their runner rows, and the
// form that adds a host. The add-runner form is in runners_settings_form.cpp.
#include <utility>

#include "kit/controls.h"
#include "kit/text_editor.h"
#include "state/settings/runners.h"
#include "views/listing/process_render.h"
#include "views/settings/rows.h"
#include "views/settings/runners_settings.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/tooltips.h"

namespace runners_settings {

using gui::px;
using gui::rems;
using ui::zpx;
using Ctx = gui::Context<RunnersSettings>;
using Weak = gui::WeakEntity<RunnersSettings>;

namespace {

// States without a case of their own share the faint colour, so a state added to the enum is drawn
// faint until it gets one here.
gui::Hsla dot_color(api::RunnerState state) {
  const auto& p = ui::pal();
  switch (state) {
    case api::RunnerState::Busy: return p.in_progress;
    case api::RunnerState::Idle: return p.done;
    case api::RunnerState::Failed: return p.danger;
    default: return p.fg_faint;
  }
}

// A click that runs `f` on the page, unless the page is gone.
template <class F>
auto on_page(Weak weak, F f) {
  // The weak handle keeps the drawn element from holding the page alive. The lambda is not
  // mutable, so `f` must be callable as const; it gets the page, the window and the page's
  // context, which the confirmations need together.
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](RunnersSettings& me, Ctx& c) { f(me, w, c); });
  };
}

// Elements are moved in one by one because a braced initialiser list would copy them.
std::vector<gui::AnyElement> one(gui::AnyElement e) {
  std::vector<gui::AnyElement> v;
  v.push_back(std::move(e));
  return v;
}

gui::AnyElement plain_text(const std::string& text, float size, gui::Hsla color) {
  return gui::div().text_size(zpx(size)).text_color(color).child(gui::SharedString(text));
}

}  // namespace

gui::AnyElement note_line(const std::string& text) {
  return gui::div().py(rems(1)).text_size(zpx(12)).text_color(ui::pal().fg_subtle).child(gui::SharedString(text));
}

// The inner box may shrink to zero width, so a long text stays inside the fixed 240 px cell
// instead of widening it. `invalid` changes only the border: the caller decides what counts as
// wrong and blocks sending on its own.
gui::AnyElement input_cell(const gui::Entity<kit::TextEditor>& input, const std::string& id, bool invalid) {
  const auto& p = ui::pal();
  return gui::div()
      .id(gui::SharedString(id))
      .w(zpx(240))
      .h(zpx(32))
      .flex()
      .items_center()
      .rounded(zpx(8))
      .border_1()
      .border_color(invalid ? p.danger : p.line)
      .bg(p.panel)
      .px_(rems(0.5f))
      .child(gui::div().flex_1().min_w(px(0)).child(gui::AnyView(input)));
}

std::vector<gui::AnyElement> loading_rows() {
  std::vector<gui::AnyElement> rows;
  // Both sizes are multiplied by the zoom here because they are passed as plain numbers: at a zoom
  // of 1.5, 96 and 26 become 144 and 39. Only the third row is passed true.
  for (int i = 0; i < 3; ++i)
    rows.push_back(settings::loading_row("runner-" + std::to_string(i), 96 * ui::zoom(), 26 * ui::zoom(), i == 2));
  return rows;
}

// Returns the Div rather than a finished element so that the caller can still add a click handler
// or change the opacity. Busy only fades the button: a handler attached later still fires, so
// refusing the action is left to the method it calls. The action is part of the id, which keeps
// the buttons of one row apart.
gui::Div action_button(const std::string& key, bool busy, const std::string& action, const std::string& icon, const std::string& label) {
  auto b = ui::icon_button_sized(gui::SharedString("runner-" + action + "-" + key), icon, 26 * ui::zoom());
  b.tooltip_text(gui::SharedString(label));
  if (busy) b.opacity(0.5f);
  return b;
}

// ---- the page

gui::AnyElement RunnersSettings::render(gui::Window&, Ctx& cx) {
  // The page has three shapes: without an overview, the locked switch and one Hosts card; with the
  // manager off, the switch alone; with it on, the hosts and the add-host form as well.
  auto page = gui::div().id("runners-settings").flex().flex_col();
  page.child(manager_section(cx));
  if (!overview) {
    std::vector<gui::AnyElement> rows;
    // A failed load shows only while there is no overview at all. Once one is held, a later
    // failure leaves the sections drawn from it.
    if (load_failed) rows.push_back(note_line("This host could not list its runners."));
    else rows = loading_rows();
    page.child(settings::group("Hosts", "", false, std::nullopt, settings::card(std::move(rows))));
    return page;
  }
  // This return and the one above also guard the sections below: hosts_section reads `overview`
  // without checking it, so it must not be called before this point.
  if (!overview->manager) return page;
  page.child(hosts_section(cx));
  page.child(add_host_section(cx));
  return page;
}

gui::AnyElement RunnersSettings::manager_section(Ctx& cx) {
  Weak weak = cx.weak_entity();
  // An overview that has not arrived counts as off, and the switch is disabled then, so the user
  // cannot act on a position that is not yet known.
  bool on = overview && overview->manager;
  // The position passed in is the overview's, not the last click's, so the switch follows what the
  // hub reports. The last argument locks it until an overview is there and while a change is under
  // way.
  auto toggle = kit::switch_toggle(
      cx.app(), "runner-manager", on,
      [weak](bool value, gui::Window&, gui::App& app) {
        weak.update(app, [&](RunnersSettings& me, Ctx& c) { me.set_manager(value, c); });
      },
      !overview || manager_busy);
  return settings::group(
      "Runner manager", "GitHub Actions self-hosted runners for private repositories, on this computer or any host you reach over SSH", true,
      std::nullopt, settings::card(one(settings::setting_row("This host manages runners", manager_note(overview), std::move(toggle), true))));
}

// Needs a loaded overview. Its manager id is handed down through the cards to the rows, which
// compare it with each runner's manager to find those that another one registered.
gui::AnyElement RunnersSettings::hosts_section(Ctx& cx) {
  gui::AnyElement body;
  if (overview->hosts.empty()) {
    body = settings::card(one(note_line("No runner hosts yet: add one below.")));
  } else {
    auto list = gui::div().flex().flex_col().gap(rems(1));
    for (const api::RunnerHostSummary& host : overview->hosts) list.child(host_card(host, overview->manager_id, cx));
    body = std::move(list);
  }
  return settings::group("Hosts", "Each host's runners: GitHub sees them as self-hosted, Linux and their arch, plus your labels", false,
                         std::nullopt, std::move(body));
}

gui::AnyElement RunnersSettings::add_host_section(Ctx& cx) {
  Weak weak = cx.weak_entity();
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> rows;
  // The option values are those of `host_over_ssh`: true selects SSH, false this computer.
  std::vector<settings::Option<bool>> where{{true, "SSH"}, {false, "This computer"}};
  rows.push_back(settings::setting_row(
      "Where", std::nullopt,
      settings::option_group<bool>(cx.app(), "runner-host-where", where, host_over_ssh,
                                   [weak](bool was_current, bool value, gui::Window&, gui::App& app) {
                                     // The option group passes `was_current` first and the value
                                     // second, while choose_where takes them the other way round.
                                     // Both are bool, so a swap would compile without a word and
                                     // pick the wrong place.
                                     weak.update(app, [&](RunnersSettings& me, Ctx& c) { me.choose_where(value, was_current, c); });
                                   }),
      false));
  // For this computer the destination row is left out altogether. An empty destination is not
  // marked red, but whether the host may be added is decided apart from the border, by
  // destination_ok at the button.
  if (host_over_ssh) {
    std::string typed = ssh_text(cx.app());
    rows.push_back(settings::setting_row("SSH destination",
                                         "An alias from ~/.ssh/config or user@host; this host needs a key it can use without a prompt",
                                         input_cell(ssh_input, "runner-ssh", !typed.empty() && !is_ssh_destination(typed)), false));
  }
  rows.push_back(settings::setting_row("Run as", "The dedicated user the runners run as; empty for the login user",
                                       input_cell(run_as_input, "runner-run-as", false), false));

  auto submit = gui::div().flex().flex_col().gap(rems(0.5f)).py(rems(1));
  // The button is locked while a host is being checked, so one form cannot send two requests at
  // once, and while the destination may not be sent. Both are asked again on every draw.
  submit.child(gui::div().flex().flex_row().justify_end().child(
      kit::Button("runner-add-host", gui::SharedString(std::string(adding_host ? "Checking\u2026" : "Add host")))
          .variant(kit::ButtonVariant::Primary)
          .disabled(adding_host || !destination_ok(cx.app()))
          .on_click(on_page(weak, [](RunnersSettings& me, gui::Window&, Ctx& c) { me.submit_host(c); }))
          .build(cx.app())));
  if (add_host_error) submit.child(gui::div().id("runner-add-host-error").child(plain_text(*add_host_error, 12, p.danger)));
  rows.push_back(std::move(submit));
  return settings::group("Add a host",
                         "Prepare it first with corvex runners setup <ssh host>: it installs corvex-runner, rootless Docker and actions/runner",
                         false, std::nullopt, settings::card(std::move(rows)));
}

// ---- host cards and runner rows

gui::AnyElement RunnersSettings::host_card(const api::RunnerHostSummary& host, const std::string& manager_id, Ctx& cx) {
  const auto& p = ui::pal();
  Weak weak = cx.weak_entity();
  // A reference into the overview, good for this draw only. The click handlers below capture
  // copies, because a reload may replace the overview between the draw and the click.
  const std::string& id = host.host.id;
  // An open form has two effects besides its own row: it rings the Add runner button and it
  // suppresses the note for a host without runners. The ring's border is there when closed too,
  // only transparent, so opening the form does not shift the header.
  bool open = forms.count(id) > 0;

  auto add = kit::Button(gui::SharedString("runner-add-" + id), "Add runner")
                 .variant(kit::ButtonVariant::Default)
                 .size(kit::ButtonSize::Small)
                 .on_click(on_page(weak, [id](RunnersSettings& me, gui::Window&, Ctx& c) { me.toggle_runner_form(id, c); }))
                 .build(cx.app());
  // The kit's buttons have no selected look: an open form rings its button.
  auto add_frame = gui::div().flex().rounded(zpx(8)).border_1().border_color(open ? p.accent : gui::transparent()).child(std::move(add));
  // The handler takes a copy of the host's reference record, so the confirmation has its id and
  // name even if the host has left the overview by then.
  auto forget = kit::Button(gui::SharedString("runner-forget-" + id), "Forget host")
                    .variant(kit::ButtonVariant::Ghost)
                    .text_color(p.fg_subtle)
                    .size(kit::ButtonSize::Small)
                    .on_click(on_page(weak, [ref = host.host](RunnersSettings& me, gui::Window& w, Ctx& c) { me.confirm_forget_host(ref, w, c); }))
                    .build(cx.app());

  auto header = gui::div()
                    .id(gui::SharedString("runner-host-" + id))
                    .flex()
                    .flex_row()
                    .flex_wrap()  // a narrow page puts the buttons on a line of their own
                    .items_center()
                    .gap(rems(0.5f))
                    .px_(rems(1))
                    .mb(rems(0.5f))
                    .text_size(zpx(12))
                    .font_weight(gui::FontWeight::Medium)
                    .text_color(p.fg_subtle)
                    .child(gui::div().flex_none().text_size(zpx(13)).text_color(p.fg).child(gui::SharedString(host.host.name)))
                    .child(gui::div()
                               .id(gui::SharedString("runner-host-line-" + id))
                               .flex_1()
                               .min_w(zpx(96))  // less would leave an ellipsis: the buttons go below instead
                               .truncate()
                               .font_weight(gui::FontWeight::Normal)
                               // The page is narrower than the line: the versions at its end are
                               // read under the pointer.
                               .tooltip(ui::text_tooltip(gui::SharedString(host_line(host)), gui::SharedString()))
                               .child(gui::SharedString(host_line(host))))
                    .child(gui::div().flex().flex_row().items_center().flex_none().gap(rems(0.25f)).child(std::move(add_frame)).child(std::move(forget)));

  // The card's rows come in a fixed order: the host's error, the open form, then the runners. An
  // error does not hide the runners, which stay listed below it.
  std::vector<gui::AnyElement> rows;
  if (auto error = host_error_line(host))
    rows.push_back(gui::div()
                       .id(gui::SharedString("runner-host-error-" + id))
                       .py(rems(0.75f))
                       .border_b(px(1))
                       .border_color(ui::with_alpha(p.line, 0.6f))
                       .text_size(zpx(12))
                       .text_color(p.danger)
                       .child(gui::SharedString(*error)));
  if (auto it = forms.find(id); it != forms.end()) rows.push_back(runner_form(id, it->second, cx));
  // The last runner is flagged so that it draws no line under itself: with three runners, i = 2
  // gives 3 == 3. Rows above the runners draw their own lines.
  for (std::size_t i = 0; i < host.runners.size(); ++i)
    rows.push_back(runner_row(host.runners[i], host, manager_id, i + 1 == host.runners.size(), cx));
  // With the form open the card already has content, so the note would only stand in its way.
  if (host.runners.empty() && !open) rows.push_back(note_line("No runners on this host yet."));
  return gui::div().flex().flex_col().child(std::move(header)).child(settings::card(std::move(rows)));
}

gui::AnyElement RunnersSettings::runner_row(const api::RunnerSummary& runner, const api::RunnerHostSummary& host,
                                            const std::string& manager_id, bool last, Ctx& cx) {
  const auto& p = ui::pal();
  Weak weak = cx.weak_entity();
  // One key ties the row together: it is looked up in `busy`, it ends the ids of the row's
  // elements and it names the log. Whatever marks a runner busy must use the same key, or the row
  // will not fade.
  const std::string key = runner_key(runner);
  const bool is_busy = busy.count(key) > 0;
  // is_foreign may be true only when `managed_by` is set, because the chip below dereferences it
  // without a check.
  const bool foreign = is_foreign(runner, manager_id);
  // A host that could not report anew lists its runners as it last saw them.
  const std::string word = std::string(api::state_label(runner.state)) + (host.stale ? " (last seen)" : "");

  // Narrow, the state goes under the name rather than cut the repository short.
  auto title = gui::div().flex().flex_row().flex_wrap().items_center().gap(rems(0.5f)).min_w_0();
  // The name and state fade together with the buttons, which get the same flag through
  // action_button; chips and job line keep their full strength.
  if (is_busy) title.opacity(0.5f);
  title.child(gui::div()
                  .id(gui::SharedString("runner-dot-" + key))
                  .size(zpx(8))
                  .flex_none()
                  .rounded(px(9999))
                  .bg(dot_color(runner.state))
                  .tooltip_text(gui::SharedString(word)));
  title.child(gui::div().flex_none().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(runner.name)));
  // The repository is the one part of the title that may shrink: the dot, the name and the state
  // are flex_none, so a long repository is cut with an ellipsis before any of them is.
  title.child(gui::div().min_w_0().truncate().text_size(zpx(13)).text_color(p.fg_subtle).child(gui::SharedString(runner.repo)));
  title.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(word)));

  auto chips = gui::div().flex().flex_row().flex_wrap().gap(rems(0.25f));
  for (std::string& chip : runner_chips(runner)) chips.child(ui::chip(gui::AnyElement{}, std::move(chip)));
  if (runner.ephemeral)
    chips.child(gui::div()
                    .id(gui::SharedString("runner-ephemeral-" + key))
                    .tooltip_text("One job, then the manager registers it again")
                    .child(ui::chip_text(gui::AnyElement{}, "ephemeral")));
  if (foreign)
    chips.child(gui::div()
                    .id(gui::SharedString("runner-managed-" + key))
                    .tooltip_text("Another runner manager registered it")
                    .child(ui::chip(gui::AnyElement{}, "managed by " + *runner.managed_by)));

  // A row too narrow for the name, the labels and the buttons side by side puts the buttons on a
  // line of their own, rather than squeezing the repository and the chips to an ellipsis.
  auto info = gui::div()
                  .flex()
                  .flex_col()
                  .flex_grow(1)
                  .flex_shrink(1)
                  .flex_basis(zpx(240))
                  .min_w_0()
                  .gap(zpx(6))
                  .child(std::move(title))
                  .child(std::move(chips));
  if (runner.current_job) {
    const api::RunnerJob& job = *runner.current_job;
    // The hover handler runs after this draw, so it holds the colour itself and not a reference to
    // the palette.
    gui::Hsla fg = p.fg;
    auto line = gui::div()
                    .id(gui::SharedString("runner-job-" + key))
                    .text_size(zpx(12))
                    .text_color(p.fg_subtle)
                    .cursor_pointer()
                    .hover([fg](gui::StyleRefinement& s) { s.text_color(fg); })
                    .child(gui::SharedString(current_job_line(job)));
    // The address comes from the hub: only web pages go to the browser.
    if (is_web_address(job.url))
      line.on_click([url = job.url](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.platform().open_url(url); });
    info.child(std::move(line));
  }

  // The buttons never shrink, so together with the info column's 240 px basis they decide when the
  // row wraps. A running foreign runner with a log has five: 5 × 26 + 4 × 2 = 138 px, so below 378
  // px plus the 1 rem gap, before zoom, they move to the next line.
  auto actions = gui::div().flex().flex_row().flex_none().items_center().gap(zpx(2));
  // Captures by reference, so it may be called only while this row is being built. The click
  // handler it attaches outlives the row's locals and therefore holds copies of the runner and the
  // action. The action word serves both as part of the button's id and as the argument of
  // runner_action, so it must be one that method knows.
  auto act = [&](const char* action, const char* icon, const char* label) {
    auto b = action_button(key, is_busy, action, icon, label);
    b.on_click(on_page(weak, [runner, a = std::string(action)](RunnersSettings& me, gui::Window&, Ctx& c) { me.runner_action(runner, a, c); }));
    actions.child(std::move(b));
  };
  // A running runner gets Stop and Restart whether or not its host has an error; only Start
  // depends on the host. With an error, Start is drawn without going through `act`, so it has no
  // click handler, and it is faded even when the runner is not busy.
  if (is_running(runner.state)) {
    act("stop", "stop", "Stop");
    act("restart", "restart", "Restart");
  } else if (!host.error) {
    act("start", "play", "Start");
  } else {
    // An unreachable host cannot start anything.
    actions.child(action_button(key, is_busy, "start", "play", "Start").opacity(0.5f));
  }
  // runner_log_url takes an optional client, so the page's own is wrapped here. Before `::` the
  // name `api` is the namespace, on its own it is the member. Without an address the row simply
  // has no log button.
  std::optional<api::ApiClient> client = api;
  if (auto url = listing::runner_log_url(client, "runner:" + key)) {
    auto b = action_button(key, is_busy, "log", "list", "Show log in browser");
    // Opening the log changes nothing on the hub, so it goes straight to the browser and not
    // through the page; it works while the runner is busy, though the button is faded.
    b.on_click([url = *url](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.platform().open_url(url); });
    actions.child(std::move(b));
  }
  // Offered in addition to the buttons above, whatever state the runner is in.
  if (foreign) act("take-over", "open", "Manage it from this host");
  auto remove = action_button(key, is_busy, "remove", "trash", "Remove");
  // Removal does not use `act` because it asks first, and the confirmation needs the window and
  // the host. Both records are copied, so what the user confirms is the runner that was drawn,
  // even if a reload comes in between.
  remove.on_click(on_page(weak, [runner, host](RunnersSettings& me, gui::Window& w, Ctx& c) { me.confirm_remove_runner(runner, host, w, c); }));
  actions.child(std::move(remove));

  auto row = gui::div()
                 .id(gui::SharedString("runner-row-" + key))
                 .flex_none()
                 .flex()
                 .flex_row()
                 .flex_wrap()
                 .items_center()
                 .justify_between()
                 .gap(rems(1))
                 .py(rems(1))
                 .min_h(zpx(66))
                 .child(std::move(info))
                 .child(std::move(actions));
  // The line separates neighbours, so a host's only runner has none.
  if (!last) row.border_b(px(1)).border_color(ui::with_alpha(p.line, 0.6f));
  return row;
}

}  // namespace runners_settings
