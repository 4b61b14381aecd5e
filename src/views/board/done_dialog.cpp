// The dialog that asks how an issue dropped on Done ended: merged, or closed without it. Done and
// Canceled are final, so the board asks before it sends either.
#include "kit/controls.h"
#include "kit/root.h"
#include "state/shell_prefs.h"
#include "views/board/agents_kanban.h"
#include "views/ui/common.h"

namespace board {

namespace {

using gui::rems;
using ui::zpx;

gui::AnyElement dialog_button(gui::App& cx, gui::SharedString id, gui::SharedString label, kit::ButtonVariant v,
                              std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> f) {
  return gui::div().cursor_pointer().child(kit::Button(std::move(id), std::move(label)).variant(v).on_click(std::move(f)).build(cx));
}

}  // namespace

void AgentsKanban::ask_done(const api::IssueEntry& issue, gui::Window& w, gui::Context<AgentsKanban>& cx) {
  auto copy = std::make_shared<const api::IssueEntry>(issue);
  gui::SharedString title(agent_board::done_title(issue));
  gui::SharedString message(agent_board::done_message(issue, state::app_mode::current() == state::AppMode::Studio));
  gui::WeakEntity<AgentsKanban> board = cx.weak_entity();
  // Closes first; then, while the board is there, saves the final status at the column's end.
  auto finish = [copy, board](api::IssueStatus status, gui::Window& w, gui::App& app) {
    kit::close_dialog(w, app);
    board.update(app, [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) { b.save_move(*copy, std::nullopt, status, std::nullopt, w, c); });
  };
  auto choose = [finish](api::IssueStatus status) {
    return [finish, status](const gui::ClickEvent&, gui::Window& w, gui::App& app) { finish(status, w, app); };
  };
  // The body holds the focus while the dialog is open, so Enter takes the primary choice without
  // a Tab to a button first; it is no tab stop of its own.
  gui::FocusHandle body = cx.app().focus_handle();
  auto focused = std::make_shared<bool>(false);
  kit::DialogOptions o;
  o.width = zpx(520);
  o.close_button = false;
  // The buttons wrap: in a narrow window at a large zoom a row that does not fit would run off
  // the dialog's left edge, "Cancel" first.
  kit::open_dialog(w, cx.app(), o, [title, message, choose, finish, body, focused](gui::Window& w, gui::App& app) {
    const auto& p = ui::pal();
    if (!*focused) {
      *focused = true;
      w.focus(body);
    }
    return kit::DialogContent{
        gui::AnyElement(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(title)),
        gui::AnyElement(gui::div().flex().flex_col().gap(rems(0.5f)).track_focus(body).tab_stop(false)
                            .on_key_down([finish](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
                              if (e.keystroke.key != "enter" || e.keystroke.modifiers.any()) return;
                              w.stop_propagation();
                              finish(api::IssueStatus::Done, w, app);
                            })
                            .child(gui::div().id("done-message").text_size(zpx(13)).text_color(p.fg_muted).child(message))
                            .child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle)
                                       .child("Done and Canceled are final: nothing moves an issue out of them on its own."))),
        gui::AnyElement(gui::div().flex().flex_row().flex_wrap().justify_end().gap(rems(0.5f))
                            .child(dialog_button(app, "done-cancel", "Cancel", kit::ButtonVariant::Ghost,
                                                 [](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { kit::close_dialog(w, cx); }))
                            .child(dialog_button(app, "done-canceled", "Close without merging", kit::ButtonVariant::Outlined,
                                                 choose(api::IssueStatus::Canceled)))
                            .child(dialog_button(app, "done-merged", "Merged, mark done", kit::ButtonVariant::Primary,
                                                 choose(api::IssueStatus::Done)))),
        {body},
        zpx(520)};
  });
}

}  // namespace board
