/*
 * Places a tree of cards on a surface that pans and zooms, and turns pointer, wheel and key input
 * into changes of the view, the selection and the stored layout. New data comes in through
 * swap_in, which exchanges the items and the records that go with them in one step. Layout is
 * cached in two stages: placement() holds the raw places, and frame_layout() adds the scene, the
 * line identities, the island boxes and the links. Both caches are matched against generation_ and
 * the window's aspect, and the code that changes the scope or the expert flag calls replaced()
 * before it lays out again. A drag is drawn over the still layout and enters the scope when
 * drop_card runs.
 */
#include "views/canvas/agent_canvas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "gui/lists.h"
#include "views/canvas/canvas_paint.h"
#include "views/canvas/card_view.h"
#include "views/menu/menu.h"
#include "views/ui/common.h"

namespace canvas {

namespace {

// Height before the interface zoom: at a zoom of 1.5, fit_to_window keeps 66 clear above the
// cards.
constexpr float kTopBar = 44;

// Visits a card before its children, at every depth. `f` may edit a card in place but must not add
// to or remove from the vector being walked, which would invalidate the loop.
void for_each(std::vector<CanvasCard>& cards, const std::function<void(CanvasCard&)>& f) {
  for (CanvasCard& c : cards) {
    f(c);
    for_each(c.children, f);
  }
}

// The cards that contain `key`, outermost first; empty when the key is a top card or unknown.
bool ancestors_of(const std::vector<CanvasCard>& cards, std::string_view key, std::vector<std::string>& path) {
  for (const CanvasCard& c : cards) {
    if (c.key == key) return true;
    // Pushed before the descent and popped when the branch fails, so on success `path` holds just
    // the chain above the key. The match itself returns before its own push.
    path.push_back(c.key);
    if (ancestors_of(c.children, key, path)) return true;
    path.pop_back();
  }
  // The result tells an unknown key from a top card, as both leave `path` the way it came in.
  return false;
}

// The result points into `l`, so the layout must outlive its use. Null when the layout holds no
// card of that key.
const PlacedCard* placed(const CanvasLayout& l, std::string_view key) {
  for (const PlacedCard& p : l.cards)
    if (p.card->key == key) return &p;
  return nullptr;
}

}  // namespace

AgentCanvas::AgentCanvas(gui::Context<AgentCanvas>&) {}

AgentCanvas::AgentCanvas(gui::Context<AgentCanvas>&, Options options)
    : api_(std::move(options.api)), closed_entries_(std::move(options.closed_entries)), key_(std::move(options.key)), title_(std::move(options.title)), prefs_path_(std::move(options.prefs_path)) {
  // Reads prefs_path_ and key_, so it runs in the body, when both members are set.
  load_scope();
}

gui::Entity<AgentCanvas> AgentCanvas::make(gui::App& app, Options options) {
  return app.new_entity<AgentCanvas>([&](gui::Context<AgentCanvas>& cx) { return AgentCanvas(cx, std::move(options)); });
}

void AgentCanvas::load_scope() {
  // Without a path the scope and the expert flag stay as they are; save_prefs does nothing then
  // either.
  if (prefs_path_.empty()) return;
  const canvas_prefs::CanvasPrefs prefs = canvas_prefs::load(prefs_path_);
  expert_ = prefs.expert;
  scope_ = canvas_prefs::scope(prefs, key_);
  saved_ = std::make_shared<SavedPrefs>();  // saves in flight for the old settings keep theirs
  // The baseline for save_prefs, which writes the difference between this and the state at the
  // time of the save.
  saved_->scope = scope_;
  saved_->expert = expert_;
  replaced();
}

void AgentCanvas::retarget(std::string key, std::string title, gui::Context<AgentCanvas>& cx) {
  if (key == key_ && title == title_) return;
  key_ = std::move(key);
  title_ = std::move(title);
  load_scope();
  // The old items stay until new ones come. With both flags down, the next swap_in counts as a
  // change and fits the view even if the new items equal the old.
  fitted_ = false;
  loaded_ = false;
  selected.reset();
  dragging_.reset();
  resizing.reset();
  cx.notify();
}

// ---- data

const api::ConversationSummary* AgentCanvas::conversation(std::string_view id) const {
  // The index holds positions in conversations_, so swap_in exchanges the two together. The
  // pointer returned is good until the next swap.
  auto it = conversation_index_.find(id);
  return it == conversation_index_.end() ? nullptr : &conversations_[it->second];
}

// Touches no canvas state, so the sorting and indexing can be done ahead of time and the result
// handed to take_items.
PreparedItems prepare_items(std::vector<CanvasCard> items, std::vector<api::ConversationSummary> conversations,
                            std::vector<api::ShellAgent> agents) {
  PreparedItems p;
  p.items = canvas_provenance::order_by_creator(std::move(items));
  p.conversations = std::move(conversations);
  p.conversation_index.reserve(p.conversations.size());
  // Runs over p.conversations after the move, as the parameter is spent by then. If an id occurs
  // twice, emplace keeps the first position.
  for (std::size_t i = 0; i < p.conversations.size(); ++i) p.conversation_index.emplace(p.conversations[i].id, i);
  p.agents = std::move(agents);
  return p;
}

void AgentCanvas::set_items(std::vector<CanvasCard> items, std::vector<api::ConversationSummary> conversations,
                            std::vector<api::ShellAgent> agents, gui::Context<AgentCanvas>& cx) {
  PreparedItems p = prepare_items(std::move(items), std::move(conversations), std::move(agents));
  p.tabs = tabs_;  // items alone: the card menus keep the tabs they had
  // Compared before the swap, while items_ still holds the old cards. take_items gets this answer
  // from its caller instead.
  const bool changed = p.items != items_;
  swap_in(std::move(p), changed, cx);
}

void AgentCanvas::take_items(PreparedItems prepared, bool differs, gui::Context<AgentCanvas>& cx) {
  // mark_seen edits items_ in place, so `differs` may have been worked out against cards from
  // before the mark. marked_ makes such a swap count as a change regardless.
  swap_in(std::move(prepared), differs || marked_, cx);
}

void AgentCanvas::swap_in(PreparedItems p, bool items_changed, gui::Context<AgentCanvas>& cx) {
  // The callers compare the items in full; conversations and agents are compared here by count.
  // Going from 12 agents to 13 redraws, while 12 replaced by 12 others does not by itself.
  const bool changed = !loaded_ || items_changed || p.conversations.size() != conversations_.size() ||
                       p.agents.size() != shell_agents_.size();
  loaded_ = true;
  marked_ = false;
  // Swapped rather than assigned, so `p` ends up with the old records and can carry them to the
  // background task.
  std::swap(items_, p.items);
  replaced();  // the placement points into the items
  std::swap(conversations_, p.conversations);
  std::swap(conversation_index_, p.conversation_index);
  std::swap(shell_agents_, p.agents);
  std::swap(tabs_, p.tabs);
  // The last hold on thousands of records: freed where no frame waits for it.
  cx.app().background_spawn([old = std::make_shared<PreparedItems>(std::move(p))] { (void)old; }).detach();
  // Comes after the swaps: the new records are in place even when nothing is drawn for them.
  if (!changed) return;
  // fit_to_window leaves fitted_ false while the window has no width, so the next change tries
  // again.
  if (!fitted_) fit_to_window(cx);
  cx.notify();
}

void AgentCanvas::sync_tabs(const CanvasSource& source, std::vector<api::TabSummary> tabs,
                            std::vector<api::ConversationSummary> conversations, std::vector<api::ShellAgent> agents,
                            gui::Context<AgentCanvas>& cx) {
  std::vector<CanvasCard> items;
  // Reads the tabs and conversations, so it must run before both are moved from below.
  items.push_back(sync_with_tabs(source, tabs, conversations));
  PreparedItems p = prepare_items(std::move(items), std::move(conversations), std::move(agents));
  p.tabs = std::move(tabs);
  const bool changed = p.items != items_;
  swap_in(std::move(p), changed, cx);
}

// ---- layout

const AgentCanvas::Placement& AgentCanvas::placement() const {
  const float aspect = target_aspect(viewport_->size.width.value, viewport_->size.height.value);
  // A window resize that leaves target_aspect the same still hits the cache.
  if (placement_ && placement_->generation == generation_ && placement_->aspect == aspect) return *placement_;
  Placement p;
  p.generation = generation_;
  p.aspect = aspect;
  LayoutInput in{&items_, expert_, &scope_.collapsed, &scope_.sizes, aspect};
  switch (scope_.layout) {
    case CanvasLayoutKind::Columns: p.layout = columns_layout(in); break;
    case CanvasLayoutKind::Tree: {
      auto [roots, creators] = canvas_provenance::creator_forest(items_);
      // creator_forest returns a regrouped set of cards that lives nowhere else. The placed cards
      // point into it, so it is shared with the layout instead of ending with this case.
      auto forest = std::make_shared<const std::vector<CanvasCard>>(std::move(roots));
      LayoutInput tin = in;
      tin.top = forest.get();
      p.layout = tree_layout(tin, creators);
      // Set after tree_layout's result is assigned, which would overwrite it.
      p.layout.owned = forest;
      break;
    }
    // Free starts from the grid's places; compute_layout then lays the stored positions over them.
    case CanvasLayoutKind::Grid:
    case CanvasLayoutKind::Free: p.layout = grid_layout(in); break;
  }
  // Parents and keys must describe the forest that was laid out, which in the tree layout is the
  // regrouped one and not items_.
  const std::vector<CanvasCard>& forest = p.layout.owned ? *p.layout.owned : items_;
  p.parents = parent_keys(forest);
  p.present = present_keys(forest);
  placement_ = std::move(p);
  return *placement_;
}

// Includes a drag in progress, so fits, reveals and flights see the cards where the pointer has
// them.
ComputedLayout AgentCanvas::compute_layout() const { return compute_layout(true); }

ComputedLayout AgentCanvas::compute_layout(bool with_drag) const {
  ComputedLayout out;
  const Placement& placed_cards = placement();
  const CanvasLayout& raw = placed_cards.layout;
  const ParentMap& parents = placed_cards.parents;
  PositionMap overrides;
  if (scope_.layout == CanvasLayoutKind::Free)
    if (auto it = scope_.positions.find(mode_name()); it != scope_.positions.end()) overrides = it->second;
  if (with_drag && dragging_ && dragging_->moved) {
    if (scope_.layout != CanvasLayoutKind::Free) {
      overrides.clear();
      // Outside Free there are no stored positions in use, so the drag starts from where the
      // layout put each card. drop_card builds its base the same way, which keeps the drop in line
      // with the drag.
      for (const PlacedCard& p : raw.cards) overrides[p.card->key] = {p.x, p.y};
    }
    overrides = drag_positions(&overrides, dragging_->key, placed_cards.present, parents, dragging_->start, dragging_->offset);
  }
  // Each key of a band becomes an island of its own. In columns and tree the list stays empty.
  if (scope_.layout == CanvasLayoutKind::Grid || scope_.layout == CanvasLayoutKind::Free)
    for (const RowBand& band : raw.bands)
      for (const std::string& k : band.keys) out.islands.push_back({k});
  out.scene = scene(raw, parents, overrides);
  return out;
}

namespace {
void grow(float& x0, float& y0, float& x1, float& y1, bool& any, const PlacedCard& pc) {
  // The first card sets the box instead of stretching it from zero: a card at 100,50 of 40 by 20
  // gives 100,50 to 140,70, not a box from the origin.
  if (!any) x0 = pc.x, y0 = pc.y, x1 = pc.x + pc.w, y1 = pc.y + pc.h, any = true;
  x0 = std::min(x0, pc.x), y0 = std::min(y0, pc.y);
  x1 = std::max(x1, pc.x + pc.w), y1 = std::max(y1, pc.y + pc.h);
}
}  // namespace

void AgentCanvas::make_island_boxes(const CanvasLayout& scene) {
  island_boxes_.clear();
  card_island_.clear();
  path_island_.clear();
  // The three lists stay empty for columns and tree, and frame_layout's size checks then skip the
  // island work.
  if (scope_.layout != CanvasLayoutKind::Grid && scope_.layout != CanvasLayoutKind::Free) return;
  // The views point at the keys inside items_, which does not change during this call.
  std::unordered_map<std::string_view, std::size_t> island_of;  // card key to its top card's place
  std::function<void(const CanvasCard&, std::size_t)> mark = [&](const CanvasCard& c, std::size_t top) {
    island_of.emplace(c.key, top);
    for (const CanvasCard& k : c.children) mark(k, top);
  };
  for (std::size_t i = 0; i < items_.size(); ++i) mark(items_[i], i);
  island_boxes_.resize(items_.size());
  // items_.size() stands for "no island". It is one past the last box, so the bounds check in
  // frame_layout rejects it.
  card_island_.assign(scene.cards.size(), items_.size());
  for (std::size_t j = 0; j < scene.cards.size(); ++j) {
    auto it = island_of.find(scene.cards[j].card->key);
    if (it == island_of.end()) continue;
    card_island_[j] = it->second;
    IslandBox& b = island_boxes_[it->second];
    grow(b.x0, b.y0, b.x1, b.y1, b.any, scene.cards[j]);
  }
  for (const CardEdge& e : scene.edges) {
    auto it = island_of.find(e.from);
    // One entry per edge, in the scene's order. The island is that of the card the edge starts
    // from, and the largest size_t stands for none.
    path_island_.push_back(it == island_of.end() ? static_cast<std::size_t>(-1) : it->second);
  }
}

namespace {
// The identities of the lines `now`: a line keeps the one of the line at its index `before` while
// its path is the same, and a changed or new line gets a new one.
template <class Line, class PathOf>
std::vector<std::uint64_t> line_ids(const std::vector<Line>& before, const std::vector<std::uint64_t>& before_ids,
                                    const std::vector<Line>& now, PathOf path_of, std::uint64_t& last) {
  // With paths A, B, C under 1, 2, 3 and `last` at 3, the new list A, X, C gets 1, 4, 3. Lines are
  // matched by index, so one inserted at the front renumbers each line behind it whose neighbour
  // had another path.
  std::vector<std::uint64_t> ids(now.size());
  for (std::size_t i = 0; i < now.size(); ++i)
    ids[i] = i < before.size() && i < before_ids.size() && path_of(before[i]) == path_of(now[i]) ? before_ids[i] : ++last;
  return ids;
}
// Lets line_ids take a plain list of paths, where links need their path picked out.
const Path& same_path(const Path& p) { return p; }
}  // namespace

void AgentCanvas::make_links(const ComputedLayout& layout) {
  // The tree's creator links, none in columns, provenance links in the grid and free layouts.
  const std::vector<canvas_provenance::ProvenanceLink> before = std::move(links_);
  links_.clear();
  if (scope_.layout == CanvasLayoutKind::Tree) {
    for (const CreatorLink& l : layout.scene.links) links_.push_back({l.id, l.from, l.to, l.keys, l.path});
  } else if (scope_.layout != CanvasLayoutKind::Columns) {
    links_ = canvas_provenance::links(items_, layout.scene.cards, layout.islands);
  }
  // Kept parallel to links_: the box at an index belongs to the link at that index.
  link_boxes_.clear();
  link_boxes_.reserve(links_.size());
  for (const auto& l : links_) link_boxes_.push_back(path_box(l.path));
  // line_ids reads the old link_ids_, which still match `before`, and the result replaces them
  // once it is complete.
  link_ids_ = line_ids(before, link_ids_, links_, [](const canvas_provenance::ProvenanceLink& l) -> const Path& { return l.path; }, last_line_id_);
}

const ComputedLayout& AgentCanvas::frame_layout() {
  const float aspect = target_aspect(viewport_->size.width.value, viewport_->size.height.value);
  const bool moving = dragging_ && dragging_->moved;
  // True when the drag has ended, or when another card or another starting place is now being
  // dragged.
  if (drag_scene_ && (!moving || drag_scene_->key != dragging_->key || drag_scene_->start != dragging_->start)) {
    // The links and island boxes followed that drag: make them again from the still layout.
    drag_scene_.reset();
    frame_layout_.reset();
  }
  if (!frame_layout_ || frame_layout_->generation != generation_ || frame_layout_->aspect != aspect) {
    drag_scene_.reset();
    FrameLayout f;
    f.generation = generation_;
    f.aspect = aspect;
    f.stamp = ++last_layout_stamp_;
    // Laid out without the drag, so that one still layout can serve every step of it.
    f.layout = compute_layout(false);
    f.path_boxes.reserve(f.layout.scene.paths.size());
    for (const Path& path : f.layout.scene.paths) f.path_boxes.push_back(path_box(path));
    static const std::vector<Path> no_paths;
    // frame_layout_ is still the previous one here, so lines whose paths did not change keep their
    // identities across the rebuild. After a reset there is no previous one, and each line gets a
    // new identity.
    f.path_ids = line_ids(frame_layout_ ? frame_layout_->layout.scene.paths : no_paths, frame_layout_ ? frame_layout_->path_ids : std::vector<std::uint64_t>{},
                          f.layout.scene.paths, same_path, last_line_id_);
    make_island_boxes(f.layout.scene);
    make_links(f.layout);
    frame_layout_ = std::move(f);
  }
  if (!moving) return frame_layout_->layout;
  // A drag moves the dragged card, the cards under it and their lines over the still layout;
  // nothing else is laid out again until the drop.
  const Placement& placed_cards = placement();
  if (!drag_scene_) {
    static const PositionMap none;
    // Stays null outside Free. Free with nothing stored passes an empty map instead, so drag_scene
    // can tell the two cases apart.
    const PositionMap* stored = nullptr;
    if (scope_.layout == CanvasLayoutKind::Free) {
      auto it = scope_.positions.find(mode_name());
      stored = it != scope_.positions.end() ? &it->second : &none;
    }
    drag_scene_ = drag_scene(placed_cards.layout, placed_cards.parents, stored, dragging_->key, dragging_->start);
    // Copied once per drag. The steps below change this copy, and the still layout stays as it
    // was.
    drag_layout_ = frame_layout_->layout;
    drag_path_ids_ = frame_layout_->path_ids;
  }
  // The offset is measured from the press, not from the last step, so skipped mouse moves add no
  // error.
  move_drag(*drag_scene_, placed_cards.layout, placed_cards.parents, placed_cards.present, dragging_->offset, drag_layout_.scene);
  // These lines changed their paths in place, so they get a new identity at each step; the other
  // lines keep those of the still layout.
  for (const DragScene::Edge& e : drag_scene_->edges)
    if (e.drawn < drag_path_ids_.size()) drag_path_ids_[e.drawn] = ++last_line_id_;
  if (!drag_scene_->cards.empty() && drag_scene_->cards.front() < card_island_.size()) {
    const std::size_t island = card_island_[drag_scene_->cards.front()];
    if (island < island_boxes_.size()) {
      IslandBox& b = island_boxes_[island];
      // Emptied first, because grow can widen a box but not shrink it, and the island gets smaller
      // when a card is dragged back in.
      b = {};
      for (std::size_t j = 0; j < card_island_.size() && j < drag_layout_.scene.cards.size(); ++j)
        if (card_island_[j] == island) grow(b.x0, b.y0, b.x1, b.y1, b.any, drag_layout_.scene.cards[j]);
    }
  }
  // Which cards a link joins does not depend on where they are: no links before, none now.
  if (!links_.empty()) make_links(drag_layout_);
  return drag_layout_;
}

void AgentCanvas::fit_to_window(gui::Context<AgentCanvas>& cx) {
  const float W = viewport_->size.width.value, H = viewport_->size.height.value;
  const ComputedLayout computed = compute_layout();
  float x0 = computed.scene.origin.x, y0 = computed.scene.origin.y;
  float cw = computed.scene.size.x, ch = computed.scene.size.y;
  // An empty size on either side leaves the view and fitted_ untouched.
  if (W <= 0 || cw <= 0) return;
  if ((scope_.layout == CanvasLayoutKind::Grid || scope_.layout == CanvasLayoutKind::Free) &&
      !canvas_provenance::links(items_, computed.scene.cards, computed.islands).empty()) {
    // With links to show, the fitted area gains 12 on the left and 36 below: x0 moves back while
    // the width grows by the same amount, and the height grows from an unchanged top.
    x0 -= 12;
    cw += 12;
    ch += 36;
  }
  const float bar = kTopBar * ui::zoom();  // the top bar grows with the interface zoom
  const float h = std::max(H - bar, 0.f);
  float z = 1;
  // The expert view stays at a zoom of 1 however much there is to show.
  if (!expert_) {
    // Leaves 48 free on each side: a window 1000 wide and cards 1808 wide give 904 / 1808 = 0.5.
    // The smaller of the two ratios wins, so both directions fit, and the clamp keeps a small
    // canvas from being enlarged.
    const float a = (W - 96) / std::max(cw, 1.f), b = (h - 96) / std::max(ch, 1.f);
    z = std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
    z = std::clamp(z, 0.1f, 1.f);
  }
  const float fx = W - cw * z, fy = h - ch * z;
  // Centres the cards where at least 96 is left over, and otherwise pins their start 48 from the
  // edge, so a canvas too large to fit shows its top left. x0 * z is taken off because a card at x
  // is drawn at x * zoom + pan.
  pan_ = {(fx >= 96 ? fx / 2 : 48) - x0 * z, (fy >= 96 ? fy / 2 + bar : 48 + bar) - y0 * z};
  zoom_ = z;
  fit_pan_ = pan_;
  fit_zoom_ = z;
  fitted_ = true;
  cx.notify();
}

void AgentCanvas::reset_layout(gui::Context<AgentCanvas>& cx) {
  // Drops the positions stored under the current mode name; those under other names stay.
  scope_.positions.erase(mode_name());
  scope_.layout = CanvasLayoutKind::Grid;
  replaced();
  save_prefs(cx);
  fit_to_window(cx);
}

void AgentCanvas::toggle_collapsed(const std::string& key, gui::Context<AgentCanvas>& cx) {
  // Where the card lay before the toggle. The pan later takes up its movement, so the card stays
  // put on screen while others move around it.
  std::optional<Pt> before;
  {
    const ComputedLayout l = compute_layout();
    if (const PlacedCard* p = placed(l.scene, key)) before = Pt{p->x, p->y};
  }
  // erase returns 0 when the card was not collapsed, and it is then added.
  if (!scope_.collapsed.erase(key)) scope_.collapsed.insert(key);
  replaced();
  save_prefs(cx);
  if (before) {
    const ComputedLayout l = compute_layout();
    if (const PlacedCard* p = placed(l.scene, key)) {
      // At a zoom of 0.5, a card that went from x 100 to 160 moves the pan by -30, which cancels
      // its shift on screen.
      pan_.x -= zoom_ * (p->x - before->x);
      pan_.y -= zoom_ * (p->y - before->y);
    }
  }
  cx.notify();
}

void AgentCanvas::set_layout(CanvasLayoutKind layout, gui::Context<AgentCanvas>& cx) {
  // Choosing the current layout again keeps the user's pan and zoom, where a real change refits
  // the view.
  if (scope_.layout == layout) return;
  scope_.layout = layout;
  replaced();
  save_prefs(cx);
  fit_to_window(cx);
}

void AgentCanvas::set_expert(bool expert, gui::Context<AgentCanvas>& cx) {
  if (expert_ == expert) return;
  expert_ = expert;
  replaced();
  save_prefs(cx);
  fit_to_window(cx);
}

void AgentCanvas::set_tool(bool select, gui::Context<AgentCanvas>& cx) {
  if (select_tool_ == select) return;
  select_tool_ = select;
  cx.notify();
}

void AgentCanvas::save_prefs(gui::Context<AgentCanvas>& cx) {
  if (prefs_path_.empty()) return;
  // Read-modify-write off the main thread: only what changed in this canvas's entries and the
  // expert flag since they were last loaded or written. Saves may reach the file in any order;
  // one older than the last written for its canvas is dropped, so a quick second change is never
  // undone by the first; each save carries every change since the last written, so none is lost.
  static std::atomic<std::uint64_t> saves{0};
  // Taken on the calling thread, so the numbers follow the order of the changes and not that in
  // which the tasks run. The counter is shared, which makes saves from two canvases on the same
  // key comparable.
  const std::uint64_t seq = ++saves;
  canvas_prefs::ScopePrefs before;
  bool expert_before = false;
  {
    // Background saves update this baseline under the same mutex, so scope and flag are copied as
    // a pair.
    std::lock_guard lock(saved_->mutex);
    before = saved_->scope;
    expert_before = saved_->expert;
  }
  // Captures copies and the shared baseline but not the canvas, which may therefore be gone or
  // retargeted when the task runs.
  auto task = cx.app().background_spawn([path = prefs_path_, key = key_, saved = saved_, before = std::move(before), expert_before,
                                         after = scope_, expert = expert_, seq] {
    canvas_prefs::update(path, [&](canvas_prefs::CanvasPrefs& p) {
      static std::map<std::string, std::uint64_t> written;  // guarded by the file's lock
      std::uint64_t& last = written[path.string() + "\n" + key];
      // Say saves 7 and 8 are both under way and 8 arrives first: 7 is dropped. Its change is not
      // lost, because 8 was compared with the same baseline and carries it too.
      if (seq < last) return;
      last = seq;
      canvas_prefs::change_scope(p, key, before, after, expert_before, expert);
      std::lock_guard lock(saved->mutex);
      // Moves the baseline on, so later saves carry just what changed after this one.
      saved->scope = after;
      saved->expert = expert;
    });
  });
  task.detach();
}

// ---- cards

void AgentCanvas::press_card(std::string_view key, const gui::MouseDownEvent& event, float card_x, float card_y, gui::Window& w,
                             gui::Context<AgentCanvas>& cx) {
  if (focus_ && !focus_->is_focused(w)) focus_->focus(w);
  // A held space pans even when the press lands on a card, whichever tool is chosen. The card is
  // still selected and marked as seen below.
  if (space_held_) {
    panning_ = true;
    pan_pointer_ = event.position;
    pan_start_ = pan_;
  } else if (select_tool_ && (scope_.layout == CanvasLayoutKind::Grid || scope_.layout == CanvasLayoutKind::Free)) {
    // Armed but not yet moving: on_mouse_move sets `moved` after 3 pixels, so a plain click
    // changes no position. In columns and tree a press starts no drag.
    dragging_ = CardDrag{std::string(key), {card_x, card_y}, event.position, {}, false};
  }
  if (selected != key) selected = std::string(key);
  mark_seen(key, cx);
  cx.notify();
}

void AgentCanvas::drop_card(gui::Context<AgentCanvas>& cx) {
  if (!dragging_) return;
  const CardDrag drag = std::move(*dragging_);
  dragging_.reset();
  // A press without movement ends here, so it neither switches the layout to Free nor saves.
  if (!drag.moved) return;
  const Placement& placed_cards = placement();
  const CanvasLayout& raw = placed_cards.layout;
  PositionMap base;
  if (scope_.layout == CanvasLayoutKind::Free) {
    if (auto it = scope_.positions.find(mode_name()); it != scope_.positions.end()) base = it->second;
  } else {
    // The first drop outside Free records the place of every card laid out, so the switch to Free
    // leaves the others where they were.
    for (const PlacedCard& p : raw.cards) base[p.card->key] = {p.x, p.y};
  }
  scope_.positions[mode_name()] = drag_positions(&base, drag.key, placed_cards.present, placed_cards.parents, drag.start, drag.offset);
  scope_.layout = CanvasLayoutKind::Free;
  // placed_cards refers to the cached placement, so it is used up before the cache is declared out
  // of date.
  replaced();
  save_prefs(cx);
  cx.notify();
}

void AgentCanvas::open_card(const CanvasCard& card, gui::Context<AgentCanvas>& cx) {
  event::Open open{card.space_id, std::nullopt, std::nullopt, std::nullopt};
  // A space card sends its space alone; the other kinds also name their tab, pane and
  // conversation.
  if (card.kind != CardKind::Space) {
    open.tab = card.tab_id;
    open.pane = card.pane_id;
    open.conversation = card.conversation_id;
  }
  cx.emit(CanvasEvent{std::move(open)});
}

void AgentCanvas::open_card(std::string_view key, gui::Context<AgentCanvas>& cx) {
  if (const CanvasCard* card = find_card(items_, key)) open_card(*card, cx);
}

void AgentCanvas::open_card_menu(std::string_view key, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  if (const CanvasCard* card = find_card(items_, key)) open_card_menu(*card, at, w, cx);
}

// Computes nothing: gives the scene of the running drag, else the cached one if it is of the
// current generation, else null.
const CanvasLayout* AgentCanvas::drawn_scene() const {
  if (dragging_ && dragging_->moved && drag_scene_) return &drag_layout_.scene;
  if (frame_layout_ && frame_layout_->generation == generation_) return &frame_layout_->layout.scene;
  return nullptr;
}

const PlacedCard* AgentCanvas::card_at(gui::Point<gui::Pixels> at, bool glyphs) {
  const CanvasLayout* scene = drawn_scene();
  // The last frame drew no card in the form asked for, so the scan is skipped.
  if (scene && !small_drawn_ && !(glyphs && glyph_drawn_)) return nullptr;
  // The items changed since the frame (an unchanged push draws none): the cards are where the
  // next frame will draw them.
  if (!scene && frame_layout_) scene = &frame_layout().scene;
  if (!scene) return nullptr;
  // Turns a window position into a canvas one: with the viewport at 200, a pan of 50 and a zoom of
  // 0.5, a pointer at 350 is at (350 - 200 - 50) / 0.5 = 200.
  const float qx = (at.x.value - viewport_->origin.x.value - pan_.x) / zoom_, qy = (at.y.value - viewport_->origin.y.value - pan_.y) / zoom_;
  // Goes from the back, so where cards overlap the later one wins. The right and bottom edges are
  // excluded, which gives a shared edge to one card.
  for (auto it = scene->cards.rbegin(); it != scene->cards.rend(); ++it)
    if (qx >= it->x && qy >= it->y && qx < it->x + it->w && qy < it->y + it->h &&
        (glyphs ? glyph_form(*it->card, expert_, zoom_, it->w) : small_form(*it->card, expert_, zoom_, it->w)))
      return &*it;
  return nullptr;
}

const PlacedCard* AgentCanvas::glyph_card_at(gui::Point<gui::Pixels> at) { return card_at(at, true); }

void AgentCanvas::mark_seen(std::string_view key, gui::Context<AgentCanvas>& cx) {
  const CanvasCard* card = find_card(items_, key);
  // Applies to a finished conversation: idle, not waiting and with all its steps done. One at 3 of
  // 5 steps stays unseen, as does one without a step count.
  if (!card || !card->conversation_id || card->state != CardState::Idle || card->waiting || !card->steps_done ||
      *card->steps_done < card->steps_total || card->seen)
    return;
  const std::string id = *card->conversation_id;
  // Several cards can show the same conversation, so each of them is marked, not just the one
  // pressed.
  for_each(items_, [&](CanvasCard& c) {
    if (c.conversation_id == id) c.seen = true;
  });
  for (auto& c : conversations_)
    if (c.id == id) c.seen = true;
  marked_ = true;
  if (api_) {
    // The mark is set here without waiting for the server, and the result of the call is dropped,
    // so a failed post does not take it back. The client is copied for the task to own.
    auto task = cx.app().background_spawn([client = *api_, id] { (void)client.post_conversation_seen(id); });
    task.detach();
  }
  cx.notify();
}

void AgentCanvas::reveal(std::string_view key, gui::Context<AgentCanvas>& cx) {
  std::vector<std::string> path;
  if (ancestors_of(items_, key, path)) {
    bool expanded = false;
    // `|=` does not short-circuit, so every ancestor is expanded, not just the first collapsed
    // one.
    for (const std::string& k : path) expanded |= scope_.collapsed.erase(k) > 0;
    if (expanded) {
      replaced();
      save_prefs(cx);
    }
  }
  const ComputedLayout l = compute_layout();
  if (const PlacedCard* p = placed(l.scene, key)) {
    // Puts the card's centre in the middle of the window: for a width of 1000, a zoom of 0.5 and a
    // card at 400 that is 200 wide, the pan is 500 - 0.5 * 500 = 250.
    pan_.x = 0.5f * viewport_->size.width.value - zoom_ * (p->x + 0.5f * p->w);
    pan_.y = 0.5f * viewport_->size.height.value - zoom_ * (p->y + 0.5f * p->h);
  }
  // Set even when the layout has no such card; the pan stays as it was then.
  selected = std::string(key);
  mark_seen(key, cx);
  cx.notify();
}

void AgentCanvas::add_flight(std::string_view from, std::string_view to, gui::Context<AgentCanvas>& cx) {
  const ComputedLayout l = compute_layout();
  const PlacedCard* a = placed(l.scene, from);
  const PlacedCard* b = placed(l.scene, to);
  if (!a || !b) return;
  // The flight runs between the middles of the two bottom edges. Its points are canvas positions
  // fixed now, so it does not follow a card that moves later.
  const Pt pa{a->x + a->w / 2, a->y + a->h}, pb{b->x + b->w / 2, b->y + b->h};
  // The two middle points hang this far below the ends, and further the wider the gap: 300 apart
  // gives 0.12 * 300 + 48 = 84.
  const float d = 0.12f * std::fabs(pb.x - pa.x) + 48;
  flights_.push_back({pa, {pa.x, pa.y + d}, {pb.x, pb.y + d}, pb, cx.app().now()});
  cx.notify();
}

void AgentCanvas::add_message(const MessageEnd& from, const MessageEnd& to, gui::Context<AgentCanvas>& cx) {
  std::optional<std::string> a = card_of(items_, from), b = card_of(items_, to);
  // If either end has no card on this canvas, the message shows no flight.
  if (a && b) add_flight(*a, *b, cx);
}

// ---- pointer, wheel and keys

void AgentCanvas::on_key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  const gui::Modifiers& m = e.keystroke.modifiers;
  // Leaves key combinations with these modifiers to other handlers, as the event is not stopped.
  if (m.control || m.alt || m.platform) return;
  const std::string& key = e.keystroke.key;
  if (key == "space") {
    // A held key repeats its key-down event; the repeats need no redraw.
    if (space_held_) return;
    space_held_ = true;
    cx.notify();
    w.stop_propagation();
  } else if (key == "v" || key == "h") {
    // v picks the tool that drags cards, h the one that pans with the left button.
    set_tool(key == "v", cx);
    w.stop_propagation();
  }
}

