/*
 * Two modal forms, one that creates an issue and one that starts an agent on an issue, built on
 * the same pattern. Opening a form creates its editors and a state entity, subscribes to Enter,
 * opens the dialog and then stores the dialog's id in the state. The content callback redraws from
 * that state, and the controls change it and refresh the window. A submit checks the input, marks
 * the state busy and sends the request in the background; the reply uses the stored id to see
 * whether its own dialog is still open before it touches the form.
 */
#include "views/dialogs/issue_dialogs.h"
#include "views/ui/zoomed_input.h"

#include "kit/controls.h"
#include "kit/focus_ring.h"
#include "json/value.h"
#include "kit/root.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/state.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"
#include "state/issues/grouping.h"
#include "state/shell_prefs.h"
#include "views/menu/menu.h"
#include "views/issues/parts.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/rows.h"

namespace issues {

using gui::rems;

namespace {

gui::AnyElement title_text(std::string t) {
  return gui::div().text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(ui::pal().fg).child(gui::SharedString(std::move(t)));
}

// `loading` only affects how the button is shown. What stops a second request is the `busy` check
// in the submit functions, which Enter goes through as well.
gui::AnyElement kit_button(gui::App& cx, gui::SharedString id, gui::SharedString label, kit::ButtonVariant v,
                           std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> f, bool loading = false) {
  return gui::div().cursor_pointer().child(kit::Button(std::move(id), std::move(label)).variant(v).loading(loading).on_click(std::move(f)).build(cx));
}

// Without an error this is an empty element with no id, so callers can add it unconditionally.
gui::AnyElement error_line(const std::optional<std::string>& error, const char* id) {
  if (!error) return gui::div();
  return gui::div().id(gui::SharedString(std::string(id))).text_size(ui::zpx(12)).text_color(ui::pal().danger).child(gui::SharedString(*error));
}

// Runs `work` on the background executor; `done` gets its answer on the main thread, in the
// window, while the window lives.
template <class T>
void run_in_background(std::function<api::Result<T>()> work, gui::WindowId window,
                       std::function<void(api::Result<T>, gui::Window&, gui::App&)> done, gui::App& cx) {
  // `work` must own what it uses, since it runs off the main thread; the callers capture copies of
  // the client and the request values. The window is passed as an id and looked up again after the
  // wait, because it may have closed by then, in which case `done` is not called.
  cx.spawn([work = std::move(work), window, done = std::move(done)](gui::AsyncApp acx) -> gui::Task<void> {
      auto task = acx.background_spawn([work] { return work(); });
      api::Result<T> r = co_await std::move(task);
      acx.update([&](gui::App& cx) { cx.update_window(window, [&](gui::Window& w, gui::App& cx) { done(std::move(r), w, cx); }); });
    }).detach();
}

// Shared by the create button and by Enter in either editor. It does nothing when the trimmed
// title is empty or a request is already running. `open_after` is passed through to `on_created`,
// which decides what opening means.
void submit_new_issue(const gui::Entity<NewIssueState>& state, bool open_after, gui::Window& w, gui::App& cx) {
  const NewIssueState& s = state.read(cx);
  std::string title(unicode_text::trim(s.title.read(cx).text()));
  if (title.empty() || s.busy) return;
  // Asking to open the issue wins over "Create more": with both set, the dialog closes after
  // success.
  bool keep_open = !open_after && s.create_more;
  api::NewIssue body = new_issue_body(s.args, title, s.description.read(cx).text());
  // The picked status replaces the one `new_issue_body` derived from the preset, so a change made
  // in the picker is what gets sent.
  body.status = s.status;
  body.priority = s.priority;
  // `new_issue_body` drops a blank description but keeps the outer white space of any other; that
  // is trimmed here, so "  text " is sent as "text".
  if (body.content) body.content = std::string(unicode_text::trim(*body.content));
  api::ApiClient client = s.client;
  // Set before the request is spawned, so a second Enter or click meets the `busy` check above.
  // Everything needed from `s` has been copied by now, as `s` refers into the state being changed
  // here.
  state.update(cx, [](NewIssueState& st, gui::Context<NewIssueState>& c) {
    st.busy = true;
    st.error.reset();
    c.notify();
  });
  // A strong handle, so the reply can still read the dialog id and the callback if the dialog was
  // closed meanwhile.
  gui::Entity<NewIssueState> keep = state;
  run_in_background<api::IssueEntry>(
      [client, body] { return client.post_issues(body); }, w.id(),
      [keep, keep_open, open_after](api::Result<api::IssueEntry> r, gui::Window& w, gui::App& cx) {
        // Cancelled while the hub worked: the window may show another dialog by now. A refusal
        // is still said, or the user takes the issue for made.
        kit::DialogId dialog = keep.read(cx).dialog;
        if (!kit::dialog_open(w, cx, dialog)) {
          // After an early close a success ends quietly: `on_created` is not called and no view is
          // opened. Only the failure wording depends on the mode.
          const bool studio = state::app_mode::current() == state::AppMode::Studio;
          if (!r) kit::push_notification(w, cx, gui::SharedString(api::failure_text(studio ? "Request not created" : "Issue not created", r.error())));
          return;
        }
        // Copied out of the state, so the calls below do not depend on the state or on the dialog
        // that is about to close.
        IssueCreated created = keep.read(cx).on_created;
        if (!r) {
          // The editors are left as they are, so the user can correct the text and submit again
          // once `busy` is cleared.
          keep.update(cx, [&](NewIssueState& st, gui::Context<NewIssueState>& c) {
            st.busy = false;
            st.error = r.error().message;
            c.notify();
          });
          w.refresh();
          return;
        }
        if (keep_open) {
          // Only the two texts are cleared. Workspace, status, priority and the "Create more"
          // choice carry over to the next issue, and focus returns to the title for typing it.
          keep.update(cx, [&](NewIssueState& st, gui::Context<NewIssueState>& c) {
            st.title.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
            st.description.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
            st.title.read(c).focus(w);
            st.busy = false;
            c.notify();
          });
          w.refresh();
          if (created) created(*r, false, w, cx);
          return;
        }
        // Closed by id, and before the callback runs, so whatever the callback opens is not
        // affected by this close.
        kit::close_dialog(w, cx, dialog);
        if (created) created(*r, open_after, w, cx);
      },
      cx);
}

// The counterpart of `submit_new_issue` for the start form, reached from its button and from Enter
// in the branch field. It needs a chosen space and a branch that is not blank; without them, or
// while a request runs, it does nothing.
void submit_start(const gui::Entity<StartState>& state, gui::Window& w, gui::App& cx) {
  const StartState& s = state.read(cx);
  std::string branch(unicode_text::trim(s.branch.read(cx).text()));
  if (!s.space || branch.empty() || s.busy) return;
  // Stays empty for the default account. With seat "work" the request carries the object {"seat":
  // "work"}.
  std::optional<json::Value> agent;
  if (s.seat) {
    agent = json::Value::object();
    agent->set("seat", *s.seat);
  }
  api::ApiClient client = s.client;
  // Copied before the update below, since `s` refers into the state and the background work may
  // not read it.
  std::string issue = s.issue.id, space = *s.space;
  state.update(cx, [](StartState& st, gui::Context<StartState>& c) {
    st.busy = true;
    st.error.reset();
    c.notify();
  });
  gui::Entity<StartState> keep = state;
  run_in_background<api::StartedIssue>(
      [client, issue, space, branch, agent] { return client.post_issue_start(issue, space, branch, agent); }, w.id(),
      [keep](api::Result<api::StartedIssue> r, gui::Window& w, gui::App& cx) {
        kit::DialogId dialog = keep.read(cx).dialog;
        if (!kit::dialog_open(w, cx, dialog)) {
          // Dismissed while starting: the request went on, and a failure must not pass for a start.
          if (!r) kit::push_notification(w, cx, gui::SharedString(api::failure_text("Agent not started", r.error())));
          return;
        }
        // On success the callback is copied, the dialog closed and the callback run, in that
        // order. On failure the dialog stays open with its choices, shows the message and accepts
        // another submit.
        if (r) {
          AgentStarted started = keep.read(cx).on_started;
          kit::close_dialog(w, cx, dialog);
          if (started) started(*r, w, cx);
          return;
        }
        keep.update(cx, [&](StartState& st, gui::Context<StartState>& c) {
          st.busy = false;
          st.error = r.error().message;
          c.notify();
        });
        w.refresh();
      },
      cx);
}

}  // namespace

// An explicit `workspace` wins over the sidebar's current one; with neither there is nothing to
// create an issue in, and the caller gets none. `text` is the parent issue's id, or none for a
// top-level issue.
std::optional<NewIssueArgs> new_issue_args(const sidebar::Sidebar& sidebar, std::optional<std::string> workspace,
                                           std::uint8_t preset, std::optional<std::string> text) {
  if (!workspace) workspace = sidebar.workspace_id;
  if (!workspace) return std::nullopt;
  NewIssueArgs args;
  args.workspace_id = std::move(*workspace);
  args.workspaces.reserve(sidebar.workspaces.size());
  // The whole list is copied into the arguments, so the open dialog can offer its picker without
  // going back to the sidebar.
  for (const auto& w : sidebar.workspaces) args.workspaces.push_back({w.id, w.name, sidebar::workspace_row_state(sidebar, w.id)});
  args.preset = preset;
  args.text = std::move(text);
  return args;
}

// Turns the arguments and the typed text into a request. `submit_new_issue` calls it at submit
// time, so it sees the workspace picked last.
api::NewIssue new_issue_body(const NewIssueArgs& args, std::string title, std::string description) {
  api::NewIssue n;
  n.workspace_id = args.workspace_id;
  n.title = std::move(title);
  // The preset is a plain number, cast only when it is no greater than `Canceled`; a larger one
  // leaves the status as `NewIssue` sets it. The dialog makes the same check but falls back to
  // `Backlog`.
  if (args.preset <= static_cast<std::uint8_t>(api::IssueStatus::Canceled)) n.status = static_cast<api::IssueStatus>(args.preset);
  // A description of nothing but white space leaves `content` unset instead of sending an empty
  // text.
  if (!unicode_text::trim(description).empty()) n.content = std::move(description);
  n.parent_id = args.text;
  return n;
}

// The steps depend on each other: the editors must exist before the state that holds them, the
// state before the Enter handlers that look it up, and the dialog must be open before its id can
// be stored.
void open_new_issue_dialog(api::ApiClient client, NewIssueArgs args, IssueCreated on_created, gui::Window& window,
                           gui::App& cx) {
  auto title = ui::zoomed_input(cx, kit::EditorOptions::input("Issue title"), {.font_size = 18, .height = 36});
  auto description = ui::zoomed_input(cx, kit::EditorOptions::text_area(3, 10, "Add a description\u2026"), {.font_size = 13});
  // Worked out before the state is built, because `args` is moved into it there.
  api::IssueStatus status = args.preset <= static_cast<std::uint8_t>(api::IssueStatus::Canceled)
                                ? static_cast<api::IssueStatus>(args.preset)
                                : api::IssueStatus::Backlog;
  auto state = cx.new_entity<NewIssueState>([&](gui::Context<NewIssueState>&) {
    NewIssueState s{std::move(client), std::move(args), title, description, std::move(on_created), false, std::nullopt, {}};
    s.status = status;
    return s;
  });
  gui::WindowId id = window.id();
  // The state owns the subscriptions, so a strong handle inside their handlers would form a cycle
  // and the state would never be released.
  gui::WeakEntity<NewIssueState> weak = state.downgrade();
  // Enter in the title submits (the secondary Enter also opens the issue); the description takes
  // plain Enter as a new line and submits on the secondary Enter.
  auto on_enter = [weak, id](bool secondary_only) {
    // With `secondary_only` false, plain Enter submits with `open_after` false and the secondary
    // Enter with true. With it true, plain Enter returns here, so a submit from the description
    // always asks to open the issue.
    return [weak, id, secondary_only](gui::App& cx, const kit::EditorEvent& e) {
      if (e.kind != kit::EditorEvent::Kind::Enter || (secondary_only && !e.secondary)) return;
      auto s = weak.upgrade();
      if (!s) return;
      cx.update_window(id, [&](gui::Window& w, gui::App& cx) { submit_new_issue(*s, e.secondary, w, cx); });
    };
  };
  auto title_sub = cx.subscribe_entity<kit::EditorEvent>(title.id(), on_enter(false));
  auto description_sub = cx.subscribe_entity<kit::EditorEvent>(description.id(), on_enter(true));
  // Stored in the state, so the handlers last as long as the form does.
  state.update(cx, [&](NewIssueState& s, gui::Context<NewIssueState>&) {
    s.subscriptions.push_back(std::move(title_sub));
    s.subscriptions.push_back(std::move(description_sub));
  });
  // The content callback runs again on later draws. Without this flag each draw would pull focus
  // back to the title while the user types the description.
  auto focused = std::make_shared<bool>(false);
  kit::DialogOptions o;
  o.width = ui::zpx(600);
  kit::DialogId dialog = kit::open_dialog(window, cx, o, [state, focused](gui::Window& w, gui::App& cx) {
    const NewIssueState& s = state.read(cx);
    const auto& p = ui::pal();
    if (!*focused) {
      *focused = true;
      s.title.read(cx).focus(w);
    }
    bool studio = state::app_mode::current() == state::AppMode::Studio;
    std::string noun = studio ? "request" : "issue";
    // The workspace: a picker for a top-level issue among several workspaces.
    std::string name = "Workspace";
    std::shared_ptr<const gui::RenderImage> picture;
    // If the chosen id is not in the list, the name stays "Workspace" and there is no picture.
    for (const auto& ws : s.args.workspaces)
      if (ws.id == s.args.workspace_id) {
        name = ws.name;
        picture = ui::decoded_picture(ws.picture.get());
      }
    gui::AnyElement workspace;
    // A sub-issue shows its workspace as plain text, as does a form with fewer than two workspaces
    // to choose from.
    if (!s.args.text && s.args.workspaces.size() > 1) {
      auto trigger = gui::div().flex().items_center().child(ui::labelled_dropdown_trigger(
          "new-issue-workspace-face", entity_icon::avatar(name, picture, ui::zpx(16).value, ui::zpx(11).value), name));
      // The entries are built from the state as it is when the factory runs, not from the `s` of
      // this draw, so the check mark follows the latest choice.
      workspace = kit::dropdown_menu(cx, "new-issue-workspace", std::move(trigger), menu::factory([state](gui::Window&, gui::App& app) {
        std::vector<menu::MenuEntry> out;
        const NewIssueState& st = state.read(app);
        for (const auto& ws : st.args.workspaces) {
          menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(ws.name))
                                  .with_icon(menu::icon::Avatar{ws.name, ui::decoded_picture(ws.picture.get())})
                                  .click([state, ws_id = ws.id](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                                    // Only the workspace id changes; the typed text, status and
                                    // priority stay.
                                    state.update(a, [&](NewIssueState& x, gui::Context<NewIssueState>& c) {
                                      x.args.workspace_id = ws_id;
                                      c.notify();
                                    });
                                    w.refresh();
                                  });
          e.checked = ws.id == st.args.workspace_id;
          out.push_back(std::move(e));
        }
        return out;
      }));
    } else {
      workspace = gui::div().flex().items_center().gap(ui::zpx(6))
                      .child(entity_icon::avatar(name, picture, ui::zpx(16).value, ui::zpx(11).value))
                      .child(gui::SharedString(name));
    }
    auto heading = gui::div().flex().items_center().gap(rems(0.5f)).text_size(ui::zpx(12)).font_weight(gui::FontWeight::Medium)
                       .text_color(p.fg_subtle)
                       .child(std::move(workspace))
                       .child(gui::div().text_color(p.fg_faint).child("\u203a"))
                       .child(gui::div().text_color(p.fg_muted).child(gui::SharedString((s.args.text ? "New sub-" : "New ") + noun)));

    auto body = gui::div().w_full().flex().flex_col().gap(rems(0.75f));
    body.child(gui::div().id("new-issue-title").w_full().flex().flex_col().font_weight(gui::FontWeight::Medium).child(gui::AnyView(s.title)));
    body.child(gui::div().id("new-issue-description").w_full().flex().flex_col().child(gui::AnyView(s.description)));
    body.child(error_line(s.error, "new-issue-error"));

    // Wraps a change to the state in the steps it needs to become visible: update, notify, refresh
    // the window. The result takes the window and app, so a menu or click handler calls it as
    // `set(change)(w, a)`.
    auto set = [state](auto change) {
      return [state, change](gui::Window& w, gui::App& a) {
        state.update(a, [&](NewIssueState& x, gui::Context<NewIssueState>& c) {
          change(x);
          c.notify();
        });
        w.refresh();
      };
    };
    // The kit hangs an open menu inside its trigger; a frame without a gap around the face keeps
    // that from widening the face while the menu shows.
    auto picker = [](gui::Div face) { return gui::div().flex().items_center().child(std::move(face)); };
    auto status_picker = kit::dropdown_menu(
        cx, "new-issue-status",
        picker(ui::dropdown_menu_button("new-issue-status-face", ui::issue_state_icon(s.status, ui::zpx(14).value),
                                        gui::SharedString(std::string(issue_view::status_title(s.status))))),
        menu::factory([state, set](gui::Window&, gui::App& app) {
          // The current status is read when the menu is built; the handler captures handles and
          // values, as the reference `s` belongs to a single draw.
          return issue_menu::status_items(issue_menu::all_statuses(), state.read(app).status,
                                          [set](api::IssueStatus v, gui::Window& w, gui::App& a) {
                                            set([v](NewIssueState& x) { x.status = v; })(w, a);
                                          });
        }));
    auto priority_picker = kit::dropdown_menu(
        cx, "new-issue-priority",
        picker(ui::dropdown_menu_button("new-issue-priority-face", ui::issue_priority_icon(s.priority, ui::zpx(16).value),
                                        gui::SharedString(std::string(issue_view::priority_title(s.priority))))),
        menu::factory([state, set](gui::Window&, gui::App& app) {
          return issue_menu::priority_items(issue_menu::all_priorities(), state.read(app).priority,
                                            [set](api::IssuePriority v, gui::Window& w, gui::App& a) {
                                              set([v](NewIssueState& x) { x.priority = v; })(w, a);
                                            });
        }));
    auto box = gui::div().size(ui::zpx(14)).flex().items_center().justify_center().rounded(ui::zpx(4)).border_1();
    // The box is only a picture of `create_more`; the click handler sits on the whole row, so the
    // label toggles it too.
    if (s.create_more) box.bg(p.accent).border_color(p.accent).child(ui::icon("check", p.on_accent, ui::zpx(12).value));
    else box.border_color(p.line);
    auto more = gui::div().id("new-issue-more").flex().flex_none().items_center().gap(rems(0.5f)).mr(rems(0.5f)).cursor_pointer()
                    .rounded(ui::zpx(4)).whitespace_nowrap().text_size(ui::zpx(12)).text_color(p.fg_subtle).child(std::move(box))
                    .child("Create more")
                    .on_click([set](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                      set([](NewIssueState& x) { x.create_more = !x.create_more; })(w, a);
                    });
    kit::focus_ring(more, cx);
    // A dialog narrower than the row (a small window, a large zoom) puts the buttons on a line of
    // their own rather than pushing the pickers out past its left edge.
    auto footer = gui::div().w_full().flex().flex_row().flex_wrap().items_center().justify_end().gap(rems(0.5f));
    // The pickers' labels are 12 px and never cut: an open menu must not squeeze the row.
    footer.child(gui::div().flex().flex_none().items_center().gap(rems(0.25f)).mr(gui::auto_length()).text_size(ui::zpx(12))
                     .whitespace_nowrap().child(std::move(status_picker)).child(std::move(priority_picker)));
    footer.child(std::move(more));
    footer.child(kit_button(cx, "new-issue-cancel", "Cancel", kit::ButtonVariant::Ghost,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                              // The id is read at click time because it is not known while the
                              // content is being built: it reaches the state only after
                              // `open_dialog` returns.
                              kit::close_dialog(w, cx, state.read(cx).dialog);
                            }));
    footer.child(kit_button(cx, "new-issue-create", "Create issue", kit::ButtonVariant::Primary,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { submit_new_issue(state, false, w, cx); },
                            s.busy));
    return kit::DialogContent{std::move(heading), std::move(body), std::move(footer),
                              {s.title.read(cx).focus_handle(), s.description.read(cx).focus_handle()}, ui::zpx(600)};
  });
  // `submit_new_issue` compares against this id when the reply arrives. Without it, a reply could
  // not tell this dialog from a later one in the same window.
  state.update(cx, [dialog](NewIssueState& s, gui::Context<NewIssueState>&) { s.dialog = dialog; });
}

