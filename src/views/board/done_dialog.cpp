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
  auto choose = [copy, board](api::IssueStatus status) {
    return [copy, board, status](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      kit::close_dialog(w, app);
      board.update(app, [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) { b.save_move(*copy, std::nullopt, status, std::nullopt, w, c); });
    };
  };
  kit::DialogOptions o;
  o.width = zpx(520);
  o.close_button = false;
  // The buttons wrap: in a narrow window at a large zoom a row that does not fit would run off
  // the dialog's left edge, "Cancel" first.
  kit::open_dialog(w, cx.app(), o, [title, message, choose](gui::Window&, gui::App& app) {
    const auto& p = ui::pal();
    return kit::DialogContent{
        gui::AnyElement(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(title)),
        gui::AnyElement(gui::div().flex().flex_col().gap(rems(0.5f))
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
        {},
        zpx(520)};
  });
}

}  // namespace board
