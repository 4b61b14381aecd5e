/*
 * Draws the parts the listing tables are made of: column sets, heads, cells, row frames, section
 * headers and toggle chips. A column list is the shared contract: heads and cells take their
 * widths from it through one sizing function, and the least table width is summed from the same
 * rules, so one list must serve all three for a table to line up. Cells are built first and handed
 * to the row frame, which adds clicks, the context menu and motion around them. Sort state and
 * open state come in from the caller, and clicks only call back out, so nothing here remembers
 * them between frames.
 */
#include <algorithm>

#include "views/chat/last_action_views.h"
#include "views/listing/table.h"

#include "gui/lists.h"
#include "kit/menu.h"
#include "kit/scrollbar.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/page_link.h"
#include "views/ui/status.h"
#include "views/ui/tooltips.h"

namespace listing {

namespace {

using gui::px;
using gui::rems;
using ui::zpx;

// Offsets and blur are scaled with the zoom like the chip they sit under.
std::vector<gui::BoxShadow> small_shadow() {
  gui::Hsla black{0, 0, 0, 0.1f};
  return {gui::BoxShadow{black, {px(0), zpx(1)}, zpx(3), px(0)}, gui::BoxShadow{black, {px(0), zpx(1)}, zpx(2), zpx(-1)}};
}

}  // namespace

// A column of numbers or times is as wide as its head needs: the padding, the head's icon, the
// whole label and the sort arrow (at 80 px "Updated" read "Upd…" at every zoom).
constexpr float kStepsWidth = 96, kTimeWidth = 112;

// A column's position is its identity for sorting: `heads_row` compares it with the sort state and
// passes it to the click. The optional workspace column shifts those after it, so Space is 3
// without it and 4 with it, and cells must be pushed in the same order.
std::vector<ListingColumn> agent_columns(bool workspace) {
  std::vector<ListingColumn> c;
  // With an icon set, the head shows that icon alone and the label is not drawn.
  c.push_back({36.f, {}, "Status", "status-idle", false, true});
  c.push_back({36.f, {}, "Agent", "bot", false, false});
  c.push_back({{}, {}, "Title", nullptr, false, true});
  if (workspace) c.push_back({130.f, {}, "Workspace", nullptr, false, true});
  // With the workspace column, Space and Branch give up 20 and 30 of their width, which pays for
  // 50 of the 130 it takes.
  c.push_back({workspace ? 140.f : 160.f, {}, "Space", nullptr, false, true});
  c.push_back({workspace ? 160.f : 190.f, {}, "Branch", nullptr, false, true});
  // This column has no width, only a cap: it grows beside the title until it reaches 320.
  c.push_back({{}, 320.f, "Last action", nullptr, false, true});
  c.push_back({kStepsWidth, {}, "Steps", nullptr, true, true});
  c.push_back({kTimeWidth, {}, "Updated", nullptr, true, true});
  return c;
}

// The same position rule holds here: with the workspace column Repository moves from 2 to 3, and
// the cells must follow.
std::vector<ListingColumn> pull_columns(bool workspace) {
  std::vector<ListingColumn> c;
  // The state's word ("Open", "Draft", "Merged") keeps its room while the names give way.
  c.push_back({96.f, {}, "Status", nullptr, false, true, 96.f});
  c.push_back({{}, {}, "Title", nullptr, false, true});
  if (workspace) c.push_back({140.f, {}, "Workspace", nullptr, false, true});
  c.push_back({170.f, {}, "Repository", nullptr, false, true});
  c.push_back({200.f, {}, "Branch", nullptr, false, true});
  c.push_back({140.f, {}, "Author", nullptr, false, true});
  c.push_back({kTimeWidth, {}, "Updated", nullptr, true, true});
  return c;
}

// Both time columns are fixed and aligned to the end, so a narrow row takes its space from Folder
// and Workspace, and the title grows into what is left.
std::vector<ListingColumn> document_columns(bool workspace) {
  std::vector<ListingColumn> c;
  c.push_back({36.f, {}, "Document", "document", false, false});
  c.push_back({{}, {}, "Title", nullptr, false, true});
  c.push_back({160.f, {}, "Folder", nullptr, false, true});
  if (workspace) c.push_back({150.f, {}, "Workspace", nullptr, false, true});
  c.push_back({kTimeWidth, {}, "Created", nullptr, true, true});
  c.push_back({kTimeWidth, {}, "Updated", nullptr, true, true});
  return c;
}

namespace {
// The least widths of the growing columns (the title, the others) when the fixed columns alone
// would fill the row.
constexpr float kTitleMinWidth = 160, kGrowingMinWidth = 120;

// Gives a box its column's width in one of three ways. Icon and end-aligned columns keep their
// exact width, other columns with a width may shrink to their least width, and columns without one
// share the remaining room. Heads and cells both pass through here, which keeps them in line.
gui::Div sized(gui::Div d, const ListingColumn& column) {
  if (column.width && (column.icon || column.align_end)) {
    d.w(zpx(*column.width)).flex_none();
  } else if (column.width) {
    // A row narrower than the fixed widths (a narrow window, a large zoom) takes it from the
    // columns of names in proportion, the same in every row, so that the title keeps room.
    d.flex_basis(zpx(*column.width)).flex_grow(0).flex_shrink(1).min_w(zpx(column.min_width));
  } else {
    // An explicit least width wins. Otherwise a capped column gets the smaller of 120 and its cap,
    // so the minimum never exceeds the maximum, and an uncapped one gets 160. For a cap of 320
    // that is 120.
    const float least = column.min_width > 0 ? column.min_width
                        : column.max_width       ? std::min(kGrowingMinWidth, *column.max_width)
                                                 : kTitleMinWidth;
    // The zero basis makes growing columns split the free room evenly, whatever their content, so
    // rows with long and short titles get the same columns.
    d.flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(zpx(least));
    if (column.max_width) d.max_w(zpx(*column.max_width));
  }
  if (column.align_end) d.justify_end();
  return d;
}
}  // namespace

// The narrowest the table can get before its columns no longer fit, in unzoomed pixels. It must
// follow the three cases of `sized`; a change there has to be made here too. The agent columns
// without workspace, where no least width is set, come to 36 + 36 + 160 + 120 + 96 + 112 = 560.
float least_width(const std::vector<ListingColumn>& columns) {
  float least = 0;
  for (const auto& c : columns) {
    if (c.width && (c.icon || c.align_end)) least += *c.width;
    else if (c.width) least += c.min_width;
    else least += c.min_width > 0 ? c.min_width : c.max_width ? std::min(kGrowingMinWidth, *c.max_width) : kTitleMinWidth;
  }
  return least;
}

// Lets a table scroll sideways once the view is narrower than `least`. Above that width the table
// simply fills the view. The scroller and the bar share one handle, which is how the bar follows
// the scrolling.
gui::AnyElement sideways(gui::SharedString id, gui::Div table, float least, gui::ScrollHandle handle, gui::SharedString bar_id,
                         gui::AnyElement over) {
  auto area = gui::div().relative_().flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_h(px(0)).w_full()
                  .child(gui::div().id(std::move(id)).flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_h(px(0))
                             .overflow_x_scroll().track_scroll(handle)
                             .child(std::move(table).w_full().min_w(zpx(least)).h_full().min_h(px(0))));
  // Added to the outer area, not to the scroller, so it stays in place while the table moves
  // sideways. An empty element adds nothing.
  if (over) area.child(std::move(over));
  return gui::AnyElement(std::move(area).child(kit::horizontal_scrollbar(std::move(bar_id), handle)));
}

// The padding equals that of the heads in `heads_row`; changing one alone would shift the text out
// of line. `min_w_0` with the hidden overflow lets long content be cut instead of widening the
// column.
gui::AnyElement cell_box(const ListingColumn& column, gui::AnyElement content) {
  return sized(gui::div().flex().items_center().min_w_0().px_(rems(0.75f)).overflow_hidden(), column).child(std::move(content));
}

// Draws the heads in list order. A click hands over the column's position, and the caller decides
// what the new sort is.
gui::AnyElement heads_row(SortState sort, const std::vector<ListingColumn>& columns, const HeadClick& click) {
  const auto& p = ui::pal();
  auto row = gui::div().flex().flex_row().h(zpx(36)).flex_none().items_center().border_b(px(1))
                 .border_color(ui::with_alpha(p.line, 0.6f));
  // One shared copy of the callback serves all the heads and outlives the reference passed in,
  // since clicks come after this function has returned.
  auto shared = std::make_shared<const HeadClick>(click);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ListingColumn& c = columns[i];
    bool sorted = sort.sorted(i);
    gui::Hsla colour = sorted ? p.fg : p.fg_subtle;
    auto head = sized(gui::div().id(gui::SharedString("list-head-" + std::to_string(i))).flex().flex_row().items_center()
                          .gap(zpx(6)).h_full().px_(rems(0.75f)).min_w_0().overflow_hidden(),
                      c);
    if (c.icon) {
      head.child(ui::icon(c.icon, colour, 14 * ui::zoom()));
    } else {
      // An empty name from `head_icon` means the label stands without an icon.
      if (std::string_view icon = head_icon(c.label); !icon.empty()) head.child(ui::icon(icon, colour, 12 * ui::zoom()));
      head.child(gui::div().min_w_0().truncate().text_size(zpx(12)).font_weight(gui::FontWeight::Medium).text_color(colour)
                     .child(gui::SharedString(std::string(c.label))));
    }
    if (sorted) {
      // The arrow comes last, after the label, and the label can truncate to leave room for it.
      head.child(ui::icon(sort.direction == SortDirection::Ascending ? "arrow-up" : "arrow-down", p.fg, 12 * ui::zoom()));
      head.bg(p.hover);
    }
    // Heads that cannot be sorted get neither the pointer cursor, the click handler nor the tab
    // stop.
    if (c.sortable)
      head = ui::tab_stop(std::move(head.cursor_pointer().on_click(
          [shared, i](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { (*shared)(i, w, cx); })));
    row.child(std::move(head));
  }
  return gui::AnyElement(std::move(row));
}

// Builds a row from the inside out: the line with its cells and clicks, then the context menu
// around it, then the slide around both. The row is taken by value and its parts are moved out
// step by step, so a field such as `page` or `open` must not be read again after its move.
gui::AnyElement row_frame(ListingRow row, const row_motion::RowMotion& motion, bool reduced_motion, gui::App& cx) {
  const auto& p = ui::pal();
  auto line = gui::div().id(gui::SharedString(row.id)).relative_().w_full().flex().flex_row().items_center().min_h(zpx(40))
                  .border_b(px(1)).border_color(ui::with_alpha(p.line, 0.6f)).cursor_pointer();
  gui::Hsla hover = p.hover;
  line.hover([hover](gui::StyleRefinement& s) { s.bg(hover); });
  // A row without a motion key gets neither the flash nor the slide. The flash is added ahead of
  // the cells, as the line's first child.
  if (row.motion_key) {
    if (auto f = motion.state_marks.find(*row.motion_key); f != motion.state_marks.end())
      line.child(ui::flash(*row.motion_key, ui::FlashMark{f->second.generation, f->second.tag}, reduced_motion));
  }
  for (auto& c : row.cells) line.child(std::move(c));
  std::shared_ptr<const state::SavedPage> page;
  if (row.page) {
    // Shared because two handlers need the page: the middle button here and the control click
    // below.
    page = std::make_shared<const state::SavedPage>(std::move(*row.page));
    line.on_mouse_down(gui::MouseButton::Middle, [page](const gui::MouseDownEvent&, gui::Window& w, gui::App& cx) {
      // Keeps the press from also reaching the elements around the row.
      w.stop_propagation();
      page_link::open(*page, w, cx);
    });
  }
  if (row.open || page) {
    // The pointer is always set, but the function in it may be empty when the row has only a page.
    // That is why the handler tests `*open`; a plain click on such a row does nothing.
    auto open = std::make_shared<const RowOpen>(std::move(row.open));
    line.on_click([open, page](const gui::ClickEvent& e, gui::Window& w, gui::App& cx) {
      // Control opens the page only if there is one; otherwise the click counts as a plain one.
      if (page && e.down.modifiers.control) page_link::open(*page, w, cx);
      else if (*open) (*open)(w, cx);
    });
  }
  gui::AnyElement framed(std::move(line));
  // Both the tab keys and the builder are needed. The items are built when the menu is asked for,
  // not with the row, and `build` receives the menu's id along with the keys.
  if (row.tab && row.tab_menu)
    framed = kit::context_menu(cx, gui::SharedString(row.id), std::move(framed),
                               [keys = *row.tab, menu = "context-menu-" + row.id, build = std::move(row.tab_menu)](gui::Window&, gui::App& app) {
                                 return build(keys, menu, app);
                               });
  if (row.motion_key) {
    if (auto m = motion.move_marks.find(*row.motion_key); m != motion.move_marks.end()) {
      float offset = m->second.displacement;
      auto built = std::make_shared<gui::AnyElement>(std::move(framed));
      // The generation is part of the id, so a second move of the same row gets an animation of
      // its own instead of sharing the id of the first.
      gui::SharedString id("slide-" + *row.motion_key + "-" + std::to_string(m->second.generation));
      // The row starts at its old place and glides into the new one.
      return gui::AnyElement(gui::with_animation(id, gui::Animation(std::chrono::milliseconds(240)), [built, offset](float t) {
        // Built once per frame: the frame's render made this row for this frame only. A column,
        // so that the row (and the menu wrapper around it) stretches to the full width.
        return gui::AnyElement(gui::div().relative_().w_full().flex().flex_col().top(zpx((1 - t) * offset)).child(std::move(*built)));
      }));
    }
  }
  return framed;
}

// The title alone, or with an arrow for a nested row and a note on who opened it. A `depth` of 0
// means a top row, and a null `origin` means no note. The string behind `origin` is copied into
// the texts, so it need only last for the call.
gui::AnyElement title_cell(std::string title, gui::Hsla colour, const std::optional<std::string>& tab_id, std::uint32_t depth,
                           const std::string* origin) {
  const auto& p = ui::pal();
  auto text = gui::div().min_w_0().truncate().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(colour)
                  .child(gui::SharedString(std::move(title)));
  // The plain case skips the wrapping row.
  if (depth == 0 && !origin) return gui::AnyElement(std::move(text));
  auto row = gui::div().flex().flex_row().items_baseline().min_w_0();
  // The first level is not indented, as the arrow already sets it apart. Depth 1 gives a margin of
  // 0, depth 2 gives 16 and depth 3 gives 32.
  if (depth > 0)
    row.child(gui::div().flex_none().ml(zpx(16.f * static_cast<float>(depth - 1))).text_size(zpx(13)).text_color(p.fg_faint)
                  .child("\u21b3"));
  row.child(std::move(text));
  if (!origin) return gui::AnyElement(row.gap(zpx(6)));
  row.gap(rems(0.5f));
  // The note does not shrink but is capped at half the row, so a long origin is truncated and the
  // title keeps the rest.
  row.child(gui::div().id(gui::SharedString("list-from-" + tab_id.value_or(""))).flex_none().max_w(gui::relative(0.5f))
                .truncate().text_size(zpx(12)).text_color(p.fg_faint).tooltip_text(gui::SharedString("Opened by " + *origin))
                .child(gui::SharedString("from " + *origin)));
  return gui::AnyElement(std::move(row));
}

// Draws nothing while a menu is open, so the hint does not cover it. With `detail` set it shows
// the command block, otherwise the plain text.
gui::AnyElement LastActionHint::render(gui::Window& w, gui::Context<LastActionHint>&) {
  if (ui::menu_open()) return gui::div();
  auto box = ui::hint_box().id("last-action-hint");
  if (detail) return gui::AnyElement(std::move(box).child(last_action::command_block(*detail, std::nullopt, true, w)));
  return gui::AnyElement(std::move(box).text_color(ui::pal().fg).child(gui::SharedString(text)));
}

// `full`, when present, replaces `text` both in the cell and in the hint. An empty `text` still
// decides first: the cell is then blank and has no hint, even if `full` is set.
gui::AnyElement last_action_cell(const std::string& key, const std::string& text, const std::optional<std::string>& full) {
  const auto& p = ui::pal();
  if (text.empty()) return gui::AnyElement(gui::div().text_size(zpx(12)));
  gui::AnyElement content = full ? last_action::summary_line(*full, p.fg_faint, 12 * ui::zoom())
                                 : gui::AnyElement(gui::div().min_w_0().truncate().text_size(zpx(12)).text_color(p.fg_faint)
                                                       .child(gui::SharedString(text)));
  auto cell = gui::div().id(gui::SharedString("last-action-" + key)).w_full().min_w_0().flex().overflow_hidden().child(std::move(content));
  // The strings are captured by value because the hint is made later, on hover, when the
  // references may be gone.
  cell.tooltip([text, full](gui::Window&, gui::App& cx) {
    return gui::AnyView(cx.new_entity<LastActionHint>([&](auto&) { return LastActionHint{text, full}; }));
  });
  return gui::AnyElement(std::move(cell));
}

// Steps done out of all, as a ring and as text: three steps with two done read "2/3". An empty
// list gives an empty cell, so the ring is never asked to draw 0 of 0.
gui::AnyElement steps_cell(const std::vector<api::ConversationStep>& steps) {
  if (steps.empty()) return gui::AnyElement(gui::div());
  const auto& p = ui::pal();
  std::size_t done = 0;
  for (const auto& s : steps) done += s.done ? 1 : 0;
  // The same ring as the board's cards and the details panel draw for an agent's steps.
  return gui::AnyElement(gui::div().flex().flex_row().items_center().gap(zpx(6))
                             .child(ui::progress_ring(done, steps.size(), 14 * ui::zoom()))
                             .child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle)
                                        .child(gui::SharedString(std::to_string(done) + "/" + std::to_string(steps.size())))));
}

