// The issues page's frame: header with the layout switch and "New", the toolbar with the view
// strip, search, filter and display buttons, the filter row, and the body (empty state, grouped
// list or board).
#include <chrono>

#include "gui/window.h"
#include "kit/scrollbar.h"
#include "base/unicode_text.h"
#include "views/issues/page.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/segmented.h"

using issue_view::FilterField;
using issue_view::Grouping;
using issue_view::Layout;
using issue_view::ViewState;
using ui::zpx;

namespace {

// Turns a handler that takes the page into a listener for an element. The listener gets a weak
// handle from `cx`, so an element's click handler does not by itself hold the page. Use it where a
// `Context` is at hand; the const builders call `gui::listener` with their `self` instead.
template <class F>
auto on(gui::Context<IssuesPage>& cx, F f) {
  return gui::listener(cx.weak_entity(), std::move(f));
}

// Where a menu opened by a click goes: 8 px below the click, or below the element for a key press.
gui::Point<gui::Pixels> anchor(const gui::ClickEvent& e, gui::Window& w, std::string_view id) {
  // A key press has no useful pointer position, so the element's bottom left corner is used,
  // looked up by its `id`. When no bounds are known for that id, the event's position stays. The
  // id passed must therefore be exactly the one the element was given.
  gui::Point<gui::Pixels> at = e.up.position;
  if (e.keyboard)
    if (auto b = w.bounds_of(id)) at = b->bottom_left();
  at.y = at.y + zpx(8);
  return at;
}

// The list's rows as `next` lays them out, from those of `last`. Rows of one kind keep one
// height, so measured heights stay right while the kinds do: a fold of the same grouping splices
// only the rows of the groups whose fold changed; any other change counts them all again.
void follow_rows(gui::ListState& list, const IssuesPage::Shown* last, const IssuesPage::Shown& next) {
  // The same `result` object means the same groups in the same order, so the fold states alone can
  // differ. With two groups of 3 and 2 rows under headers, `starts` is {0, 4, 7}; folding the
  // first calls splice(1, 4, 0), which drops its three rows and leaves its header at 0 and the
  // heights of everything else.
  if (last && last->result == next.result && last->headers == next.headers && last->open.size() == next.open.size()) {
    // Back to front, so that the positions of the groups before stay those of `last`.
    for (std::size_t g = next.open.size(); g-- > 0;)
      if (last->rows_of(g) != next.rows_of(g)) list.splice(last->starts[g] + 1, last->starts[g] + 1 + last->rows_of(g), next.rows_of(g));
    // The footer needs no step here: it depends on the hidden count of the shared `result`, so it
    // is the same before and after.
    return;
  }
  // Other data, but the same kind of row at each position: with headers each group must start
  // where it did, without them an equal total is enough. Nothing is told to the list then, which
  // keeps its measured heights and scroll position; the rows' new content comes from the snapshot
  // when they are built.
  if (last && last->headers == next.headers && last->footer() == next.footer() &&
      (next.headers ? last->starts == next.starts : last->starts.back() == next.starts.back()))
    return;
  // The position is read before the reset and put back only if its item still exists. A list
  // scrolled to item 40 is put back there when it now has 60 items, but not when it has 25.
  auto top = list.scroll_top();
  list.reset(next.item_count());
  if (top.item_ix < next.item_count()) list.scroll_to(top);
}

// Adds a plain "s" for every number but one: "1 issue", "0 issues", "12 issues". It suits only
// words with that regular plural.
std::string plural(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

}  // namespace

// Draws just the title, cut to a fixed width so that a long one does not widen the picture. The
// `id` is not drawn: the board's drop handler reads it from the ghost to know which issue to move.
gui::AnyElement IssueGhost::render(gui::Window&, gui::Context<IssueGhost>&) {
  const auto& p = ui::pal();
  return gui::div()
      .w(zpx(276)).py(zpx(8)).px_(zpx(10)).rounded(zpx(6)).border_1().border_color(p.accent).bg(p.panel)
      .shadow({{gui::Hsla{0, 0, 0, 0.1f}, {gui::px(0), zpx(10)}, zpx(15), zpx(-3)},
               {gui::Hsla{0, 0, 0, 0.1f}, {gui::px(0), zpx(4)}, zpx(6), zpx(-4)}})
      .opacity(0.9f).text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
      .child(gui::div().truncate().child(title));
}

// Used in two places: as the last row of the list and below the columns of the board. It is const
// and takes `self` because the list builds its rows from a read-only page without a `Context`; the
// click reaches the page through the weak handle.
gui::AnyElement IssuesPage::hidden_footer(std::size_t hidden, const Self& self) const {
  const auto& p = ui::pal();
  return gui::div()
      .flex().flex_none().items_center().justify_center().gap(gui::rems(0.75f)).py(zpx(16)).text_size(zpx(12)).text_color(p.fg_subtle)
      .child(gui::SharedString(plural(hidden, "issue") + " hidden by filters"))
      .child(ui::button("issues-hidden-clear", "close", "Clear filters", ui::ButtonStyle::Ghost)
                 .on_click(gui::listener(self, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                   me.clear_filters(c);
                 })));
}