void AgentCanvas::on_key_up(const gui::KeyUpEvent& e, gui::Window&, gui::Context<AgentCanvas>& cx) {
  if (e.keystroke.key == "space" && space_held_) {
    space_held_ = false;
    cx.notify();
  }
}

void AgentCanvas::on_blur(gui::Context<AgentCanvas>& cx) {
  if (!space_held_) return;
  // The key-up event goes elsewhere once the focus is lost, so without this the canvas would go on
  // panning as if space were held.
  space_held_ = false;
  cx.notify();
}

void AgentCanvas::on_left_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  // Cards in glyph form are found by position, and press_card gets the place where the card is
  // drawn as the start of a possible drag.
  if (const PlacedCard* small = glyph_card_at(e.position)) {
    w.stop_propagation();
    press_card(std::string(small->card->key), e, small->x, small->y, w, cx);
    return;
  }
  if (focus_ && w.is_active() && !focus_->is_focused(w)) focus_->focus(w);
  bool changed = false;
  if (!select_tool_ || space_held_) {
    panning_ = true;
    pan_pointer_ = e.position;
    pan_start_ = pan_;
    changed = true;
  }
  // A press that hits no glyph card clears the selection, with either tool.
  if (selected) {
    selected.reset();
    changed = true;
  }
  if (changed) cx.notify();
}