// The whole bar is the click target, not only the caret. The count is drawn in both states, so a
// folded section still tells how many rows it holds.
gui::AnyElement section_header(std::string id, gui::AnyElement mark, std::string label, std::size_t count, bool open,
                               std::function<void(gui::Window&, gui::App&)> toggle) {
  const auto& p = ui::pal();
  auto caret = ui::icon("caret", p.fg_faint, 10 * ui::zoom());
  // The unturned caret stands for an open section; a quarter turn back marks a closed one.
  if (!open) caret.rotate_quarter_turns(-1);
  return gui::AnyElement(
      ui::tab_stop(gui::div().id(gui::SharedString(std::move(id))).flex().flex_row().h(zpx(36)).flex_none().items_center().gap(rems(0.5f))
          .pl(rems(0.75f)).pr(rems(0.5f)).bg(ui::with_alpha(p.control, 0.8f)).border_b(px(1)).border_color(p.panel_line)
          .cursor_pointer()
          .on_click([toggle = std::move(toggle)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { toggle(w, cx); }))
          .child(gui::div().w(zpx(10)).flex().items_center().justify_center().child(std::move(caret)))
          .child(gui::div().flex().items_center().child(std::move(mark)))
          .child(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
                     .child(gui::SharedString(std::move(label))))
          .child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(std::to_string(count)))));
}

