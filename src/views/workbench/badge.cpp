// The waiting badge of a pane header: how many prompts wait for the pane's agent, and the menu of
// those held prompts.
#include "views/workbench/badge.h"

#include "theme/palette.h"
#include "views/chat/inbox_watch.h"
#include "views/sidebar/menus.h"
#include "views/ui/icons.h"
#include "views/workbench/listeners.h"
#include "views/workbench/workbench.h"
#include "views/workbench/view.h"

namespace views::workbench {

std::optional<api::InboxEntry> pane_inbox_entry(const api::PaneSummary& pane, gui::App& cx) {
  // The store is looked up only once the global exists; until then the pane simply has no entry.
  if (!cx.has_global<inbox::InboxState>()) return std::nullopt;
  return cx.global<inbox::InboxState>().store.entry_for(pane.conversation_id, pane.id);
}

std::string waiting_tooltip(std::size_t count) {
  return std::to_string(count) + " " + (count == 1 ? "message" : "messages") + " waiting";
}

void show_menu(Workbench& me, gui::Point<gui::Pixels> at, std::vector<menu::MenuEntry> entries, gui::Window& w,
               gui::Context<Workbench>& cx) {
  // Asked before the menu is built, so a click that counts as a repeat opens nothing and leaves
  // the workbench's popup alone.
  if (me.take_repeat_click(at, cx.app())) return;
  me.place_popup(menu::popup_menu(entries, w, cx.app()), at, w, cx);
}

gui::AnyElement waiting_badge(const api::InboxEntry& entry, const std::string& pane_key, gui::WeakEntity<Workbench> self,
                              bool menu_open) {
  const auto& pal = theme::palette();
  const gui::Hsla attention = pal.warning;
  const std::size_t count = entry.messages.size();
  // Shared by the probe laid over the badge and the click handler: the handler reads the bounds
  // long after this function has returned, so they cannot live on its stack.
  auto cell = std::make_shared<gui::Bounds<gui::Pixels>>();
  auto badge = gui::div();
  if (!menu_open) badge.tooltip_text(waiting_tooltip(count));
  return badge
      .id("inbox-badge-" + pane_key)
      .relative_()
      .flex()
      .flex_none()
      .items_center()
      .h(zoomed(20))
      .px_(zoomed(6))
      .gap(zoomed(4))
      .rounded(zoomed(4))
      .bg(attention.opacity(0.12f))
      .text_size(zoomed(12))
      .font_weight(gui::FontWeight::Medium)
      .text_color(attention)
      .cursor_pointer()
      .child(ui::icon("status-waiting", attention, zoomed(12).value))
      .child(std::to_string(count) + " waiting")
      .child(gui::AnyElement(ui::bounds_probe(cell).absolute().inset(gui::px(0))))
      .on_click([self, entry, cell](const gui::ClickEvent& e, gui::Window& w, gui::App& a) {
        // Keeps the click from also reaching the elements around the badge.
        w.stop_propagation();
        self.update(a, [&](Workbench& me, gui::Context<Workbench>& c) {
          // Below the badge's right edge once it was laid out; else where the click was.
          std::optional<gui::Bounds<gui::Pixels>> recorded;
          // A width of 0 means no bounds were recorded yet; `recorded` then stays empty and the
          // click's position is what `badge_anchor` has to go by.
          if (cell->size.width.value > 0) recorded = *cell;
          const gui::Point<gui::Pixels> at = badge_anchor(recorded, e.up.position, static_cast<float>(theme::zoom_percent()));
          // `entry` is the copy taken when the badge was built, so the menu is made for the
          // messages that were counted on it, while the store is fetched at the time of the click.
          show_menu(me, at, sidebar::held_prompts_menu(entry, me.api_client(), inbox::state(c.app()).store), w, c);
        });
      });
}

}  // namespace views::workbench
