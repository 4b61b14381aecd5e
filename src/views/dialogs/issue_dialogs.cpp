#include "views/dialogs/issue_dialogs.h"

#include "kit/controls.h"
#include "kit/root.h"
#include "views/sidebar/state.h"
#include "state/unicode_text.h"
#include "views/ui/common.h"

namespace issues {

using gui::rems;

namespace {

gui::AnyElement title_text(std::string t) {
  return gui::div().text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(ui::pal().fg).child(gui::SharedString(std::move(t)));
}

gui::AnyElement kit_button(gui::App& cx, gui::SharedString id, gui::SharedString label, kit::ButtonVariant v,
                           std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> f, bool loading = false) {
  return gui::div().cursor_pointer().child(kit::Button(std::move(id), std::move(label)).variant(v).loading(loading).on_click(std::move(f)).build(cx));
}

// One choice of a row of choices: the chosen one stands out.
gui::AnyElement choice(std::string id, std::string label, bool chosen, std::function<void(gui::App&)> pick) {
  const auto& p = ui::pal();
  auto el = gui::div()
                .id(gui::SharedString(std::move(id)))
                .px_(ui::zpx(8))
                .py(ui::zpx(3))
                .rounded(ui::zpx(6))
                .border_1()
                .border_color(chosen ? p.accent : p.line)
                .text_size(ui::zpx(12))
                .text_color(chosen ? p.fg : p.fg_muted)
                .cursor_pointer()
                .on_click([pick = std::move(pick)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                  pick(cx);
                  w.refresh();
                })
                .child(gui::SharedString(std::move(label)));
  if (chosen) el.bg(p.control_active);
  return el;
}

gui::AnyElement error_line(const std::optional<std::string>& error, const char* id) {
  if (!error) return gui::div();
  return gui::div().id(gui::SharedString(std::string(id))).text_size(ui::zpx(12)).text_color(ui::pal().danger).child(gui::SharedString(*error));
}

// Runs `work` on the background executor; `done` gets its answer on the main thread, in the
// window, while the window lives.
template <class T>
void run_in_background(std::function<api::Result<T>()> work, gui::WindowId window,
                       std::function<void(api::Result<T>, gui::Window&, gui::App&)> done, gui::App& cx) {
  cx.spawn([work = std::move(work), window, done = std::move(done)](gui::AsyncApp acx) -> gui::Task<void> {
      auto task = acx.background_spawn([work] { return work(); });
      api::Result<T> r = co_await std::move(task);
      acx.update([&](gui::App& cx) { cx.update_window(window, [&](gui::Window& w, gui::App& cx) { done(std::move(r), w, cx); }); });
    }).detach();
}

void submit_new_issue(const gui::Entity<NewIssueState>& state, gui::Window& w, gui::App& cx) {
  const NewIssueState& s = state.read(cx);
  if (s.busy) return;
  std::string title(unicode_text::trim(s.title.read(cx).text()));
  if (title.empty()) {
    state.update(cx, [](NewIssueState& st, gui::Context<NewIssueState>& c) {
      st.error = "The issue needs a title.";
      c.notify();
    });
    w.refresh();
    return;
  }
  api::NewIssue body = new_issue_body(s.args, title, s.description.read(cx).text());
  api::ApiClient client = s.client;
  state.update(cx, [](NewIssueState& st, gui::Context<NewIssueState>& c) {
    st.busy = true;
    st.error.reset();
    c.notify();
  });
  gui::Entity<NewIssueState> keep = state;
  run_in_background<api::IssueEntry>(
      [client, body] { return client.post_issues(body); }, w.id(),
      [keep](api::Result<api::IssueEntry> r, gui::Window& w, gui::App& cx) {
        if (r) {
          IssueCreated created = keep.read(cx).on_created;
          kit::close_dialog(w, cx);
          if (created) created(r->id, w, cx);
          return;
        }
        keep.update(cx, [&](NewIssueState& st, gui::Context<NewIssueState>& c) {
          st.busy = false;
          st.error = api::failure_text("Issue not created", r.error());
          c.notify();
        });
        w.refresh();
      },
      cx);
}

void submit_start(const gui::Entity<StartState>& state, gui::Window& w, gui::App& cx) {
  const StartState& s = state.read(cx);
  if (s.busy) return;
  std::string branch(unicode_text::trim(s.branch.read(cx).text()));
  std::optional<std::string> error;
  if (!s.space) error = "Choose a space for the agent.";
  else if (branch.empty()) error = "The agent needs a branch name.";
  if (error) {
    state.update(cx, [&](StartState& st, gui::Context<StartState>& c) {
      st.error = error;
      c.notify();
    });
    w.refresh();
    return;
  }
  api::ApiClient client = s.client;
  std::string issue = s.issue.id, space = *s.space;
  state.update(cx, [](StartState& st, gui::Context<StartState>& c) {
    st.busy = true;
    st.error.reset();
    c.notify();
  });
  gui::Entity<StartState> keep = state;
  run_in_background<api::StartedIssue>(
      [client, issue, space, branch] { return client.post_issue_start(issue, space, branch, std::nullopt); }, w.id(),
      [keep](api::Result<api::StartedIssue> r, gui::Window& w, gui::App& cx) {
        if (r) {
          AgentStarted started = keep.read(cx).on_started;
          kit::close_dialog(w, cx);
          if (started) started(*r, w, cx);
          return;
        }
        keep.update(cx, [&](StartState& st, gui::Context<StartState>& c) {
          st.busy = false;
          st.error = api::failure_text("Agent not started", r.error());
          c.notify();
        });
        w.refresh();
      },
      cx);
}

}  // namespace

std::optional<NewIssueArgs> new_issue_args(const sidebar::Sidebar& sidebar, std::optional<std::string> workspace,
                                           std::uint8_t preset, std::optional<std::string> text) {
  if (!workspace) workspace = sidebar.workspace_id;
  if (!workspace) return std::nullopt;
  NewIssueArgs args;
  args.workspace_id = std::move(*workspace);
  args.workspaces.reserve(sidebar.workspaces.size());
  for (const auto& w : sidebar.workspaces) args.workspaces.push_back({w.id, w.name});
  args.preset = preset;
  args.text = std::move(text);
  return args;
}

api::NewIssue new_issue_body(const NewIssueArgs& args, std::string title, std::string description) {
  api::NewIssue n;
  n.workspace_id = args.workspace_id;
  n.title = std::move(title);
  if (args.preset <= static_cast<std::uint8_t>(api::IssueStatus::Canceled)) n.status = static_cast<api::IssueStatus>(args.preset);
  if (!unicode_text::trim(description).empty()) n.content = std::move(description);
  n.parent_id = args.text;
  return n;
}

void open_new_issue_dialog(api::ApiClient client, NewIssueArgs args, IssueCreated on_created, gui::Window& window,
                           gui::App& cx) {
  auto title_options = kit::EditorOptions::input("Issue title");
  title_options.height = ui::zpx(36);
  auto title = kit::TextEditor::make(cx, title_options);
  auto description = kit::TextEditor::make(cx, kit::EditorOptions::text_area(4, 12, "Add a description\u2026"));
  auto state = cx.new_entity<NewIssueState>([&](gui::Context<NewIssueState>&) {
    return NewIssueState{std::move(client), std::move(args), title, description, std::move(on_created), false, std::nullopt, {}};
  });
  gui::WindowId id = window.id();
  gui::WeakEntity<NewIssueState> weak = state.downgrade();
  // Enter in the title submits in either form; the description takes plain Enter as a new line.
  auto on_enter = [weak, id](bool secondary_only) {
    return [weak, id, secondary_only](gui::App& cx, const kit::EditorEvent& e) {
      if (e.kind != kit::EditorEvent::Kind::Enter || (secondary_only && !e.secondary)) return;
      auto s = weak.upgrade();
      if (!s) return;
      cx.update_window(id, [&](gui::Window& w, gui::App& cx) { submit_new_issue(*s, w, cx); });
    };
  };
  auto title_sub = cx.subscribe_entity<kit::EditorEvent>(title.id(), on_enter(false));
  auto description_sub = cx.subscribe_entity<kit::EditorEvent>(description.id(), on_enter(true));
  state.update(cx, [&](NewIssueState& s, gui::Context<NewIssueState>&) {
    s.subscriptions.push_back(std::move(title_sub));
    s.subscriptions.push_back(std::move(description_sub));
  });
  auto focused = std::make_shared<bool>(false);
  kit::DialogOptions o;
  o.width = ui::zpx(560);
  kit::open_dialog(window, cx, o, [state, focused](gui::Window& w, gui::App& cx) {
    const NewIssueState& s = state.read(cx);
    if (!*focused) {
      *focused = true;
      s.title.read(cx).focus(w);
    }
    auto body = gui::div().w_full().flex().flex_col().gap(rems(0.75f));
    if (s.args.workspaces.size() > 1) {
      auto row = gui::div().id("new-issue-workspaces").flex().flex_row().flex_wrap().gap(rems(0.375f));
      for (const auto& ws : s.args.workspaces)
        row.child(choice("new-issue-workspace-" + ws.id, ws.name, ws.id == s.args.workspace_id,
                         [state, ws_id = ws.id](gui::App& cx) {
                           state.update(cx, [&](NewIssueState& st, gui::Context<NewIssueState>& c) {
                             st.args.workspace_id = ws_id;
                             c.notify();
                           });
                         }));
      body.child(std::move(row));
    }
    body.child(gui::div().id("new-issue-title").w_full().flex().flex_col().child(gui::AnyView(s.title)));
    body.child(gui::div().id("new-issue-description").w_full().flex().flex_col().child(gui::AnyView(s.description)));
    body.child(error_line(s.error, "new-issue-error"));
    auto footer = gui::div().flex().flex_row().justify_end().gap(rems(0.5f));
    footer.child(kit_button(cx, "new-issue-cancel", "Cancel", kit::ButtonVariant::Ghost,
                            [](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx); }));
    footer.child(kit_button(cx, "new-issue-submit", "Create issue", kit::ButtonVariant::Primary,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { submit_new_issue(state, w, cx); },
                            s.busy));
    return kit::DialogContent{title_text("New issue"), std::move(body), std::move(footer),
                              {s.title.read(cx).focus_handle(), s.description.read(cx).focus_handle()}, ui::zpx(560)};
  });
}