void AgentCanvas::on_middle_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx) {
  if (focus_ && !focus_->is_focused(w)) focus_->focus(w);
  // The middle button pans with either tool and keeps the selection.
  panning_ = true;
  pan_pointer_ = e.position;
  pan_start_ = pan_;
  cx.notify();
}

void AgentCanvas::on_mouse_move(const gui::MouseMoveEvent& e, gui::Window&, gui::Context<AgentCanvas>& cx) {
  const bool left = e.pressed_button == gui::MouseButton::Left;
  const bool middle = e.pressed_button == gui::MouseButton::Middle;
  if (resizing) {
    // The button came up without an on_mouse_up here, for instance outside the window. The resize
    // ends at the last size applied, and that is when it is saved.
    if (!left) {
      resizing.reset();
      save_prefs(cx);
      return;
    }
    // Pointer distances are divided by the zoom to get canvas sizes: at 0.5, 30 pixels to the
    // right turn a width of 400 into 460. Sizes stop at 380 by 220.
    const float tx = (e.position.x.value - resizing->pointer.x.value) / zoom_;
    const float ty = (e.position.y.value - resizing->pointer.y.value) / zoom_;
    const std::pair<float, float> size{std::round(std::max(resizing->width + tx, 380.f)), std::round(std::max(resizing->height + ty, 220.f))};
    // Siblings are resized along with the card unless alt is held.
    const std::vector<std::string> keys = e.modifiers.alt ? std::vector<std::string>{resizing->key} : sibling_keys(items_, resizing->key);
    for (const std::string& k : keys) scope_.sizes[k] = size;
    replaced();
    cx.notify();
    return;
  }
  if (dragging_) {
    if (!left) {
      drop_card(cx);
      return;
    }
    const float dx = e.position.x.value - dragging_->pointer.x.value, dy = e.position.y.value - dragging_->pointer.y.value;
    // Movement under 3 pixels counts as a click. Once the drag has begun, coming back that close
    // no longer stops it.
    if (!dragging_->moved && std::hypot(dx, dy) < 3) return;
    dragging_->moved = true;
    dragging_->offset = {dx / zoom_, dy / zoom_};
    // No replaced() here: the still layout remains valid, and frame_layout moves the dragged cards
    // over it.
    cx.notify();
    return;
  }
  if (panning_) {
    if (!left && !middle) {
      panning_ = false;
      return;
    }
    // Measured from where the pan began, and not divided by the zoom, because the pan is in window
    // pixels.
    pan_ = {pan_start_.x + (e.position.x.value - pan_pointer_.x.value), pan_start_.y + (e.position.y.value - pan_pointer_.y.value)};
    cx.notify();
    return;
  }
  const Pt p{(e.position.x.value - viewport_->origin.x.value - pan_.x) / zoom_, (e.position.y.value - viewport_->origin.y.value - pan_.y) / zoom_};
  std::optional<std::string> nearest;
  float best = 6;
  for (const auto& link : links_) {
    const float d = canvas_provenance::distance_to_link(link.path, p);
    // A link at a distance of exactly 6 still counts as the first hit. After that a link must be
    // strictly closer, so of two equally near the earlier stays.
    if (d <= best && (!nearest || d < best)) {
      best = d;
      nearest = link.id;
    }
  }
  if (nearest != hovered_link_) {
    hovered_link_ = nearest;
    cx.notify();
  }
  std::optional<std::string> small;
  if (const PlacedCard* pc = glyph_card_at(e.position)) small = pc->card->key;
  if (small != hovered_small_) {
    hovered_small_ = std::move(small);
    cx.notify();
  }
}