namespace {

}  // namespace

// Built by the list's row callback for an item that has no entry. The whole row is the click
// target for folding, with the optional add button at its right end. The number shown is
// `g.count`, from the group itself and not from the rows now laid out, so a folded group can still
// tell its size.
gui::AnyElement IssuesPage::group_header(const issue_view::Group& g, Grouping grouping, const Self& self) const {
  const auto& p = ui::pal();
  auto [leading, title] = group_heading(grouping, g.label);
  // Copied into the click handler as a string, because `g` belongs to a grouping that may be
  // replaced and freed before the click comes.
  std::string fold = fold_key(g.key);
  bool open = group_is_open(g.key);
  auto row = gui::div();
  row.id(gui::SharedString("issues-group-" + g.key))
      .flex().flex_none().items_center().h(zpx(36)).gap(gui::rems(0.5f)).pl(gui::rems(0.75f)).pr(gui::rems(0.5f))
      .border_b(zpx(1)).border_color(p.panel_line).bg(ui::with_alpha(p.control, 0.8f)).cursor_pointer()
      .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
      .child(gui::div().flex().w(zpx(10)).items_center().justify_center().child(ui::caret(open)))
      .child(gui::div().flex().items_center().child(std::move(leading)))
      .child(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(title)))
      .child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(std::to_string(g.count))))
      .on_click(gui::listener(self, [fold](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
        me.toggle_group(fold, c);
      }));
  // The add button lies inside the clickable row. Stopping the mouse-down at its wrapper keeps the
  // press from reaching the row too, where it would fold the group while the user only wants a new
  // issue.
  if (auto add = group_add_button(grouping, g.label, self))
    row.child(gui::div().ml(gui::auto_length())
                  .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                  .child(std::move(*add)));
  return row;
}

namespace {

// What the empty page says. The strings are owned here, and `render` passes views of `lines` on,
// so the object has to outlive the building of the empty state.
struct EmptyText {
  std::string title;
  std::vector<std::string> lines;
};

// Picks the words for a view without rows; the first reason that holds wins. A search comes before
// filters, so a search that finds nothing in a view with 5 hidden issues says "No issues found"
// and not that filters hide them. The view's key counts only when neither applies, and a saved
// view, whose key is none of those named, gets the last text.
EmptyText empty_text(const IssueNouns& n, std::string_view search, std::size_t hidden, std::string_view key) {
  std::string lp(n.lower_plural), pl(n.plural);
  if (!search.empty()) return {"No " + lp + " found", {"Nothing in this view matches the search."}};
  if (hidden > 0) return {"No " + lp + " match the filters", {"Remove a filter, or clear them all."}};
  if (key == "all")
    return {"No " + lp + " yet",
            {pl + " are your to-do list and the work agents do for you. Start one, or let an agent propose them while it works."}};
  if (key == "backlog") return {"Backlog is empty", {"Ideas and work for later land here."}};
  if (key == "active")
    return {"No active " + lp,
            {pl + " in Todo, In progress and In review show here.",
             "Pick something from the backlog, or create a new " + std::string(n.lower) + "."}};
  if (key == "review") return {"All caught up", {pl + " agents create wait here until you open them."}};
  if (key == "agents") return {"No " + lp + " with agents", {pl + " an agent was started on show here."}};
  return {"No " + lp + " in this view", {"Nothing matches its filters yet."}};
}

}  // namespace