void open_start_dialog(api::ApiClient client, api::IssueEntry issue, StartDefaults defaults,
                       std::optional<std::string> text, AgentStarted on_started, gui::Window& window, gui::App& cx) {
  auto branch_options = kit::EditorOptions::input("Branch name");
  branch_options.height = ui::zpx(36);
  auto branch = kit::TextEditor::make(cx, branch_options);
  branch.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(defaults.branch, c); });
  std::optional<std::string> space = defaults.space;
  if (!space && defaults.spaces.size() == 1) space = defaults.spaces[0].id;
  auto state = cx.new_entity<StartState>([&](gui::Context<StartState>&) {
    return StartState{std::move(client), std::move(issue), std::move(defaults), std::move(space), std::move(text),
                      branch, std::move(on_started), false, std::nullopt, {}};
  });
  gui::WindowId id = window.id();
  gui::WeakEntity<StartState> weak = state.downgrade();
  auto sub = cx.subscribe_entity<kit::EditorEvent>(branch.id(), [weak, id](gui::App& cx, const kit::EditorEvent& e) {
    if (e.kind != kit::EditorEvent::Kind::Enter) return;
    auto s = weak.upgrade();
    if (!s) return;
    cx.update_window(id, [&](gui::Window& w, gui::App& cx) { submit_start(*s, w, cx); });
  });
  state.update(cx, [&](StartState& s, gui::Context<StartState>&) { s.enter = std::move(sub); });
  auto focused = std::make_shared<bool>(false);
  kit::DialogOptions o;
  o.width = ui::zpx(520);
  kit::open_dialog(window, cx, o, [state, focused](gui::Window& w, gui::App& cx) {
    const StartState& s = state.read(cx);
    if (!*focused) {
      *focused = true;
      s.branch.read(cx).focus(w);
    }
    const auto& p = ui::pal();
    auto body = gui::div().w_full().flex().flex_col().gap(rems(0.75f));
    if (s.defaults.spaces.empty()) {
      body.child(gui::div().id("start-no-spaces").text_size(ui::zpx(12)).text_color(p.fg_subtle)
                     .child(gui::SharedString("No space of this workspace is shown.")));
    } else {
      auto row = gui::div().id("start-spaces").flex().flex_row().flex_wrap().gap(rems(0.375f));
      for (const auto& c : s.defaults.spaces)
        row.child(choice("start-space-" + c.id, c.name, s.space == c.id, [state, space_id = c.id](gui::App& cx) {
          state.update(cx, [&](StartState& st, gui::Context<StartState>& c) {
            st.space = space_id;
            c.notify();
          });
        }));
      body.child(std::move(row));
    }
    body.child(gui::div().id("start-branch").w_full().flex().flex_col().child(gui::AnyView(s.branch)));
    body.child(error_line(s.error, "start-error"));
    auto footer = gui::div().flex().flex_row().justify_end().gap(rems(0.5f));
    footer.child(kit_button(cx, "start-cancel", "Cancel", kit::ButtonVariant::Ghost,
                            [](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx); }));
    footer.child(kit_button(cx, "start-submit", "Start", kit::ButtonVariant::Primary,
                            [state](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { submit_start(state, w, cx); },
                            s.busy));
    std::string name = s.issue.identifier.empty() ? s.issue.title : s.issue.identifier;
    return kit::DialogContent{title_text("Start an agent on " + name), std::move(body), std::move(footer),
                              {s.branch.read(cx).focus_handle()}, ui::zpx(520)};
  });
}

}  // namespace issues
