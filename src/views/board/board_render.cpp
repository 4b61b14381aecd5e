// The board's page: the header with the running count and the lanes toggle, the row of column
// headers, one row of column bodies per lane, the empty state; and the columns themselves.
#include <algorithm>

#include "kit/kit.h"
#include "kit/scrollbar.h"
#include "state/canvas/agents_view.h"
#include "views/board/agents_kanban.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"
#include "views/ui/placeholders.h"
#include "views/ui/status.h"

namespace board {

namespace {

using gui::px;
using gui::rems;
using ui::zpx;

// The least width of a column (header and bodies): the columns share out a narrow window down to
// it, and past it (a large zoom) the board scrolls sideways instead of squeezing cards and titles.
constexpr float kColumnMinWidth = 150;

template <class F>
auto on(gui::Context<AgentsKanban>& cx, F f) {
  return gui::listener(cx.weak_entity(), std::move(f));
}

const std::vector<api::IssueEntry>& issues_of(const AgentsKanban& page) {
  static const std::vector<api::IssueEntry> kNone;
  return page.records->issues ? *page.records->issues : kNone;
}

gui::AnyElement column_icon(std::size_t column) {
  const float size = 14 * ui::zoom();
  switch (column) {
    case agent_board::Backlog: return gui::AnyElement(ui::issue_state_icon(api::IssueStatus::Backlog, size));
    case agent_board::Todo: return gui::AnyElement(ui::issue_state_icon(api::IssueStatus::Todo, size));
    case agent_board::NeedsYou: return ui::status_dot(2, size);
    case agent_board::Working: return gui::AnyElement(ui::issue_state_icon(api::IssueStatus::InProgress, size));
    case agent_board::InReview: return gui::AnyElement(ui::issue_state_icon(api::IssueStatus::InReview, size));
    default: return gui::AnyElement(ui::issue_state_icon(api::IssueStatus::Done, size));
  }
}

std::string lane_title(const AgentsKanban& page, const LaneKey& lane) {
  if (lane.kind == LaneKey::Kind::NoSpace) return "No space";
  for (const auto& root : page.records->spaces)
    for (const api::SpaceSummary* s : root.descendants())
      if (s->id == lane.space_id) return s->kind == api::SpaceKind::Brain ? "Documents" : s->name;
  return "Removed space";
}

// Both drag-move handlers act only on a board card's drag. The body's runs before its slots'
// (drag moves go parent first): over a slot it leaves the place to the slot, so that one move
// stores one place.
void hover(AgentsKanban& me, const gui::DragMoveEvent& e, std::size_t column, const LaneKey& lane, std::size_t lane_ix,
           std::optional<std::size_t> slot, gui::Window& w, gui::Context<AgentsKanban>& cx) {
  if (!e.bounds.contains(e.position)) return;
  // Only the slots built in the last frame have bounds to be over.
  if (!slot && column < me.model->columns.size()) {
    const auto& cards = me.model->columns[column].cards;
    const agent_board::LaneCards* picked = lane.kind != LaneKey::Kind::All && lane_ix < me.model->lane_cards.size() ? &me.model->lane_cards[lane_ix] : nullptr;
    for (std::size_t i : me.geometry->column(lane_ix, column).built) {
      const std::size_t at = picked ? (i < picked->cards[column].size() ? picked->cards[column][i] : cards.size()) : i;
      if (at >= cards.size()) continue;
      if (auto b = w.bounds_of("kanban-slot-" + cards[at].id); b && b->contains(e.position)) return;
    }
  }
  me.hover_drop(e.drag<CardDrag>().card_id, column, lane, slot, cx);
}

std::string drop_area_id(std::size_t column, const LaneKey& lane) {
  return std::string("kanban-drop-") + agent_board::column_key(column) + "-" + lane.text();
}

}  // namespace

gui::AnyElement column_header(const AgentsKanban& page, std::size_t column) {
  const auto& p = ui::pal();
  const BoardColumn* col = column < page.model->columns.size() ? &page.model->columns[column] : nullptr;
  const std::size_t count = col ? agent_board::column_count(*col) : 0;
  auto header = gui::div();
  header.id(gui::SharedString(std::string("kanban-header-") + agent_board::column_key(column)))
      .relative_().flex().items_center().gap(zpx(6)).w(zpx(256)).min_w(zpx(kColumnMinWidth)).h(zpx(28)).px_(rems(0.5f)).rounded(zpx(6))
      .flex_grow(1).flex_shrink(1).overflow_hidden().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg)
      .child(gui::div().flex().flex_none().child(column_icon(column)))
      .child(gui::div().min_w_0().truncate().child(gui::SharedString(std::string(agent_board::column_title(column)))))
      .child(gui::div().flex_none().text_size(zpx(12)).font_weight(gui::FontWeight::Normal).text_color(p.fg_faint)
                 .child(gui::SharedString(std::to_string(count))));
  if (column == agent_board::NeedsYou)
    if (auto it = page.motion.state_marks.find("column:needs-you"); it != page.motion.state_marks.end())
      header.child(ui::flash("column:needs-you", ui::FlashMark{it->second.generation, it->second.tag}, false));
  return gui::AnyElement(std::move(header));
}