// Builds the page from top to bottom: header, search, view strip, toolbar, filter row, body, then
// the root that joins them and takes the keys. It also changes state: it clears a finished drag,
// creates and updates the list, and sets the next wake-up. Handlers run after this call has
// returned, so they capture copies and the weak handle, not references to the locals here.
gui::AnyElement IssuesPage::render(gui::Window& w, gui::Context<IssuesPage>& cx) {
  const auto& p = ui::pal();
  // A drag can end without a drop on any column. With none under way both values are stale, and
  // keeping them would leave the last column highlighted as a drop target.
  if (!w.has_active_drag()) {
    drag_issue.reset();
    drag_column.reset();
  }
  issue_view::ViewEntry view = current_view();
  // Drives the controls, so that a click on the layout switch or a filter shows at once. The body
  // uses the state its grouping was made with, which can be one step behind while a long list is
  // regrouped.
  ViewState s = views.effective(view.key);
  bool edited = views.is_edited(view.key);
  IssueNouns nouns = IssueNouns::current();
  // Read once per frame, so that the view counts, the grouping and the wake-up are all judged at
  // the same moment.
  std::int64_t now = this->now();

  // Header: the layout switch and "New".
  std::vector<ui::SegmentItem> layouts = {{"List", "list", std::nullopt, std::nullopt, nullptr, false},
                                          {"Board", "board", std::nullopt, std::nullopt, nullptr, false}};
  auto weak = cx.weak_entity();
  auto header_group =
      gui::div().flex().items_center().gap(gui::rems(0.5f)).min_w_0()
          .child(ui::segmented_control("issues-layout", layouts, s.layout == Layout::Board ? 1 : 0, false,
                                       [weak](std::size_t i, gui::Window&, gui::App& app) {
                                         // The index follows the order of `layouts`: 0 is the
                                         // list, 1 the board. The selected index given to the
                                         // control above relies on the same order.
                                         weak.update(app, [i](IssuesPage& me, gui::Context<IssuesPage>& c) {
                                           me.set_layout(i == 1 ? Layout::Board : Layout::List, c);
                                         });
                                       }))
          .child(ui::tab_stop(ui::rect_button_giving_way("issues-new", "plus", "New " + std::string(nouns.lower), ui::ButtonStyle::Outlined)
                     .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                       me.new_issue(std::nullopt, c);
                     }))));

  // Search.
  gui::AnyElement search;
  if (!search_open) {
    search = ui::icon_button("issues-search", "search", zpx(28).value)
                 .tooltip_text("Search  /")
                 .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window& win, gui::Context<IssuesPage>& c) {
                   me.focus_search(win, c);
                 }));
  } else {
    // The box has a fixed width and does not shrink. The view strip is the flexible part of the
    // toolbar, so opening the search takes its room from the strip, which may then be cut.
    search = gui::div()
                 .w(zpx(240)).h(zpx(28)).flex().flex_none().items_center().gap(gui::rems(0.25f)).pl(zpx(8)).pr(zpx(2))
                 .rounded(zpx(8)).border_1().border_color(ui::with_alpha(p.accent, 0.6f)).bg(p.app)
                 .child(ui::icon("search", p.fg_subtle, zpx(14).value))
                 .child(gui::div().flex_1().min_w_0().text_size(zpx(13)).child(gui::AnyView(search_input)))
                 .child(ui::icon_button("issues-search-close", "close", zpx(22).value)
                            .tooltip_text("Close search")
                            .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window& win, gui::Context<IssuesPage>& c) {
                              me.close_search(win, c);
                            })));
  }

  // The view strip.
  std::vector<issue_view::ViewEntry> all = issue_view::all_views(views);
  std::vector<ui::SegmentItem> strip;
  // Stays 0, the first segment, if no view of the strip has the current key.
  std::size_t selected_view = 0;
  // The keys in strip order, copied into the click handler. The control reports an index, and the
  // views may have changed by then, so the index is resolved against the strip that was drawn.
  std::vector<std::string> keys;
  // Parallel to `all`, so both have to be walked with the same index. The call also has to come
  // before the body, which reads `view_counts->until_ms` for the wake-up.
  const std::vector<std::size_t>& counts = counts_of_views(all, now);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& v = all[i];
    if (v.key == view.key) selected_view = i;
    keys.push_back(v.key);
    // Before any issues were handed over the count is taken as 0, and a count of 0 is left off the
    // segment, so a view shows either a number above zero or none.
    std::size_t count = issues ? counts[i] : 0;
    ui::SegmentItem item{gui::SharedString(v.name), "", std::nullopt, std::nullopt, nullptr, !v.builtin};
    if (count > 0) item.count = count;
    // A menu is offered for saved views and for built-in ones with an unsaved edit; an untouched
    // built-in view has none. The key is copied, since `v` refers to a vector that ends with this
    // call.
    if (!v.builtin || views.is_edited(v.key)) {
      std::string key = v.key;
      item.on_menu = [weak, key](gui::Point<gui::Pixels> at, gui::Window& win, gui::App& app) {
        weak.update(app, [&](IssuesPage& me, gui::Context<IssuesPage>& c) { me.open_view_menu(key, at, win, c); });
      };
    }
    strip.push_back(std::move(item));
  }
  // Segments keep their size; where the strip is cut, a "…" after the cut says so rather than a
  // word broken off. Measured from the last frame, and checked again after this one.
  auto strip_area = gui::div();
  // Two boxes: the outer one takes the free width and is the one measured, the inner one clips the
  // segments. The "…" goes beside the inner box but within the outer one, so showing it does not
  // move the outer right edge that decides whether it is needed. Otherwise it could switch itself
  // on and off.
  strip_area.id("issues-view-area").flex_1().min_w_0().flex().items_center().child(
      gui::div().flex_1().min_w_0().overflow_hidden().flex().items_center().child(
          ui::segmented_control("issues-view", strip, selected_view, false, [weak, keys](std::size_t i, gui::Window&, gui::App& app) {
            weak.update(app, [&](IssuesPage& me, gui::Context<IssuesPage>& c) {
              if (i < keys.size()) me.show_view(keys[i], c);
            });
          })));
  if (strip_cut)
    strip_area.child(gui::div().id("issues-view-cut").flex_none().pl(zpx(2)).text_size(zpx(12)).text_color(p.fg_subtle)
                         .child("\xE2\x80\xA6"));
  // Bounds exist only once the frame is laid out, so the check runs after it and is asked again on
  // each render. Half a pixel is allowed for rounding: with the area ending at 600, a strip ending
  // at 600.3 fits and one ending at 640 is cut. If either element has no bounds, the strip counts
  // as not cut.
  w.after_frame([weak](gui::Window& win, gui::App& app) {
    auto area = win.bounds_of("issues-view-area");
    auto row = win.bounds_of("issues-view");
    const bool cut = area && row && row->right() > area->right() + gui::px(0.5f);
    weak.update(app, [cut](IssuesPage& me, gui::Context<IssuesPage>& c) {
      // Redraws only on a change. Notifying each time would ask for a new frame after every frame,
      // without end.
      if (me.strip_cut == cut) return;
      me.strip_cut = cut;
      c.notify();
    });
  });
  std::size_t filter_count = s.filters.size();
  auto toolbar =
      gui::div()
          .flex().flex_none().items_center().gap(gui::rems(0.5f)).h(zpx(44)).px_(zpx(8)).border_b(zpx(1)).border_color(p.panel_line)
          .child(std::move(strip_area))
          .child(std::move(search))
          .child(ui::tab_stop(ui::rect_button("issues-filter", "filter", filter_count > 0 ? "Filter " + std::to_string(filter_count) : "Filter",
                                 ui::ButtonStyle::Ghost)
                     .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent& e, gui::Window& win, gui::Context<IssuesPage>& c) {
                       me.open_filter_menu(anchor(e, win, "issues-filter"), win, c);
                     }))))
          .child(ui::tab_stop(ui::button("issues-display", "sliders", "Display", ui::ButtonStyle::Ghost)
                     .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent& e, gui::Window& win, gui::Context<IssuesPage>& c) {
                       me.open_display_menu(anchor(e, win, "issues-display"), win, c);
                     }))));

  // The filter row.
  std::optional<gui::AnyElement> filter_row;
  // Also shown without any filter when the view is edited, for example only reordered, because
  // Reset, "Update view" and "Save as view" are in this row.
  if (filter_count > 0 || edited) {
    auto row = gui::div();
    row.flex().flex_wrap().flex_none().items_center().gap(zpx(6)).min_h(zpx(40)).py(zpx(6)).px_(zpx(8)).border_b(zpx(1))
        .border_color(p.panel_line).bg(ui::with_alpha(p.control, 0.4f));
    // One chip per filter. The handlers keep the filter's index and apply it to the state at the
    // time of the click, not to a copy from this frame, so other edits made since are not undone.
    for (std::size_t i = 0; i < s.filters.size(); ++i) {
      const issue_view::Filter& f = s.filters[i];
      std::string n = std::to_string(i);
      // The start of each chip part. The filter's index is added to the id, as in
      // "issues-chip-op-0", so that the parts of several chips stay distinct and `anchor` can find
      // the right one.
      auto segment = [&](std::string id) {
        auto d = gui::div();
        d.id(gui::SharedString(id + n)).flex().items_center().h_full().px_(zpx(6)).gap(gui::rems(0.25f)).border_r(zpx(1)).border_color(p.line);
        return d;
      };
      std::string op;
      // For a yes/no field the operator is itself the answer. Otherwise the wording follows the
      // number of values only for a positive condition: one value gives "is", two or more "is any
      // of", while a negated one says "is not" for any number.
      if (issue_view::is_yes_no(f.field)) op = f.op == issue_view::FilterOp::Is ? "yes" : "no";
      else if (f.op == issue_view::FilterOp::IsNot) op = "is not";
      else op = f.values.size() >= 2 ? "is any of" : "is";
      // Indexed by the numeric value of the field, so the order must be that of `FilterField`,
      // with an entry for each of its values. A field added to or moved within the enum needs the
      // same change here.
      static constexpr std::string_view kIcons[] = {"issue-in-progress", "priority-high", "link", "issues", "space", "user",
                                                    "pull-request", "bot", "info", "clock", "clock"};
      auto chip = gui::div();
      chip.flex().flex_none().items_center().h(zpx(24)).border_1().border_color(p.line).rounded(zpx(6)).bg(p.app).text_size(zpx(12))
          .text_color(p.fg_muted)
          .child(segment("issues-chip-field-")
                     .child(ui::icon(kIcons[static_cast<std::size_t>(f.field)], p.fg_subtle, zpx(12).value))
                     .child(gui::SharedString(field_label(f.field))))
          .child(segment("issues-chip-op-")
                     .text_color(p.fg_subtle).cursor_pointer().tooltip_text("Turn it around").child(gui::SharedString(op))
                     .on_click(on(cx, [i](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                       me.edit_view(issue_view::flip_filter_op(me.effective_state(), i), c);
                     })));
      // A yes/no field has no values to choose, so its chip goes from the operator straight to the
      // remove button.
      if (!issue_view::is_yes_no(f.field)) {
        std::vector<std::string> labels = value_labels(f.field, f.values);
        std::string text;
        if (labels.size() < 3) {
          for (std::size_t k = 0; k < labels.size(); ++k) text += (k ? ", " : "") + labels[k];
        } else {
          text = labels[0] + ", " + labels[1] + " +" + std::to_string(labels.size() - 2);
        }
        FilterField field = f.field;
        // Must equal the id that `segment` makes for this part, since it is what `anchor` looks up
        // when the chip is pressed by key.
        std::string id = "issues-chip-values-" + n;
        chip.child(segment("issues-chip-values-")
                       .font_weight(gui::FontWeight::Medium).text_color(p.fg).max_w(zpx(220)).overflow_hidden().cursor_pointer()
                       .child(gui::div().truncate().child(gui::SharedString(text)))
                       .on_click(on(cx, [field, id](IssuesPage& me, const gui::ClickEvent& e, gui::Window& win, gui::Context<IssuesPage>& c) {
                         me.open_values_menu(field, anchor(e, win, id), win, c);
                       })));
      }
      // Removes by position. The filters behind it move up one place, and the next render hands
      // out the indices afresh.
      chip.child(gui::div()
                     .id(gui::SharedString("issues-chip-remove-" + n)).flex().items_center().h_full().px_(zpx(4)).rounded_r(zpx(6))
                     .cursor_pointer().tooltip_text("Remove filter").child(ui::icon("close", p.fg_subtle, zpx(12).value))
                     .on_click(on(cx, [i](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                       me.edit_view(issue_view::remove_filter(me.effective_state(), i), c);
                     })));
      row.child(std::move(chip));
    }
    row.child(ui::icon_button("issues-chip-add", "plus", zpx(24).value)
                  .tooltip_text("Add filter")
                  .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent& e, gui::Window& win, gui::Context<IssuesPage>& c) {
                    me.open_filter_menu(anchor(e, win, "issues-chip-add"), win, c);
                  })));
    auto buttons = gui::div();
    buttons.ml(gui::auto_length()).flex().flex_none().items_center().gap(gui::rems(0.25f));
    if (filter_count > 0)
      buttons.child(ui::button("issues-clear", std::nullopt, "Clear", ui::ButtonStyle::Ghost)
                        .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                          me.clear_filters(c);
                        })));
    if (edited)
      buttons.child(ui::button("issues-reset", std::nullopt, "Reset", ui::ButtonStyle::Ghost)
                        .tooltip_text("Back to how the view was")
                        .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                          me.reset_view(c);
                        })));
    // A built-in view offers no update: its edits can be reset or saved as a new view.
    if (edited && !view.builtin)
      buttons.child(ui::button("issues-update", std::nullopt, "Update view", ui::ButtonStyle::Outlined)
                        .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                          me.update_view(c);
                        })));
    buttons.child(ui::button("issues-save", std::nullopt, "Save as view", ui::ButtonStyle::Outlined)
                      .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window& win, gui::Context<IssuesPage>& c) {
                        me.save_as_new_view(win, c);
                      })));
    row.child(std::move(buttons));
    filter_row = std::move(row);
  }

  // The body.
  gui::AnyElement body;
  // Null means that no issues were handed over yet, which is not the same as an empty list: that
  // one goes through grouping and gets the words of its view. While waiting, an empty flexible box
  // fills the body, or the load error is shown if there is one.
  if (!issues) {
    if (load_error)
      body = ui::empty_state("issues", "The issues could not be loaded", {std::string_view(*load_error)});
    else
      body = gui::div().flex_1();
  } else {
    // Held until the end of this call: `r`, `bs` and the groups walked below all refer into it,
    // and the page may let go of its own hold meanwhile.
    std::shared_ptr<const Shown> kept = shown(now, cx);
    // One wake-up serves both the rows and the strip's counts, so the earlier limit is taken: rows
    // good until 9000 and counts until 5000 wake the page at 5000.
    wake_at(std::min(kept->until_ms, view_counts ? view_counts->until_ms : kept->until_ms), now, cx);
    const issue_view::GroupsResult& r = *kept->result;
    const ViewState& bs = kept->key.state;  // a newer grouping may be under way
    std::string search_text(unicode_text::trim(query));
    // A board set to show empty groups still draws its columns when nothing is in them. A list
    // without rows gets the empty state whatever that setting says.
    if (r.shown == 0 && !(bs.layout == Layout::Board && bs.show_empty_groups)) {
      EmptyText t = empty_text(nouns, search_text, r.hidden, view.key);
      std::vector<gui::AnyElement> actions;
      // Clearing filters is not offered during a search, because the text then blames the search.
      // It and the two actions below exclude each other through `r.hidden`: an empty "active" view
      // gets create and backlog, one emptied by its filters gets only this button.
      if (r.hidden > 0 && search_text.empty())
        actions.push_back(ui::button("issues-empty-clear", std::nullopt, "Clear filters", ui::ButtonStyle::Filled)
                              .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                                me.clear_filters(c);
                              })));
      // The "review" view is left out because its text describes issues that agents create, so an
      // issue made here by hand would not fit it.
      if (r.hidden == 0 && search_text.empty() && view.key != "review")
        actions.push_back(ui::tab_stop(ui::rect_button("issues-empty-new", std::nullopt, "Create new " + std::string(nouns.lower), ui::ButtonStyle::Accent)
                              .child(gui::div().ml(zpx(6)).px_(zpx(4)).rounded(zpx(4)).text_size(zpx(11))
                                         .bg(ui::with_alpha(p.on_accent, 0.15f)).child("C"))
                              .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                                me.new_issue(std::nullopt, c);
                              }))));
      if (view.key == "active" && r.hidden == 0 && search_text.empty())
        actions.push_back(ui::button("issues-empty-backlog", std::nullopt, "View backlog", ui::ButtonStyle::Filled)
                              .on_click(on(cx, [](IssuesPage& me, const gui::ClickEvent&, gui::Window&, gui::Context<IssuesPage>& c) {
                                me.show_view("backlog", c);
                              })));
      // Views into the strings of `t`, which stays alive through the call below.
      std::vector<std::string_view> lines(t.lines.begin(), t.lines.end());
      body = gui::div().flex_1().min_h(gui::px(0)).flex().flex_col().child(
          ui::empty_state_with_actions("issues", t.title, lines, std::move(actions)));
    } else if (bs.layout == Layout::List) {
      // One virtual list of headers, rows and the footer: only the rows in view are built.
      if (!list_state) {
        // A shared slot holding the current rows. The row callback is made once and kept with the
        // list, so it captures the slot rather than one grouping and finds the newest rows there
        // each time.
        auto holder = list_snapshot;
        // The page owns the list and the list owns this callback, so the page is captured weakly;
        // a strong handle would make a cycle that keeps the page alive.
        list_state.emplace(0, [holder, weak](std::size_t ix, gui::Window&, gui::App& app) -> gui::AnyElement {
          // Its own hold, so that the group and entry references below stay valid while the row is
          // built. A missing page or slot, or an index past the end, gives an empty element.
          std::shared_ptr<const Shown> shown = *holder;
          auto page = weak.upgrade();
          if (!shown || !page || ix >= shown->item_count()) return gui::div();
          const IssuesPage& me = page->read(app);
          const ListItem item = shown->item(ix);
          // Asked first: an item without an entry is otherwise taken for a group header.
          if (item.footer) return me.hidden_footer(shown->result->hidden, weak);
          const issue_view::Group& g = shown->result->groups[item.group];
          if (!item.entry) return me.group_header(g, shown->key.state.grouping, weak);
          return me.issue_row(g.entries[*item.entry], shown->key.state, weak, app);
        });
      }
      // Must run before `laid_out` is replaced, as it compares the old rows with the new ones.
      // Comparing pointers is enough to spot a change, since a `Shown` is const once laid out.
      if (laid_out.get() != kept.get()) follow_rows(*list_state, laid_out.get(), *kept);
      // From here `laid_out` is what the list's rows were counted from. The previous one is handed
      // on, so that freeing a long grouping does not hold up this frame.
      if (laid_out != kept) release_off_main(cx.app(), std::exchange(laid_out, kept));
      body = gui::div().id("issues-list").relative_().flex_1().min_h(gui::px(0)).flex().flex_col()
                 .child(gui::list(*list_state).flex_1().min_h(gui::px(0)))
                 .child(kit::vertical_scrollbar("issues-scrollbar", kit::scroll_model(*list_state)));
    } else {
      // Dropping a card writes the column's value to the issue, and this is offered for status and
      // priority only. With any other grouping the board is shown, but its columns take no drops.
      bool draggable = bs.grouping == Grouping::Status || bs.grouping == Grouping::Priority;
      auto board = gui::div();
      board.id("issues-board").flex_1().min_h(gui::px(0)).flex().gap(gui::rems(0.75f)).p(zpx(12)).overflow_x_scroll().track_scroll(board_scroll);
      // Unlike the list, the board builds every card of every group on each render, so its cost
      // grows with the number of issues shown.
      for (const auto& g : r.groups) {
        auto [leading, title] = group_heading(bs.grouping, g.label);
        // Both must hold: an issue is being dragged and this is the column it was last over. An
        // unset `drag_column` equals no key.
        bool target = drag_issue && drag_column == g.key;
        auto head = gui::div();
        head.flex().flex_none().items_center().gap(gui::rems(0.5f)).h(zpx(32)).px_(zpx(6))
            .child(std::move(leading))
            .child(gui::div().min_w_0().overflow_hidden().truncate().text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                       .text_color(p.fg).child(gui::SharedString(title)))
            .child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(std::to_string(g.count))))
            .child(gui::div().flex_1());
        if (auto add = group_add_button(bs.grouping, g.label, weak)) head.child(std::move(*add));
        auto cards = gui::div();
        cards.id(gui::SharedString("issues-column-" + g.key)).flex().flex_col().flex_1().min_h(gui::px(0)).gap(zpx(6)).p(zpx(6));
        for (const auto& e : g.entries) cards.child(issue_card(e, bs, draggable, cx));
        gui::ScrollHandle column_scroll;
        auto frame = gui::div();
        frame.id(gui::SharedString("issues-column-frame-" + g.key)).flex_none().w(zpx(300)).h_full().flex().flex_col()
            .rounded(zpx(8)).border_1()
            .border_color(target ? ui::with_alpha(p.accent, 0.5f) : gui::Hsla{0, 0, 0, 0})
            .bg(target ? ui::with_alpha(p.accent, 0.05f) : ui::with_alpha(p.control, 0.4f))
            .child(std::move(head))
            .child(gui::div().id(gui::SharedString("issues-column-scroll-" + g.key)).flex_1().min_h(gui::px(0)).overflow_y_scroll()
                       .child(std::move(cards)));
        if (draggable) {
          // Two names for one column: `key` tells which column the drag is over, `value` is what
          // the dropped issue takes on. Both are copied because `g` belongs to the grouping of
          // this frame.
          std::string key = g.key, value = g.label;
          frame.on_drag_move<IssueGhost>(on(cx, [key](IssuesPage& me, const gui::DragMoveEvent& e, gui::Window& win, gui::Context<IssuesPage>& c) {
            me.drag_over_column(key, e, win, c);
          }));
          frame.on_drop<IssueGhost>(on(cx, [value](IssuesPage& me, const IssueGhost& ghost, gui::Window& win, gui::Context<IssuesPage>& c) {
            // A drop on the column's frame names no card to go before, hence the empty position.
            me.move_issue(ghost.id, value, std::nullopt, win, c);
          }));
        }
        board.child(std::move(frame));
      }
      auto outer = gui::div();
      outer.relative_().flex_1().min_h(gui::px(0)).flex().flex_col()
          .child(gui::div().relative_().flex_1().min_h(gui::px(0)).flex().flex_col()
                     .child(std::move(board))
                     .child(kit::horizontal_scrollbar("issues-board-scrollbar", board_scroll)));
      // Placed outside the scrolling columns, so it stays in view, whereas in the list it scrolls
      // along as the last row.
      if (r.hidden > 0) outer.child(hidden_footer(r.hidden, weak));
      body = std::move(outer);
    }
  }

  // The root.
  std::vector<ui::Crumb> crumbs;
  // Copied for the crumb's handler and its saved page; both lead back to the view drawn in this
  // frame.
  std::string key = view.key;
  crumbs.push_back(ui::Crumb::with_action(
      gui::SharedString(std::string(nouns.plural)),
      [weak, key](gui::Window&, gui::App& app) {
        weak.update(app, [&](IssuesPage& me, gui::Context<IssuesPage>& c) { me.show_view(key, c); });
      },
      state::SavedPage(state::saved::Issues{key})));
  auto root = gui::div();
  // The key context and the focus handle belong together: the page's key actions arrive here while
  // the focus is on the root or on something inside it.
  root.relative_().flex().flex_col().size_full().min_h(gui::px(0)).key_context("IssueList").track_focus(focus)
      .on_action<::issues::NextIssue>(on(cx, [](IssuesPage& me, const ::issues::NextIssue&, gui::Window&, gui::Context<IssuesPage>& c) {
        me.move_selection(true, c);
      }))
      .on_action<::issues::PreviousIssue>(on(cx, [](IssuesPage& me, const ::issues::PreviousIssue&, gui::Window&, gui::Context<IssuesPage>& c) {
        me.move_selection(false, c);
      }))
      .on_action<::issues::OpenIssue>(on(cx, [](IssuesPage& me, const ::issues::OpenIssue&, gui::Window& win, gui::Context<IssuesPage>& c) {
        // On a focused control of the page, Enter is that control's: it goes on to press it.
        if (!me.focus.is_focused(win)) return c.app().propagate();
        me.open_selected(c);
      }))
      .on_action<::issues::FocusSearch>(on(cx, [](IssuesPage& me, const ::issues::FocusSearch&, gui::Window& win, gui::Context<IssuesPage>& c) {
        me.focus_search(win, c);
      }))
      .on_mouse_down(gui::MouseButton::Left, on(cx, [](IssuesPage& me, const gui::MouseDownEvent&, gui::Window& win, gui::Context<IssuesPage>&) {
        // A click on the page takes the focus so that the keys work afterwards. With the search
        // open it is left alone, or a click into the box would take the typing away from it.
        if (!me.search_open && !me.focus.is_focused(win)) win.focus(me.focus);
      }))
      .child(ui::page_header(cx.app(), std::move(crumbs), {}, std::move(header_group)))
      .child(std::move(toolbar));
  if (filter_row) root.child(std::move(*filter_row));
  root.child(std::move(body));
  // Drawn after the rest of the page, so it lies above the list and the board, and moved as needed
  // to stay within the window when opened near an edge.
  if (menu)
    root.child(gui::deferred(gui::anchored().position(menu_at).snap_to_window().child(gui::AnyElement(gui::AnyView(*menu)))).priority(10));
  return root;
}