void AgentCanvas::on_mouse_up(gui::MouseButton button, gui::Context<AgentCanvas>& cx) {
  if (button == gui::MouseButton::Middle) {
    panning_ = false;
    return;
  }
  if (button != gui::MouseButton::Left) return;
  panning_ = false;
  if (resizing) {
    resizing.reset();
    save_prefs(cx);
  }
  // Does nothing unless a card was being dragged, so it can follow any release of the left button.
  drop_card(cx);
}

void AgentCanvas::on_scroll_wheel(const gui::ScrollWheelEvent& e, gui::Window&, gui::Context<AgentCanvas>& cx) {
  const bool lines = e.delta.kind == gui::ScrollDelta::Kind::Lines;
  if (!e.modifiers.control && !e.modifiers.platform) {
    pan_.x += lines ? e.delta.lines.x * 50 : e.delta.pixels.x.value;
    pan_.y += lines ? e.delta.lines.y * 50 : e.delta.pixels.y.value;
  } else {
    const float dy = lines ? e.delta.lines.y : e.delta.pixels.y.value;
    // Five wheel lines or 500 pixels double the zoom. The exponential makes equal steps up and
    // down cancel out, as long as no limit is reached.
    const float factor = std::exp2(dy * (lines ? 0.2f : 0.002f));
    const float next = std::min(std::max(zoom_ * factor, 0.1f), 3.f);
    const float qx = e.position.x.value - viewport_->origin.x.value, qy = e.position.y.value - viewport_->origin.y.value;
    // Keeps the canvas point under the pointer in place: going from zoom 1 to 2 with the pointer
    // at 300 and a pan of 100 gives 300 - 2 * 200 = -100, and point 200 is still drawn at 300. It
    // needs the old zoom, so zoom_ is set afterwards.
    pan_ = {qx - (next / zoom_) * (qx - pan_.x), qy - (next / zoom_) * (qy - pan_.y)};
    zoom_ = next;
  }
  cx.notify();
}