namespace {

// The part of the board's scroll worth building, in unscrolled window coordinates: what is in
// view and a quarter of the view's height above and below it, for what estimated heights put a
// little off (before the first layout, the window's height).
std::pair<float, float> built_span(const AgentsKanban& page, gui::Window& w) {
  const auto b = page.scroll.bounds();
  const float h = b.size.height.value > 0 ? b.size.height.value : w.viewport_size().height.value;
  const float top = b.size.height.value > 0 ? b.top().value + page.scroll.offset().y.value : 0;
  return {top - h / 4, top + h + h / 4};
}

// A lane not drawn yet: its title, its tallest column of cards of the average height, its padding.
float estimated_lane_height(const AgentsKanban& page, const agent_board::LaneCards& lane) {
  const float z = ui::zoom();
  std::size_t most = 0;
  for (const auto& cards : lane.cards) most = std::max(most, cards.size());
  return (32 + 12 + 12) * z + static_cast<float>(most) * (page.geometry->estimate(72 * z) + 6 * z);
}

}  // namespace

gui::AnyElement column_body(const AgentsKanban& page, std::size_t column, const LaneKey& lane, std::size_t lane_ix, gui::Window& w,
                            gui::Context<AgentsKanban>& cx) {
  const auto& p = ui::pal();
  const auto& issues = issues_of(page);
  const BoardColumn& col = page.model->columns[column];
  const agent_board::LaneCards* picked = lane.kind != LaneKey::Kind::All && lane_ix < page.model->lane_cards.size() ? &page.model->lane_cards[lane_ix] : nullptr;
  const std::size_t count = picked ? picked->cards[column].size() : col.cards.size();
  auto card_at = [&](std::size_t i) -> const BoardCard& { return picked ? col.cards[picked->cards[column][i]] : col.cards[i]; };
  std::vector<const BoardCard*> idle;
  if (column == agent_board::Working) {
    if (picked)
      for (std::size_t i : picked->idle[column]) idle.push_back(&col.idle[i]);
    else
      for (const BoardCard& c : col.idle) idle.push_back(&c);
  }

  const bool target = page.drop_target && page.drop_target->column == column && page.drop_target->lane == lane;
  std::optional<agent_board::DropAction> action;
  if (target && page.dragging) action = agent_board::drop_action(page.model->columns, issues, page.model->agents, *page.dragging, column);
  const bool open = action && action->kind != agent_board::DropAction::Kind::NotAllowed;

  auto body = gui::div();
  body.id(gui::SharedString(std::string("kanban-column-") + agent_board::column_key(column) + "-" + lane.text()))
      .flex().flex_col().flex_none().min_h(zpx(page.lanes ? 48 : 96)).p(zpx(6)).gap(zpx(6))
      .rounded(zpx(8)).border_1().border_color(open ? ui::with_alpha(p.accent, 0.5f) : gui::Hsla{0, 0, 0, 0});
  if (open) body.bg(ui::with_alpha(p.accent, 0.05f));
  if (open && action->kind == agent_board::DropAction::Kind::StartAgent) {
    auto seat = agent_board::least_busy_seat(page.agent_options, page.model->agents);
    body.child(gui::div().id("kanban-start-hint").py(zpx(8)).px_(zpx(10)).border_1().border_color(ui::with_alpha(p.accent, 0.6f))
                   .rounded(zpx(6)).text_size(zpx(12)).text_color(p.accent)
                   .child(gui::SharedString(seat ? "Starts an agent on " + *seat : std::string("Starts an agent"))));
  }
  // Only the cards near the view are built; each run of the others is one spacer as tall.
  auto& geometry = *page.geometry;
  auto& placed = geometry.column(lane_ix, column);
  if (!placed.filled || placed.heights.size() != count) {
    placed.heights.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i)
      if (auto it = geometry.by_id.find(card_at(i).id); it != geometry.by_id.end()) placed.heights[i] = it->second;
    placed.filled = true;
    placed.ends_revision = ~std::uint64_t{0};
  }
  const float z = ui::zoom(), gap_y = 6 * z;
  if (placed.ends_revision != geometry.revision || placed.ends.size() != count) {
    const float estimate = geometry.estimate(72 * z);
    placed.ends.resize(count);
    double end = 0;
    for (std::size_t i = 0; i < count; ++i) placed.ends[i] = end += (placed.heights[i] >= 0 ? placed.heights[i] : estimate) + gap_y;
    placed.ends_revision = geometry.revision;
  }
  auto start_of = [&](std::size_t i) { return i == 0 ? 0.0 : placed.ends[i - 1]; };
  // The cards overlapping the built span, found by their ends; and those held whatever their place
  // (the drop gap, the dragged and the selected card).
  const auto [lo, hi] = built_span(page, w);
  const double y0 = (placed.top >= 0 ? placed.top : 0) + 6 * z;
  const auto first = static_cast<std::size_t>(
      std::lower_bound(placed.ends.begin(), placed.ends.end(), lo - y0 + gap_y) - placed.ends.begin());
  std::size_t last = first;
  while (last < count && y0 + start_of(last) <= hi) ++last;
  std::vector<std::size_t> built;
  auto hold = [&](const std::optional<std::string>& id) {
    if (!id) return;
    const auto place = page.model->card_place(*id);
    if (!place || place->first != column) return;
    std::size_t i = place->second;
    if (picked) {
      const auto& in_lane = picked->cards[column];
      auto at = std::lower_bound(in_lane.begin(), in_lane.end(), i);
      if (at == in_lane.end() || *at != i) return;
      i = static_cast<std::size_t>(at - in_lane.begin());
    }
    if (i < first || i >= last) built.push_back(i);
  };
  hold(page.dragging);
  hold(page.selected);
  if (open && page.drop_target->index < count && (page.drop_target->index < first || page.drop_target->index >= last))
    built.push_back(page.drop_target->index);
  for (std::size_t i = first; i < last; ++i) built.push_back(i);
  std::sort(built.begin(), built.end());
  built.erase(std::unique(built.begin(), built.end()), built.end());

  placed.built = built;
  std::size_t next = 0;  // the first card neither built nor stood for by a spacer yet
  auto skip_to = [&](std::size_t i) {
    if (i > next) body.child(gui::div().flex_none().h(px(static_cast<float>(start_of(i) - start_of(next)) - gap_y)));
    next = i;
  };
  for (std::size_t i : built) {
    const BoardCard& card = card_at(i);
    const bool gap = open && page.drop_target->index == i && page.dragging != card.id;
    skip_to(i);
    next = i + 1;
    // The probe over the slot measures the card, with the gap above it.
    auto slot = gui::div();
    slot.id(gui::SharedString("kanban-slot-" + card.id)).relative_().flex().flex_col().flex_none()
        .child(board_card(page, card, gap, w, cx))
        .child(gui::probe([g = page.geometry, lane_ix, column, i, id = card.id](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) {
                 g->record(lane_ix, column, i, id, b.size.height.value);
               }).absolute().inset(px(0)))
        .on_drag_move<CardDrag>(on(cx, [column, lane, lane_ix, i](AgentsKanban& me, const gui::DragMoveEvent& e, gui::Window& win,
                                                          gui::Context<AgentsKanban>& c) { hover(me, e, column, lane, lane_ix, i, win, c); }));
    body.child(std::move(slot));
  }
  skip_to(count);
  body.child(gui::probe([g = page.geometry, scroll = page.scroll, lane_ix, column](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) {
               g->column(lane_ix, column).top = b.top().value + scroll.offset().y.value;
             }).absolute().inset(px(0)));
  if (open && page.drop_target->index >= count)
    body.child(gui::div().id(gui::SharedString(std::string("kanban-end-") + agent_board::column_key(column) + "-" + lane.text()))
                   .h(zpx(32)).flex_grow(1).flex_shrink(1));
  if (column == agent_board::Done && !page.lanes && col.hidden > 0)
    body.child(gui::div().id("kanban-done-more").py(rems(0.25f)).px_(rems(0.5f)).text_size(zpx(12)).text_color(p.fg_faint)
                   .child(gui::SharedString("and " + std::to_string(col.hidden) + " more")));
  if (!idle.empty()) {
    const bool drawn_open = page.idle_open;
    auto part = gui::div();
    part.mt(gui::auto_length()).flex().flex_col().pt(zpx(6)).gap(zpx(6)).border_t(px(1)).border_color(ui::with_alpha(p.line, 0.6f));
    part.child(gui::div().id(gui::SharedString("kanban-idle-" + lane.text())).flex().items_center().gap(zpx(6)).h(zpx(24))
                   .px_(rems(0.5f)).rounded(zpx(6)).text_size(zpx(12)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle)
                   .cursor_pointer().hover([](gui::StyleRefinement& s) { s.bg(ui::pal().hover); })
                   .child(ui::caret(drawn_open))
                   .child(ui::status_dot(0, 12 * ui::zoom()))
                   .child(gui::SharedString("Idle"))
                   .child(gui::div().font_weight(gui::FontWeight::Normal).text_color(p.fg_faint)
                              .child(gui::SharedString(std::to_string(idle.size()))))
                   .on_click(on(cx, [drawn_open](AgentsKanban& me, const gui::ClickEvent&, gui::Window&, gui::Context<AgentsKanban>& c) {
                     me.toggle_idle(drawn_open, c);
                   })));
    if (drawn_open)
      for (const BoardCard* c : idle) part.child(board_card(page, *c, false, w, cx));
    body.child(std::move(part));
  }
  // The body is as tall as its cards; the column under it reaches down the lane and takes the
  // drop there too, so that a card let go in the empty part of a short column lands in it.
  auto area = gui::div();
  area.id(gui::SharedString(drop_area_id(column, lane))).flex().flex_col().flex_grow(1).flex_shrink(1).w(zpx(256)).min_w(zpx(kColumnMinWidth)).child(std::move(body));
  area.on_drag_move<CardDrag>(on(cx, [column, lane, lane_ix](AgentsKanban& me, const gui::DragMoveEvent& e, gui::Window& win,
                                                              gui::Context<AgentsKanban>& c) {
    hover(me, e, column, lane, lane_ix, std::nullopt, win, c);
  }));
  area.on_drop<CardDrag>(on(cx, [column](AgentsKanban& me, const CardDrag& d, gui::Window& win, gui::Context<AgentsKanban>& c) {
    me.drop_card(column, d, win, c);
  }));
  return gui::AnyElement(std::move(area));
}

