/*
 * Draws the pill for messages waiting for a conversation's agent and decides whether its row has
 * room for their number. The width comes from an earlier layout: record_row_bounds stores a row's
 * bounds by conversation id, and inbox_pill_wide looks them up in the sidebar's row_bounds on a
 * later draw. Both must use the same id and map, or the row counts as wide.
 */
#include "views/sidebar/inbox.h"

#include <memory>

#include "views/chat/inbox_watch.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using ui::zpx;

std::string inbox_pill_tooltip(std::size_t n) { return std::to_string(n) + (n == 1 ? " message waiting" : " messages waiting"); }

bool inbox_pill_wide(const Sidebar& s, const std::string& conversation_id, bool trailing_part) {
  auto it = s.row_bounds->find(conversation_id);
  if (it == s.row_bounds->end() || it->second.size.width.value <= 0) return true;
  // At zoom 1 a 200 px row is wide without a trailing part (172) but not with one (208).
  return it->second.size.width.value >= zpx(trailing_part ? 208.0f : 172.0f).value;
}

gui::AnyElement inbox_pill(const api::InboxEntry& entry, const std::string& row_key, bool wide, const MenuOpener& open_menu) {
  const auto& p = ui::pal();
  const std::size_t n = entry.messages.size();
  // Shared by the probe, which fills it at layout, and the click handler, which reads it later.
  auto bounds = std::make_shared<gui::Bounds<gui::Pixels>>();
  auto pill = gui::div().id(gui::SharedString("inbox-indicator-" + row_key)).relative_().h(zpx(16)).px_(zpx(4)).flex().flex_none()
                  .items_center().gap(zpx(2)).rounded(zpx(4)).bg(p.status_waiting_glyph.opacity(0.12f)).text_size(zpx(11))
                  .font_weight(gui::FontWeight::Medium).text_color(p.status_waiting_glyph).cursor_pointer()
                  .tooltip(ui::sidebar_tooltip(gui::SharedString(inbox_pill_tooltip(n))))
                  .child(ui::bounds_probe(bounds).absolute().top(px(0)).left(px(0)).size_full())
                  .child(ui::icon("status-waiting", p.status_waiting_glyph, 10 * ui::zoom()));
  if (wide) pill.child(std::to_string(n));
  pill.on_click([open_menu, bounds](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
    w.stop_propagation();  // the row beneath does not open
    // Below the pill, a little to its left, wherever on it the click landed.
    gui::Point<gui::Pixels> at{bounds->origin.x - zpx(12), bounds->origin.y + bounds->size.height + zpx(12)};
    // Calling an empty std::function would throw.
    if (open_menu) open_menu(at, w, cx);
  });
  return gui::AnyElement(std::move(pill));
}

gui::Subscription watch_inbox(gui::Context<Sidebar>& cx) {
  return cx.observe_global<inbox::InboxState>([](Sidebar&, gui::Context<Sidebar>& c) { c.notify(); });
}

gui::AnyElement record_row_bounds(const std::string& conversation_id,
                                  std::shared_ptr<std::unordered_map<std::string, gui::Bounds<gui::Pixels>>> map) {
  // Stores without asking for a redraw, so a new width shows with the next draw.
  return gui::AnyElement(gui::probe([id = conversation_id, map = std::move(map)](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) {
                           (*map)[id] = b;
                         }).absolute().top(px(0)).left(px(0)).size_full());
}

}  // namespace sidebar