// Draws the state given in `on` and calls `flip` on a click. The chip does not change by itself:
// the caller has to store the new state and render again.
gui::AnyElement toggle_chip(std::string id, std::string_view icon, std::string label, bool on,
                            std::function<void(gui::Window&, gui::App&)> flip) {
  const auto& p = ui::pal();
  gui::Hsla colour = on ? p.fg : p.fg_subtle;
  auto inner = gui::div().id(gui::SharedString(std::move(id))).flex().items_center().gap(rems(0.25f)).px_(rems(0.5f)).h(zpx(24))
                   .rounded(zpx(6)).cursor_pointer().font_weight(gui::FontWeight::Medium).text_color(colour)
                   .child(ui::icon(icon, colour, 12 * ui::zoom()))
                   .child(gui::div().min_w_0().truncate().child(gui::SharedString(std::move(label))))
                   .on_click([flip = std::move(flip)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { flip(w, cx); });
  inner = ui::tab_stop(std::move(inner));
  // Only the off state reacts to hover, by brightening its text; the on state already has the
  // strongest colour, with a fill and shadow to set it off.
  if (on) {
    inner.bg(p.control).shadow(small_shadow());
  } else {
    gui::Hsla muted = p.fg_muted;
    inner.hover([muted](gui::StyleRefinement& s) { s.text_color(muted); });
  }
  // Where its row has no room the label gives way, down to the icon.
  return gui::AnyElement(gui::div().flex().flex_shrink(1).items_center().rounded(zpx(8)).border_1().border_color(p.line).bg(p.app)
                             .p(px(1)).text_size(zpx(12)).child(std::move(inner)));
}

}  // namespace listing
