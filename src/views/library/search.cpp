/*
 * Holds a query and a selected position and works out the matches from them whenever they are
 * needed. Drawing, the arrow keys and picking all call match_items on the same items and query, so
 * a position means the same row in each of them. Typing puts the position back to the first row.
 * Enter and a click both end in pick_result, which closes the dialog before it hands over the
 * item.
 */
#include "views/library/search.h"

#include <algorithm>

#include "kit/root.h"
#include "kit/scrollbar.h"
#include "state/library/library.h"
#include "state/shell_prefs.h"
#include "views/library/item_row.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"

namespace library {

using gui::px;
using gui::rems;

std::string search_placeholder(bool studio) {
  return std::string(studio ? "Updates to review" : "Pull & merge requests") + ", files, commits\u2026";
}

// Limits `selected` to the list: a stored 5 with 3 matches gives 2. With no match the result is 0
// as well, so a result of 0 does not prove that there is a row.
std::size_t LibrarySearch::highlighted(std::size_t count) const { return count == 0 ? 0 : std::min(selected, count - 1); }

// Only the sign of `delta` counts, and the step is one row. `selected` is unsigned, so the way up
// tests for 0 before subtracting, as 0 - 1 would wrap to a huge number. The ends do not join: with
// 4 matches, down from 3 stays at 3.
void LibrarySearch::move_selection(int delta, std::size_t count, gui::Context<LibrarySearch>& cx) {
  if (delta < 0) {
    selected = selected > 0 ? selected - 1 : 0;
  } else if (count > 0) {
    selected = std::min(selected + 1, count - 1);
  }
  // The highlighted row stays in view as the keys walk past the list's visible part.
  if (count > 0) scroll.scroll_to_child(selected);
  cx.notify();
}

void pick_result(gui::Entity<LibrarySearch> view, std::size_t index, gui::Window& w, gui::App& cx) {
  const LibrarySearch& me = view.read(cx);
  // The matches are worked out anew, so an index that no longer fits the current query is dropped
  // by the check below instead of being read out of range.
  auto matches = match_items(me.items, me.query);
  if (index >= matches.size()) return;
  // Item and callback are copied before the dialog closes, so that nothing after it depends on
  // `me`, a reference into state that close_dialog and the callback can reach through `cx`.
  api::LibraryItem picked = *matches[index];
  OnPick on_pick = me.on_pick;
  kit::close_dialog(w, cx);
  if (on_pick) on_pick(picked, w, cx);
}

gui::Entity<LibrarySearch> LibrarySearch::open(std::vector<api::LibraryItem> items, std::unordered_map<std::string, std::string> labels,
                                               OnPick on_pick, gui::Window& w, gui::App& cx) {
  auto input = ui::search_input(cx, gui::SharedString(search_placeholder(state::app_mode::current() == api::AppMode::Studio)));
  auto view = cx.new_entity<LibrarySearch>([&](gui::Context<LibrarySearch>& c) {
    LibrarySearch s;
    // What the panel lists, no more: it has no group for other kinds.
    std::erase_if(items, [](const api::LibraryItem& it) { return !listed_kind(it.kind); });
    s.items = std::move(items);
    s.input = input;
    s.labels = std::move(labels);
    s.on_pick = std::move(on_pick);
    // Kept as an id because the deferred Enter handler looks the window up again and does nothing
    // when it is gone.
    s.window = w.id();
    s.subscription = c.subscribe(input, [](LibrarySearch& me, gui::Entity<kit::TextEditor>& field, const kit::EditorEvent& e,
                                          gui::Context<LibrarySearch>& sc) {
      if (e.kind == kit::EditorEvent::Kind::Change) {
        me.query = field.read(sc).text();
        me.selected = 0;
        me.scroll.set_offset({});  // the new first row, highlighted, in view
        sc.notify();
      } else if (e.kind == kit::EditorEvent::Kind::Enter) {
        // This handler runs inside an update of the view, while pick_result reads the same view
        // and closes its dialog, so the pick waits until the update is over. The index is taken
        // now, as it stood when Enter was pressed.
        auto self = sc.entity();
        std::size_t index = me.selected;
        gui::WindowId window = me.window;
        sc.app().defer([self, index, window](gui::App& a) {
          if (auto* win = a.window(window)) pick_result(self, index, *win, a);
        });
      }
    });
    return s;
  });
  kit::DialogOptions o;
  o.width = ui::zpx(520);
  kit::open_dialog(w, cx, o, [view](gui::Window& win, gui::App& a) {
    const auto& p = ui::pal();
    // The dialog's content can be built more than once. focused_once lets the first build alone
    // move the focus, so a later one does not pull it back to the field.
    bool first = false;
    view.update(a, [&](LibrarySearch& me, gui::Context<LibrarySearch>&) {
      first = !me.focused_once;
      me.focused_once = true;
    });
    if (first) win.focus(view.read(a).input.read(a).focus_handle());
    return kit::DialogContent{
        gui::AnyElement(gui::div().text_size(ui::zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child("Search the library")),
        gui::AnyElement(gui::div().w_full().child(gui::AnyView(view))),
        {},
        {},
        ui::zpx(520)};
  });
  return view;
}

gui::AnyElement LibrarySearch::render(gui::Window&, gui::Context<LibrarySearch>& cx) {
  const auto& p = ui::pal();
  // One reading for the whole list, so the ages of all rows are measured from the same moment.
  const std::int64_t now = wall_now_ms();
  auto matches = match_items(items, query);
  const std::size_t shown = highlighted(matches.size());
  auto self = cx.entity();
  auto list = gui::div().id("library-search-results").flex().flex_col().max_h(ui::zpx(360)).overflow_y_scroll().track_scroll(scroll);
  if (matches.empty()) {
    list.child(gui::div().py(rems(0.5f)).text_size(ui::zpx(12)).text_color(p.fg_subtle).child("No item matches."));
  } else {
    // The loop position is the row's id, its highlight test and the index given to pick_result.
    for (std::size_t n = 0; n < matches.size(); ++n) {
      const auto& item = *matches[n];
      std::optional<std::string> label;
      if (item.conversation_id)
        if (auto it = labels.find(*item.conversation_id); it != labels.end()) label = it->second;
      // Rows keep their height in a list longer than the dialog: it scrolls instead.
      auto row = item_row("library-search-" + std::to_string(n), item, label, now, n == shown, p.menu).flex_none();
      // Only a moving pointer takes the highlight: a row that scrolls under a resting one does not
      // take it from the keys.
      row.on_mouse_move([self, n](const gui::MouseMoveEvent&, gui::Window&, gui::App& a) {
        self.update(a, [n](LibrarySearch& me, gui::Context<LibrarySearch>& c) {
          if (me.selected == n) return;
          me.selected = n;
          c.notify();
        });
      });
      row.on_click([self, n](const gui::ClickEvent&, gui::Window& w, gui::App& a) { pick_result(self, n, w, a); });
      list.child(std::move(row));
    }
  }
  auto root = gui::div().id("library-search").flex().flex_col().gap(rems(0.5f)).w_full();
  // Caught on the way down to the field, so the arrows walk the list before the editor can use
  // them for its caret. Other keys pass through untouched.
  root.capture_key_down([self](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
    const std::string& key = e.keystroke.key;
    if (key != "up" && key != "down") return;
    const LibrarySearch& me = self.read(a);
    std::size_t count = match_items(me.items, me.query).size();
    if (key == "down" && count == 0) return;
    w.stop_propagation();
    self.update(a, [&](LibrarySearch& s, gui::Context<LibrarySearch>& c) { s.move_selection(key == "up" ? -1 : 1, count, c); });
  });
  root.child(gui::div().h(ui::zpx(36)).flex().flex_col().justify_center().child(ui::search_field(input)));
  root.child(gui::div()
                 .relative_()
                 .flex()
                 .flex_col()
                 .max_h(ui::zpx(360))
                 .child(std::move(list))
                 .child(kit::vertical_scrollbar("library-search-results.scrollbar", scroll)));
  return root;
}

}  // namespace library
