/*
 * Opening creates a dialog entity that holds only a weak handle to the sidebar, starts its timer
 * task, and hands the modal a callback that owns the entity. Rendering reads the sidebar's feed
 * afresh and keeps no copy of it between draws, so the timer only has to ask for a redraw. The
 * feed is split into running and waiting commands, and the rows themselves come from the sidebar's
 * shared helpers.
 */
#include "views/dialogs/heavy_queue_dialog.h"

#include <chrono>

#include "kit/root.h"
#include "state/agent_status.h"
#include "state/sidebar/heavy_queue.h"
#include "views/sidebar/heavy_queue.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

namespace heavy {

// The plural follows `slots`, not `running`: 1 running of 2 gives "1 of 2 slots", 0 of 1 gives "0
// of 1 slot".
std::string running_count_text(std::size_t running, std::uint32_t slots) {
  return std::to_string(running) + " of " + std::to_string(slots) + " slot" + (slots == 1 ? "" : "s");
}

namespace {

// Holds the dialog weakly, so the loop does not keep it alive: the first `update` after the entity
// is gone returns false and ends the task, at most about a second later.
gui::Task<void> dialog_task(gui::WeakEntity<HeavyQueueDialog> self, gui::AsyncApp cx) {
  for (;;) {
    co_await cx.timer(std::chrono::seconds(1));
    if (!self.update(cx, [](HeavyQueueDialog&, gui::Context<HeavyQueueDialog>& c) { c.notify(); })) co_return;
  }
}

}  // namespace

void open_queue_dialog(Sidebar&, gui::Window& w, gui::Context<Sidebar>& cx) {
  // The strong handle captured by the content callback below is what keeps this entity, and with
  // it the set of unfolded rows, from one draw to the next.
  auto dialog = cx.app().new_entity<HeavyQueueDialog>([weak = cx.weak_entity()](auto&) { return HeavyQueueDialog(weak); });
  dialog.update(cx.app(), [](HeavyQueueDialog&, gui::Context<HeavyQueueDialog>& c) { c.spawn(dialog_task).detach(); });
  kit::DialogOptions o;
  o.width = zpx(600);
  kit::open_dialog(w, cx.app(), o, [dialog](gui::Window&, gui::App&) {
    const auto& p = ui::pal();
    return kit::DialogContent{
        gui::AnyElement(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                            .child(gui::SharedString("Heavy commands"))),
        gui::AnyElement(gui::AnyView(dialog)),
        gui::AnyElement(),
        {},
        zpx(600)};
  });
}

}  // namespace heavy

gui::AnyElement HeavyQueueDialog::render(gui::Window&, gui::Context<HeavyQueueDialog>& cx) {
  const auto& p = ui::pal();
  auto strong = sidebar.upgrade();
  const Sidebar* s = strong ? &strong->read(cx.app()) : nullptr;
  const std::optional<api::HeavyQueue> none;
  // `none` stands in when the sidebar is gone, so the code below handles a missing sidebar and a
  // missing feed as the same case.
  const auto& queue = s ? s->heavy : none;
  // Without a feed the sentence below reads "1 at a time".
  const std::uint32_t slots = queue ? queue->slots : 1;
  const auto split = heavy_queue::sorted_entries(queue);
  // Read once per draw, so the times in all rows are measured from the same moment.
  const std::int64_t now = agent_status::wall_clock_ms();

  auto col = gui::div();
  col.id("heavy-queue-dialog").w_full().flex().flex_col().gap(zpx(8));
  col.child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle)
                .child(gui::SharedString("Builds run through corvex heavy, " + std::to_string(slots) +
                                         " at a time at low priority; the rest wait their turn.")));
  // Past this return both `split` and `s` can be dereferenced, which the row building below relies
  // on.
  if (!split || !s) {
    col.child(gui::div().id("heavy-queue-empty").flex().flex_col().items_center().gap(zpx(8)).py(zpx(24))
                  .child(gui::div().size(zpx(36)).rounded(px(9999)).border_1().border_color(p.line).flex().items_center()
                             .justify_center().child(ui::icon("build", p.fg_subtle, 14 * ui::zoom())))
                  .child(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                             .child(gui::SharedString("Nothing running or waiting")))
                  .child(gui::div().max_w(zpx(300)).text_size(zpx(12)).text_center().text_color(p.fg_muted)
                             .child(gui::SharedString("When an agent runs a build through corvex heavy, it shows here while it "
                                                      "runs or waits its turn."))));
    return col;
  }

  auto list = gui::div();
  list.id("heavy-queue-list").flex().flex_col().max_h(zpx(520)).overflow_y_scroll();
  list.child(heavy::list_label("Running", heavy::running_count_text(split->running.size(), slots)));
  for (const auto& c : split->running) list.child(heavy::render_row(*this, heavy::row_entry(*s, c, std::nullopt), now, cx));
  if (split->running.empty())
    list.child(gui::div().id("heavy-nothing-running").px_(zpx(4)).py(zpx(6)).text_size(zpx(12)).text_color(p.fg_subtle)
                   .child(gui::SharedString("Nothing yet: the first waiting command starts in a moment.")));
  if (!split->waiting.empty()) {
    list.child(heavy::list_label("Waiting", std::to_string(split->waiting.size())));
    // Raised before use, so the first waiting command gets position 1; running rows pass no
    // position at all.
    std::uint32_t position = 0;
    for (const auto& c : split->waiting) list.child(heavy::render_row(*this, heavy::row_entry(*s, c, ++position), now, cx));
  }
  col.child(std::move(list));
  return col;
}

}  // namespace sidebar