// Prepares the initial choices first, then follows the same order as the new issue form: state,
// Enter handler, dialog, stored id. `defaults` supplies the branch name, the list of spaces and
// the preferred one; `seats` may be empty.
void open_start_dialog(api::ApiClient client, api::IssueEntry issue, StartDefaults defaults,
                       std::optional<std::string> text, AgentStarted on_started, gui::Window& window, gui::App& cx,
                       std::vector<std::string> seats, std::optional<std::string> preferred_seat) {
  auto branch = ui::zoomed_input(cx, kit::EditorOptions::input("Branch name"), {.font_size = 12, .height = 32});
  // Filled in before `defaults` is moved into the state.
  branch.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(defaults.branch, c); });
  // The preferred space when it is listed, else the first.
  std::optional<std::string> space;
  for (const auto& c : defaults.spaces)
    if (defaults.space && c.id == *defaults.space) space = c.id;
  // With spaces a and b, a preference for b gives b, and a preference for an unlisted c gives a.
  // An empty list leaves no space, and `submit_start` then refuses to send.
  if (!space && !defaults.spaces.empty()) space = defaults.spaces[0].id;
  std::optional<std::string> seat;
  // A preferred seat that is not listed is dropped, which leaves the default account selected.
  if (preferred_seat && std::find(seats.begin(), seats.end(), *preferred_seat) != seats.end()) seat = preferred_seat;
  auto state = cx.new_entity<StartState>([&](gui::Context<StartState>&) {
    StartState s{std::move(client), std::move(issue), std::move(defaults), std::move(space), std::move(text),
                 branch, std::move(on_started), false, std::nullopt, {}, {}, std::nullopt};
    s.seats = std::move(seats);
    s.seat = std::move(seat);
    return s;
  });
  gui::WindowId id = window.id();
  gui::WeakEntity<StartState> weak = state.downgrade();
  // Either kind of Enter submits here, as this form has no second way to finish. The handle is
  // weak because the state owns this subscription through `enter`.
  auto sub = cx.subscribe_entity<kit::EditorEvent>(branch.id(), [weak, id](gui::App& cx, const kit::EditorEvent& e) {
    if (e.kind != kit::EditorEvent::Kind::Enter) return;
    auto s = weak.upgrade();
    if (!s) return;
    cx.update_window(id, [&](gui::Window& w, gui::App& cx) { submit_start(*s, w, cx); });
  });
  state.update(cx, [&](StartState& s, gui::Context<StartState>&) { s.enter = std::move(sub); });
  // Focuses the branch field on the first draw only, so later redraws leave the focus where the
  // user put it.
  auto focused = std::make_shared<bool>(false);
  kit::DialogOptions o;
  o.width = ui::zpx(520);
  kit::DialogId dialog = kit::open_dialog(window, cx, o, [state, focused](gui::Window& w, gui::App& cx) {
    const StartState& s = state.read(cx);
    if (!*focused) {
      *focused = true;
      s.branch.read(cx).focus(w);
    }
    const auto& p = ui::pal();
    auto small = [&](std::string t) { return gui::div().text_size(ui::zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(std::move(t))); };
    // Like `set` in the other form, but it yields a click handler directly, ready for a row or a
    // chip.
    auto pick = [state](auto change) {
      return [state, change](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        state.update(a, [&](StartState& st, gui::Context<StartState>& c) {
          change(st);
          c.notify();
        });
        w.refresh();
      };
    };
    auto body = gui::div().w_full().flex().flex_col().gap(rems(0.75f));
    body.child(small("The agent works in a worktree of this branch (made if needed) and is told about the issue. "
                     "The branch name is yours: the issue id never goes into it."));
    // Without spaces the repository, branch and account controls are all left out and this note
    // takes their place.
    if (s.defaults.spaces.empty()) {
      body.child(small("This workspace has no git repository space yet: add one in the sidebar first.").id("start-no-spaces"));
    } else {
      auto repos = gui::div().flex().flex_col().gap(ui::zpx(2));
      for (const auto& c : s.defaults.spaces) {
        // An optional compared with a plain id: when no space is chosen, no row is marked.
        bool chosen = s.space == c.id;
        auto row = gui::div();
        row.id(gui::SharedString("start-repo-" + c.id)).flex().items_center().h(ui::zpx(30)).rounded(ui::zpx(6)).px_(rems(0.5f))
            .gap(rems(0.5f)).cursor_pointer().text_size(ui::zpx(13)).text_color(chosen ? p.fg : p.fg_muted)
            .child(ui::icon("repo", p.fg_subtle, ui::zpx(14).value))
            .child(gui::div().flex_1().min_w_0().truncate().child(gui::SharedString(c.name)))
            .on_click(pick([id = c.id](StartState& st) { st.space = id; }));
        if (chosen) row.bg(p.control_active).child(ui::icon("check", p.accent, ui::zpx(14).value));
        else row.hover([h = p.hover](gui::StyleRefinement& st) { st.bg(h); });
        repos.child(std::move(row));
      }
      body.child(gui::div().flex().flex_col().gap(ui::zpx(6)).child(small("Repository")).child(std::move(repos)));
      body.child(gui::div().flex().flex_col().gap(ui::zpx(6)).child(small("Branch"))
                     .child(gui::div().id("start-branch").w_full().flex().flex_col().child(gui::AnyView(s.branch))));
      // Without seats there is no account row, so the seat stays unset and the request names none.
      if (!s.seats.empty()) {
        auto chips = gui::div().flex().flex_wrap().gap(ui::zpx(6));
        // The empty first option stands for the default account, so seats "a" and "b" give three
        // chips.
        std::vector<std::optional<std::string>> options{std::nullopt};
        for (const auto& seat : s.seats) options.push_back(seat);
        for (const auto& option : options) {
          std::string label = option ? *option : "Default account";
          // Two empty optionals compare equal, which marks the "Default account" chip when no seat
          // is set; clicking it clears the seat again.
          bool chosen = option == s.seat;
          auto chip = gui::div();
          chip.id(gui::SharedString("start-seat-" + label)).flex().items_center().h(ui::zpx(26)).px_(rems(0.5f)).gap(rems(0.25f))
              .rounded(ui::zpx(6)).border_1().cursor_pointer().text_size(ui::zpx(12))
              .border_color(chosen ? p.accent : p.line).text_color(chosen ? p.fg : p.fg_muted)
              .child(gui::SharedString(label))
              .on_click(pick([option](StartState& st) { st.seat = option; }));
          if (chosen) chip.bg(p.control_active);
          else chip.hover([h = p.hover](gui::StyleRefinement& st) { st.bg(h); });
          chips.child(std::move(chip));
        }
        body.child(gui::div().flex().flex_col().gap(ui::zpx(6)).child(small("Account")).child(std::move(chips)));
      }
    }
    body.child(error_line(s.error, "start-error"));
    auto footer = gui::div().flex().flex_row().justify_end().gap(rems(0.5f));
    footer.child(kit_button(cx, "start-cancel", "Cancel", kit::ButtonVariant::Ghost,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                              kit::close_dialog(w, cx, state.read(cx).dialog);
                            }));
    footer.child(kit_button(cx, "start-agent", s.busy ? "Starting\u2026" : "Start agent", kit::ButtonVariant::Primary,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { submit_start(state, w, cx); },
                            s.busy));
    // An issue without an identifier is named by its title, so the heading never ends in an empty
    // identifier.
    std::string name = s.issue.identifier.empty() ? s.issue.title : s.issue.identifier;
    return kit::DialogContent{title_text("Start an agent on " + name), std::move(body), std::move(footer),
                              {s.branch.read(cx).focus_handle()}, ui::zpx(520)};
  });
  // Needed by the cancel button and by the reply in `submit_start`, which both read the id from
  // the state.
  state.update(cx, [dialog](StartState& s, gui::Context<StartState>&) { s.dialog = dialog; });
}

}  // namespace issues