gui::AnyElement AgentsKanban::render(gui::Window& w, gui::Context<AgentsKanban>& cx) {
  const auto& p = ui::pal();
  geometry->rezoom(ui::zoom());
  // A drag that ended outside the board leaves nothing behind.
  if (!w.has_active_drag() && (dragging || drop_target)) {
    dragging.reset();
    drop_target.reset();
  }
  if (empty())
    return gui::AnyElement(gui::div().id("kanban").size_full().flex().flex_col().child(ui::empty_state(
        "board", "Nothing on the board",
        {"Issues of this workspace and the agents working on them show here, one column per state."})));

  const auto running = agent_board::running_text(live_agents(), agent_limit);
  auto count = gui::div();
  // One line beside the toggle, however narrow the board: cut rather than wrapped out of the header.
  count.min_w(px(0)).truncate().text_size(zpx(12)).text_color(running.warn ? p.warning : p.fg_subtle).child(gui::SharedString(running.text));
  if (running.tooltip) count.id("kanban-wip").tooltip_text(gui::SharedString(*running.tooltip));
  auto header = gui::div();
  header.flex().flex_none().h(zpx(45)).px_(zpx(8)).items_center().justify_between().gap(rems(0.75f)).border_b(px(1))
      .border_color(ui::with_alpha(p.line, 0.6f))
      .child(std::move(count))
      .child(ui::button("kanban-lanes", "space", "Swimlanes by space", ui::toggle_style(lanes))
                 .on_click(on(cx, [](AgentsKanban& me, const gui::ClickEvent&, gui::Window&, gui::Context<AgentsKanban>& c) {
                   me.toggle_lanes(c);
                 })));

  auto heads = gui::div();
  heads.flex().gap(rems(0.5f)).pl(rems(0.75f)).pr(rems(0.75f)).pt(rems(0.75f)).pb(rems(0.25f));
  for (std::size_t c = 0; c < 6; ++c) heads.child(column_header(*this, c));

  auto content = gui::div();
  // As wide as the scroll area or, when the columns' least widths need more, as wide as they do:
  // the scroll area scrolls sideways over the columns only when this box itself is wider.
  content.flex().flex_col().flex_none().self_start().min_w(gui::relative(1.0f)).child(std::move(heads));
  // A column takes a drop anywhere under its header: it reaches down its lane, and without
  // swimlanes the one lane reaches the bottom of the page, however few cards stand in it.
  if (!lanes) content.min_h(gui::relative(1.0f));
  const auto [lo, hi] = built_span(*this, w);
  const std::size_t lane_count = lanes ? model->lane_cards.size() : 1;
  // Lanes far from view stand as one spacer for each run of them. A lane's top is where the one
  // above it ends, by its drawn height or else an estimate; the first lane's is where it was drawn.
  float run = 0, next_top = -1;
  auto spacer = [&] {
    if (run > 0) content.child(gui::div().flex_none().h(px(run)));
    run = 0;
  };
  for (std::size_t l = 0; l < lane_count; ++l) {
    BoardGeometry::Lane* placed = l < geometry->lanes.size() ? &geometry->lanes[l] : nullptr;
    if (placed && next_top >= 0) placed->top = next_top;
    const float top = next_top >= 0 ? next_top : placed && placed->top >= 0 ? placed->top : 0;
    const float height = placed && placed->height >= 0 ? placed->height : lanes ? estimated_lane_height(*this, model->lane_cards[l]) : 0;
    next_top = top + height;
    if (lanes && (next_top < lo || top > hi)) {
      run += height;
      continue;
    }
    spacer();
    const LaneKey lane = lanes ? model->lane_cards[l].lane : LaneKey{};
    auto row = gui::div();
    row.id(gui::SharedString("kanban-lane-" + lane.text())).child(
        gui::probe([g = geometry, scroll = scroll, l](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) {
          if (g->lanes.size() <= l) g->lanes.resize(l + 1);
          g->lanes[l].top = b.top().value + scroll.offset().y.value;
          g->lanes[l].height = b.size.height.value;
        }).absolute().inset(px(0)));
    row.flex().flex_col().pl(rems(0.75f)).pr(rems(0.75f)).pb(rems(0.75f));
    if (lanes) row.flex_none();
    else row.flex_grow(1).flex_shrink(0);
    if (lane.kind != LaneKey::Kind::All)
      row.child(gui::div().flex().items_center().px_(rems(0.5f)).h(zpx(32)).text_size(zpx(12)).font_weight(gui::FontWeight::Medium)
                    .text_color(p.fg_subtle).child(gui::SharedString(lane_title(*this, lane))));
    auto bodies = gui::div();
    bodies.flex().items_stretch().gap(rems(0.5f));
    if (lanes) bodies.flex_none();
    else bodies.flex_grow(1).flex_shrink(0);
    for (std::size_t c = 0; c < 6; ++c) bodies.child(column_body(*this, c, lane, l, w, cx));
    row.child(std::move(bodies));
    content.child(std::move(row));
  }
  spacer();

  return gui::AnyElement(
      gui::div().id("kanban").key_context("Kanban").track_focus(focus).size_full().min_h(px(0)).flex().flex_col()
          .child(std::move(header))
          // A sideways scrollbar, for a board wider than the page (a large zoom, a narrow window)
          // when the pointer has no sideways wheel.
          .child(gui::div().relative_().flex().flex_col().flex_1().flex_basis(px(0)).min_h(px(0))
                     .child(gui::div().id("kanban-scroll").flex().flex_col().flex_1().min_h(px(0)).overflow_scroll().track_scroll(scroll)
                                .child(std::move(content)))
                     .child(kit::horizontal_scrollbar("kanban-scrollbar", scroll)))
          // A pointer that left the column of the place (for the headers, the gaps, the page's
          // header) leaves no place shown; the column it is over, if any, shows its own next.
          .on_drag_move<CardDrag>(on(cx, [](AgentsKanban& me, const gui::DragMoveEvent& e, gui::Window& win, gui::Context<AgentsKanban>& c) {
            if (!me.drop_target) return;
            auto b = win.bounds_of(drop_area_id(me.drop_target->column, me.drop_target->lane));
            if (b && b->contains(e.position)) return;
            me.drop_target.reset();
            c.notify();
          }))
          // A click on a card opens it: a press anywhere on the board gives it the keys, so that
          // the arrows can walk the cards without opening one first.
          .on_mouse_down(gui::MouseButton::Left, on(cx, [](AgentsKanban& me, const gui::MouseDownEvent&, gui::Window& win,
                                                          gui::Context<AgentsKanban>&) { win.focus(me.focus); }))
          .on_key_down(on(cx, [](AgentsKanban& me, const gui::KeyDownEvent& e, gui::Window& win, gui::Context<AgentsKanban>& c) {
            if (me.on_key_down(e.keystroke, c)) win.stop_propagation();
          })));
}

}  // namespace board