void AgentCanvas::on_hover_change(bool hovered, gui::Context<AgentCanvas>& cx) {
  // Entering needs no work, since the next mouse move finds what is hovered; leaving clears it, as
  // no more moves may come.
  if (hovered || (!hovered_link_ && !hovered_small_)) return;
  hovered_link_.reset();
  hovered_small_.reset();
  cx.notify();
}

// ---- the popup menu slot

void AgentCanvas::place_menu(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& w,
                             gui::Context<AgentCanvas>& cx, std::optional<gui::Point<gui::Pixels>> clicked) {
  // The old slot goes first, together with its subscription, before the new menu takes its place.
  menu_.reset();
  MenuSlot slot{menu, cx.subscribe(menu, [](AgentCanvas& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                            gui::Context<AgentCanvas>& c) { me.clear_menu(c); })};
  menu_ = std::move(slot);
  menu_at_ = at;
  // The menu may open away from the click that asked for it. Repeat clicks are judged by where the
  // click was.
  menu_clicked_at_ = clicked.value_or(at);
  kit::open_menu(kCardMenu, menu, at, w, cx.app());
  cx.notify();
}

void AgentCanvas::clear_menu(gui::Context<AgentCanvas>& cx) {
  if (!menu_) return;
  // Noted before the slot is emptied, so that take_repeat_click can recognise a second click at
  // the same place.
  last_dismissal_ = Dismissal{menu_clicked_at_, cx.app().now()};
  menu_.reset();
  cx.notify();
}

bool AgentCanvas::take_repeat_click(gui::Point<gui::Pixels> at, gui::App& cx) {
  // The click that chose an entry of any menu there, or the one that dismissed this canvas's menu.
  if (menu::is_repeat_click(at)) return true;
  if (!last_dismissal_) return false;
  const Dismissal d = *last_dismissal_;
  const bool near = menu::near_repeat_point(d.at, at);
  const bool soon = cx.now() - d.when < std::chrono::milliseconds(500);
  if (!near || !soon) return false;
  // A dismissal accounts for one repeat click; the next click there is taken as a new one, even
  // within the 500 milliseconds.
  last_dismissal_.reset();
  return true;
}

}  // namespace canvas
