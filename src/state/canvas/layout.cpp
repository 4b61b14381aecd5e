/*
 * Places the canvas cards in one of three arrangements (wrapped islands, columns by state, or a
 * tree) and builds the lines between them. Placed cards hold pointers to CanvasCards, not copies,
 * and paths[i] is the line of edges[i], a pairing that scene and the drag functions rely on. scene
 * moves an arrangement to the stored positions; drag_scene then gathers once what a drag touches,
 * and move_drag redoes only that part for each delta. flatten_path and distance_to_paths serve to
 * measure how far a point lies from a line.
 */
#include "state/canvas/layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

#include "state/canvas/model.h"

namespace canvas {

namespace {

constexpr float kCardW = 264, kCardH = 108, kSpaceH = 68;

// Without a collapsed set, every card counts as open.
bool is_collapsed(const LayoutInput& in, const CanvasCard& c) { return in.collapsed && in.collapsed->contains(c.key); }
std::pair<float, float> size_of(const LayoutInput& in, const CanvasCard& c) {
  static const SizeMap none;
  return card_size(in.expert, in.sizes ? *in.sizes : none, c);
}

Path straight(Pt a, Pt b) { return {{SegmentTag::Move, a, {}}, {SegmentTag::Line, b, {}}}; }
PathSegment move_to(Pt p) { return {SegmentTag::Move, p, {}}; }
PathSegment line_to(Pt p) { return {SegmentTag::Line, p, {}}; }
PathSegment quad_to(Pt c, Pt e) { return {SegmentTag::Quad, c, e}; }

// From a parent point down to a child's top through the mid line y = m.
Path elbow(Pt parent, Pt child, float m) {
  const float dx = child.x - parent.x;
  if (std::fabs(dx) < 1) return straight(parent, {parent.x, child.y});
  // The corner radius shrinks so that both curves fit: half the sideways run each, and no more
  // than the drop on either side of m. From (100, 68) to (300, 124) with m = 96 it is min(100, 6,
  // 28, 28) = 6, so the line turns at y = 90 and arrives on x = 300 at y = 102.
  const float r = std::min({std::fabs(dx) / 2, 6.f, m - parent.y, child.y - m});
  const float s = dx < 0 ? -1.f : 1.f;
  return {move_to(parent),
          line_to({parent.x, m - r}),
          quad_to({parent.x, m}, {parent.x + s * r, m}),
          line_to({child.x - s * r, m}),
          quad_to({child.x, m}, {child.x, m + r}),
          line_to(child)};
}

void shift(CanvasLayout& l, float dx, float dy) {
  for (auto& c : l.cards) c.x += dx, c.y += dy;
  for (auto& p : l.paths)
    for (auto& s : p) s.p1.x += dx, s.p1.y += dy, s.p2.x += dx, s.p2.y += dy;
}

// Keeps paths and edges in step by taking both over in order. Bands, headers and links are not
// carried over, since an island has none.
void append(CanvasLayout& into, CanvasLayout&& from) {
  for (auto& c : from.cards) into.cards.push_back(c);
  for (auto& p : from.paths) into.paths.push_back(std::move(p));
  for (auto& e : from.edges) into.edges.push_back(std::move(e));
}

// One card below a column's head. `parent` is an index into the same column's rows; none means the
// head itself.
struct Row {
  std::optional<std::size_t> parent;
  const CanvasCard* card;
  std::uint32_t depth;
  float w, h;
};

// Lists the open descendants depth first, so a parent's row comes before the rows of its children.
// island depends on this when it looks up where the parent was placed. The descendants of a
// collapsed card are left out.
void flatten_rows(const LayoutInput& in, const CanvasCard& c, std::optional<std::size_t> parent, std::uint32_t depth,
                  std::vector<Row>& out) {
  if (is_collapsed(in, c)) return;
  for (const CanvasCard& k : c.children) {
    auto [w, h] = size_of(in, k);
    out.push_back({parent, &k, depth, w, h});
    flatten_rows(in, k, out.size() - 1, depth + 1, out);
  }
}

struct Island {
  CanvasLayout layout;
  float w = 0, h = 0;
};

// Lays out one top card with its children side by side below it, and everything deeper as an
// indented list under its child. The result starts at (0, 0); grid_layout shifts it into place.
Island island(const LayoutInput& in, const CanvasCard& top) {
  Island out;
  auto [w, h] = size_of(in, top);
  struct Column {
    const CanvasCard* card;
    float cw, ch, width;
    std::vector<Row> rows;
  };
  std::vector<Column> cols;
  if (!is_collapsed(in, top))
    for (const CanvasCard& child : top.children) {
      Column col{&child, 0, 0, 0, {}};
      std::tie(col.cw, col.ch) = size_of(in, child);
      flatten_rows(in, child, std::nullopt, 1, col.rows);
      col.width = col.cw;
      // Each level is indented by 40, so a card 264 wide at depth 2 needs 80 + 264 = 344, which
      // can make the column wider than its head.
      for (const Row& r : col.rows) col.width = std::max(col.width, 40.f * r.depth + r.w);
      cols.push_back(std::move(col));
    }
  float children_w = 0;
  for (const Column& c : cols) children_w += c.width;
  if (!cols.empty()) children_w += 24.f * (cols.size() - 1);
  const float J = std::max(w, children_w);
  // Centres the columns when the top card is wider than all of them together; otherwise K is 0.
  const float K = (J - children_w) / 2;
  float centre = J / 2;
  if (!cols.empty()) {
    float first = K + cols.front().cw / 2, x = K;
    for (std::size_t i = 0; i + 1 < cols.size(); ++i) x += cols[i].width + 24;
    // The middle between the centres of the first and last heads, not of the columns, whose
    // indented rows may reach further right. Two heads of 264 have centres at 132 and 420, so the
    // top card is centred on 276 and starts at x = 144.
    centre = (first + x + cols.back().cw / 2) / 2;
  }
  // J is at least w, so the range is valid and the top card stays within the island.
  const float top_x = std::clamp(centre - w / 2, 0.f, J - w);
  out.layout.cards.push_back({&top, top_x, 0, w, h, 0});
  const float top_centre = top_x + w / 2;
  float bottom = h;
  float x = K;
  for (const Column& col : cols) {
    out.layout.cards.push_back({col.card, x, h + 56, col.cw, col.ch, 1});
    float end_x = x + col.cw / 2;
    // A sideways step under 12 would look like a kink, so the line runs straight down and meets
    // the card slightly off its centre.
    if (std::fabs(end_x - top_centre) < 12) end_x = top_centre;
    out.layout.paths.push_back(elbow({top_centre, h}, {end_x, h + 56}, h + 28));
    out.layout.edges.push_back({top.key, col.card->key});
    std::vector<std::size_t> placed_at;  // index into cards of each row
    const std::size_t column_index = out.layout.cards.size() - 1;
    float y = h + 56 + col.ch + 16;
    float col_bottom = h + 56 + col.ch;
    for (const Row& r : col.rows) {
      const float rx = x + 40.f * r.depth;
      out.layout.cards.push_back({r.card, rx, y, r.w, r.h, r.depth + 1});
      placed_at.push_back(out.layout.cards.size() - 1);
      // A copy of the parent's placement; the lookup works because parents come earlier in
      // col.rows.
      const PlacedCard p = out.layout.cards[r.parent ? placed_at[*r.parent] : column_index];
      // Runs down 16 from the parent's left edge, then turns right into the row's card 20 below
      // its top.
      out.layout.paths.push_back({move_to({p.x + 16, p.y + p.h}), line_to({p.x + 16, y + 14}),
                                  quad_to({p.x + 16, y + 20}, {p.x + 22, y + 20}), line_to({rx, y + 20})});
      out.layout.edges.push_back({p.card->key, r.card->key});
      col_bottom = y + r.h;
      y += r.h + 16;
    }
    bottom = std::max(bottom, col_bottom);
    x += col.width + 24;
  }
  out.w = J;
  // Without children, bottom is still the top card's own height.
  out.h = std::max(bottom, h);
  return out;
}

// When either record names a conversation, only the conversations decide, so a record with one
// does not match a record without, even in the same pane. Pane ids count only when neither has a
// conversation.
bool creators_match(const api::Creator& a, const api::Creator& b) {
  if (a.conversation_id || b.conversation_id) return a.conversation_id && b.conversation_id && *a.conversation_id == *b.conversation_id;
  return a.pane_id == b.pane_id;
}

long round_away(double v) { return static_cast<long>(std::round(v)); }

// Cards per row for c children of the given mean size.
std::size_t per_row(std::size_t c, float aspect, double mean_w, double mean_h) {
  if (c <= 1) return 1;
  // With t cards per row, the block is about t * (mean_w + 24) wide and c / t * (mean_h + 56)
  // high; setting their ratio to `aspect` and solving for t gives this root.
  long t = round_away(std::sqrt(aspect * c * (mean_h + 56) / (mean_w + 24)));
  t = std::clamp<long>(t, 1, static_cast<long>(c));
  // Rounding up twice evens out the rows without adding one: 7 cards at t = 5 need 2 rows, and the
  // result is 4, giving 4 + 3 instead of 5 + 2.
  const std::size_t rows = (c + t - 1) / t;
  return (c + rows - 1) / rows;
}

// Sizes taken bottom-up before anything is placed. `f` is the number of children per row, and
// `open` says that there are children to show.
struct Measure {
  float w = 0, h = 0;   // subtree
  float cw = 0, ch = 0;  // the card itself
  std::size_t f = 1;
  bool open = false;
};

// Works in two passes: measure must have run on a top card before place does, because place reads
// the sizes of the whole subtree from `m`. Both maps are keyed by card address, so the card tree
// must not change between the passes.
struct TreeBuilder {
  const LayoutInput& in;
  const std::map<std::string, std::string>& creators;
  std::unordered_map<const CanvasCard*, Measure> m;
  CanvasLayout out;
  std::unordered_map<const CanvasCard*, std::size_t> at;  // placed card of each card, before the depth sort

  // The returned reference stays valid while further cards are measured, since an unordered_map
  // does not move its elements when it grows.
  const Measure& measure(const CanvasCard& c) {
    Measure me;
    std::tie(me.cw, me.ch) = size_of(in, c);
    me.open = !is_collapsed(in, c) && !c.children.empty();
    me.w = me.cw;
    me.h = me.ch;
    if (me.open) {
      double sw = 0, sh = 0;
      for (const CanvasCard& k : c.children) {
        const Measure& km = measure(k);
        sw += km.w;
        sh += km.h;
      }
      // An open card has at least one child, so the means below never divide by zero.
      const std::size_t n = c.children.size();
      me.f = per_row(n, in.aspect, sw / n, sh / n);
      float rows_h = 0, widest = 0;
      // place repeats this row split with the same f and gaps; the two must change together, or
      // subtrees would overlap. Two plain cards under a space give a width of 264 + 24 + 264 = 552
      // and a height of 68 + 56 + 108 = 232.
      for (std::size_t i = 0; i < n; i += me.f) {
        float rw = 0, rh = 0;
        for (std::size_t j = i; j < std::min(n, i + me.f); ++j) {
          const Measure& km = m.at(&c.children[j]);
          rw += km.w + (j > i ? 24 : 0);
          rh = std::max(rh, km.h);
        }
        widest = std::max(widest, rw);
        rows_h += rh + (i > 0 ? 56 : 0);
      }
      me.w = std::max(me.cw, widest);
      me.h = me.ch + 56 + rows_h;
    }
    return m[&c] = me;
  }

  // Collects the tabs and panes anywhere below `under` that the same creator started. The search
  // goes on below cards that do not match, and `under` itself is not added.
  void collect_keys(const CanvasCard& under, const api::Creator& record, std::vector<std::string>& keys) {
    for (const CanvasCard& k : under.children) {
      if ((k.kind == CardKind::Tab || k.kind == CardKind::Pane) && k.created_by && creators_match(*k.created_by, record))
        keys.push_back(k.key);
      collect_keys(k, record, keys);
    }
  }

  // A line becomes a creator link when `creators` names `from` as the creator of `to` and the card
  // has a record of it. Such a line goes to out.links only; any other adds one path and one edge
  // together, which keeps those two lists paired.
  void connect(const CanvasCard& from, const CanvasCard& to, Path path) {
    auto it = creators.find(to.key);
    if (it != creators.end() && it->second == from.key && to.created_by) {
      CreatorLink link;
      link.id = from.key + ">" + to.key;
      link.from = from.key;
      link.to = to.key;
      collect_keys(to, *to.created_by, link.keys);
      link.path = std::move(path);
      out.links.push_back(std::move(link));
    } else {
      out.paths.push_back(std::move(path));
      out.edges.push_back({from.key, to.key});
    }
  }

  // Places the subtree of c in the box that measure found for it, with its top-left corner at
  // (left, top).
  void place(const CanvasCard& c, float left, float top, std::uint32_t depth) {
    const Measure me = m.at(&c);
    const float K = left, T = me.w;
    struct Child {
      const CanvasCard* card;
      float x, y;
      bool first_row;
    };
    std::vector<Child> kids;
    if (me.open) {
      const std::size_t n = c.children.size();
      float y = top + me.ch + 56;
      for (std::size_t i = 0; i < n; i += me.f) {
        const std::size_t end = std::min(n, i + me.f);
        float rw = 0, rh = 0;
        for (std::size_t j = i; j < end; ++j) {
          const Measure& km = m.at(&c.children[j]);
          rw += km.w + (j > i ? 24 : 0);
          rh = std::max(rh, km.h);
        }
        // A row narrower than the box is centred in it.
        float x = K + (T - rw) / 2;
        for (std::size_t j = i; j < end; ++j) {
          kids.push_back({&c.children[j], x, y, i == 0});
          x += m.at(&c.children[j]).w + 24;
        }
        y += rh + 56;
      }
    }
    // Children first, so that their card positions are known for the centring and the connectors.
    for (const Child& k : kids) place(*k.card, k.x, k.y, depth + 1);
    // Returns a copy, since out.cards may reallocate on a later push_back.
    auto placed = [&](const CanvasCard* card) -> PlacedCard { return out.cards[at.at(card)]; };
    float centre = K + T / 2;
    if (!kids.empty()) {
      const PlacedCard first = placed(kids.front().card);
      const Child* last_first_row = &kids.front();
      for (const Child& k : kids)
        if (k.first_row) last_first_row = &k;
      const PlacedCard last = placed(last_first_row->card);
      // Centres the card over the first row alone; later rows may be narrower and do not shift it.
      centre = ((first.x + first.w / 2) + (last.x + last.w / 2)) / 2;
    }
    const float x = std::clamp(centre - me.cw / 2, K, K + T - me.cw);
    out.cards.push_back({&c, x, top, me.cw, me.ch, depth});
    // The index holds until tree_layout sorts the cards, so all connectors are built before that.
    at[&c] = out.cards.size() - 1;
    const float M = x + me.cw / 2, b = top + me.ch;
    for (const Child& k : kids) {
      const PlacedCard kp = placed(k.card);
      const float cx = kp.x + kp.w / 2, cy = kp.y;
      if (k.first_row) {
        connect(c, *k.card, elbow({M, b}, {std::fabs(cx - M) < 12 ? M : cx, cy}, b + 28));
      } else {
        // A card in a later row is reached around the rows above it: down 28, left to 12 outside
        // the box, which is the middle of the 24 gap between neighbouring subtrees, down that
        // lane, and back in 28 above the card. rounded_path merges the steps that turn out to have
        // no length.
        connect(c, *k.card, rounded_path({{M, b}, {M, b + 28}, {K - 12, b + 28}, {K - 12, cy - 28}, {cx, cy - 28}, {cx, cy}}, 6));
      }
    }
  }
};

}  // namespace

// Spaces and file cards keep their fixed size, and so does a tab that shows its panes as cards,
// since the panes are sized instead. Any other card needs a pane or a conversation.
bool sizable(const CanvasCard& card) {
  if (card.kind == CardKind::Space || card.state == CardState::File) return false;
  if (card.kind == CardKind::Tab &&
      std::any_of(card.children.begin(), card.children.end(), [](const CanvasCard& k) { return k.kind == CardKind::Pane; }))
    return false;
  return card.pane_id || card.conversation_id;
}

std::pair<float, float> card_size(bool expert, const SizeMap& sizes, const CanvasCard& card) {
  if (card.kind == CardKind::Space) return {kCardW, kSpaceH};
  // Outside expert mode a stored size is ignored, not lost: it applies again once expert is set.
  if (!expert || !sizable(card)) return {kCardW, kCardH};
  if (auto it = sizes.find(card.key); it != sizes.end()) return it->second;
  return {880, 540};
}

CanvasLayout grid_layout(const LayoutInput& in) {
  CanvasLayout out;
  if (!in.top || in.top->empty()) return out;
  std::vector<Island> islands;
  for (const CanvasCard& t : *in.top) islands.push_back(island(in, t));
  const std::size_t n = islands.size();
  // Fills rows from left to right and starts a new one when the next island would pass the limit.
  // The first island of a row is taken even if it alone is wider.
  auto wrap = [&](double limit) {
    std::vector<std::vector<std::size_t>> rows;
    double row_w = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!rows.empty() && !rows.back().empty() && row_w + 64 + islands[i].w > limit) rows.emplace_back();
      if (rows.empty()) rows.emplace_back();
      if (rows.back().empty()) row_w = islands[i].w;
      else row_w += 64 + islands[i].w;
      rows.back().push_back(i);
    }
    return rows;
  };
  auto measure = [&](const std::vector<std::vector<std::size_t>>& rows, double& W, double& H) {
    W = 0;
    H = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      double w = 0, h = 0;
      for (std::size_t k = 0; k < rows[r].size(); ++k) {
        w += islands[rows[r][k]].w + (k ? 64 : 0);
        h = std::max<double>(h, islands[rows[r][k]].h);
      }
      W = std::max(W, w);
      H += h + (r ? 72 : 0);
    }
  };
  std::vector<std::vector<std::size_t>> best;
  double best_score = 0, sum = 0;
  // The candidate limits are the widths of the first k islands on one line, and each is tried on
  // all islands, so the work grows with the square of n. The extra 0.5 keeps rounding from pushing
  // out the island that the limit was made for.
  for (std::size_t k = 1; k <= n; ++k) {
    sum += islands[k - 1].w;
    const double limit = sum + 64.0 * (k - 1) + 0.5;
    auto rows = wrap(limit);
    double W, H;
    measure(rows, W, H);
    // The scale at which the result fits a view of the given aspect; larger is better. At aspect
    // 2, two islands of 264 x 232 score min(2/264, 1/536) = 0.0019 stacked and min(2/592, 1/232) =
    // 0.0034 side by side, so one row wins.
    const double score = std::min(in.aspect / std::max(W, 1.0), 1.0 / std::max(H, 1.0));
    // The small margin lets the earlier, narrower limit win a tie, so rounding noise does not
    // change the arrangement.
    if (k == 1 || score > best_score + 1e-9) {
      best_score = score;
      best = std::move(rows);
    }
  }
  float y = 0, widest = 0;
  for (const auto& row : best) {
    float x = 0, row_h = 0;
    RowBand band;
    for (std::size_t i : row) {
      Island& isl = islands[i];
      shift(isl.layout, x, y);
      band.keys.push_back((*in.top)[i].key);
      row_h = std::max(row_h, isl.h);
      // Must come before the next island is shifted; w and h remain usable after append has taken
      // the layout.
      x += isl.w + 64;
      append(out, std::move(isl.layout));
    }
    widest = std::max(widest, x - 64);
    band.top = y;
    band.bottom = y + row_h;
    out.bands.push_back(std::move(band));
    y += row_h + 72;
  }
  // Takes off the gap added after the last row.
  out.size = {widest, std::max(0.f, y - 72)};
  return out;
}

CanvasLayout columns_layout(const LayoutInput& in) {
  CanvasLayout out;
  static const std::vector<CanvasCard> none;
  const auto units = agent_units(in.top ? *in.top : none);
  const std::size_t n = units.size();
  // Cards per stack, growing with the root of the total so that long groups spread sideways: 10
  // units give max(4, 4) = 4, 24 give 6.
  const std::size_t p = std::max<std::size_t>(4, static_cast<std::size_t>(std::ceil(std::sqrt(1.5 * n))));
  static const SizeMap no_sizes;
  auto size = [&](const CanvasCard& c) -> std::pair<float, float> {
    if (c.kind == CardKind::Space) return {kCardW, kSpaceH};
    if (!in.expert) return {kCardW, kCardH};
    return card_size(true, in.sizes ? *in.sizes : no_sizes, c);
  };
  // An empty group has no card to take its width from, so its header borrows the first unit's.
  const float default_w = units.empty() ? kCardW : size(*units.front()).first;
  struct Group {
    const char* key;
    const char* label;
    bool shown_empty;
  };
  // The order must match the numbers group_of returns. The first three groups keep their header
  // when empty; "Other" then disappears.
  static const Group groups[] = {{"blocked", "Needs you", true}, {"working", "Working", true}, {"idle", "Idle", true}, {"other", "Other", false}};
  auto group_of = [](CardState s) {
    switch (s) {
      case CardState::Blocked: return 0;
      case CardState::Working: return 1;
      case CardState::Idle: return 2;
      default: return 3;
    }
  };
  float x = 0, bottom = 0;
  for (int g = 0; g < 4; ++g) {
    std::vector<const CanvasCard*> members;
    for (const CanvasCard* u : units)
      if (group_of(u->state) == g) members.push_back(u);
    if (members.empty() && !groups[g].shown_empty) continue;
    const float start = x;
    float col_x = x, edge = x;
    if (members.empty()) {
      edge = col_x + default_w;
      bottom = std::max(bottom, 28.f);
    }
    // Each pass fills one stack of at most p cards, starting at y = 44 to leave room for the
    // header; stacks are 24 apart and groups 96.
    for (std::size_t i = 0; i < members.size(); i += p) {
      float y = 44, width = 0;
      for (std::size_t j = i; j < std::min(members.size(), i + p); ++j) {
        auto [w, h] = size(*members[j]);
        out.cards.push_back({members[j], col_x, y, w, h, 0});
        bottom = std::max(bottom, y + h);
        width = std::max(width, w);
        y += h + 16;
      }
      if (!in.expert) width = kCardW;
      edge = col_x + width;
      col_x = edge + 24;
    }
    out.headers.push_back({groups[g].key, groups[g].label, members.size(), start, 0, edge - start});
    x = edge + 96;
  }
  out.size = {std::max(0.f, x - 96), bottom};
  return out;
}

CanvasLayout tree_layout(const LayoutInput& in, const std::map<std::string, std::string>& creators) {
  TreeBuilder b{in, creators, {}, {}, {}};
  // A member is not moved implicitly on return, so without std::move the whole layout would be
  // copied.
  if (!in.top || in.top->empty()) return std::move(b.out);
  const auto& top = *in.top;
  double sw = 0, sh = 0;
  for (const CanvasCard& t : top) {
    const Measure& tm = b.measure(t);
    sw += tm.w;
    sh += tm.h;
  }
  const std::size_t c = top.size();
  const std::size_t d = c == 1 ? 1 : per_row(c, in.aspect, sw / c, sh / c);
  float y = 0, widest = 0;
  for (std::size_t i = 0; i < c; i += d) {
    float x = 0, row_h = 0;
    for (std::size_t j = i; j < std::min(c, i + d); ++j) {
      const Measure& tm = b.m.at(&top[j]);
      b.place(top[j], x, y, 0);
      x += tm.w + 96;
      row_h = std::max(row_h, tm.h);
    }
    widest = std::max(widest, x - 96);
    y += row_h + 96;
  }
  // place adds children before their parent; the sort puts shallower cards first and keeps the
  // placing order within a depth. It makes the indices in b.at stale, so nothing may be placed or
  // connected after it.
  std::stable_sort(b.out.cards.begin(), b.out.cards.end(), [](const PlacedCard& a, const PlacedCard& z) { return a.depth < z.depth; });
  float height = 0;
  for (const PlacedCard& p : b.out.cards) height = std::max(height, p.y + p.h);
  b.out.size = {std::max(0.f, widest), height};
  return std::move(b.out);
}

float target_aspect(float width, float height) {
  // Written as negations so that NaN also takes the default.
  if (!(width > 0) || !(height > 0)) return 16.f / 9.f;
  const double a = (width - 96.0) / std::max(height - 44.0 - 96.0, 1.0);
  // Rounding to one decimal keeps the arrangement steady through small changes of the window: 1440
  // x 900 gives 1344 / 760 = 1.77, so 1.8.
  return static_cast<float>(std::clamp(std::round(a * 10) / 10, 0.5, 4.0));
}

// ---- scene and geometry

ParentMap parent_keys(const std::vector<CanvasCard>& top) {
  // Top cards get no entry, which is how the walks up the parents know where to stop.
  ParentMap out;
  std::function<void(const CanvasCard&)> walk = [&](const CanvasCard& c) {
    for (const CanvasCard& k : c.children) {
      out.insert_or_assign(k.key, c.key);
      walk(k);
    }
  };
  for (const CanvasCard& t : top) walk(t);
  return out;
}

std::set<std::string> present_keys(const std::vector<CanvasCard>& top) {
  // Includes the cards below collapsed ones, so drag_positions keeps their stored positions
  // although no layout places them.
  std::set<std::string> out;
  std::function<void(const CanvasCard&)> walk = [&](const CanvasCard& c) {
    out.insert(c.key);
    for (const CanvasCard& k : c.children) walk(k);
  };
  for (const CanvasCard& t : top) walk(t);
  return out;
}

namespace {
using Places = std::unordered_map<std::string_view, Pt>;

// The offset of the nearest card, the card itself first, then up its parents, that has both a
// stored position and a place: every card of a moved subtree moves with it.
template <class PlaceMap>
Pt position_offset(const std::string& key, const PlaceMap& places, const ParentMap& parents, const PositionMap& positions) {
  const std::string* k = &key;
  // The step limit ends the walk even if the parents form a loop.
  for (std::size_t guard = 0; guard <= parents.size(); ++guard) {
    // A stored position is absolute, so the nearest one decides alone and offsets do not add up. A
    // space placed at (100, 50) and stored at (160, 50) gives (60, 0), which a tab below it
    // without its own position takes over.
    auto stored = positions.find(*k);
    if (stored != positions.end())
      if (auto place = places.find(*k); place != places.end())
        return {stored->second.x - place->second.x, stored->second.y - place->second.y};
    auto parent = parents.find(*k);
    if (parent == parents.end()) break;
    k = &parent->second;
  }
  return {};
}

// The line of an edge whose ends moved by `of` and `ot`: its own path moved along when both
// moved alike, else a curve from the bottom of `a` to the top of `b`.
Path moved_edge(const Path& placed, Pt of, Pt ot, const PlacedCard& a, const PlacedCard& b) {
  if (std::fabs(of.x - ot.x) < 0.5f && std::fabs(of.y - ot.y) < 0.5f) {
    Path path = placed;
    for (auto& s : path) s.p1.x += of.x, s.p1.y += of.y, s.p2.x += of.x, s.p2.y += of.y;
    return path;
  }
  // Two curves meet at the midpoint m and leave both cards vertically, forming an S.
  const Pt s{a.x + a.w / 2, a.y + a.h}, d{b.x + b.w / 2, b.y};
  const Pt m{(s.x + d.x) / 2, (s.y + d.y) / 2};
  return {move_to(s), quad_to({s.x, m.y}, m), quad_to({d.x, m.y}, d)};
}

// Taken from the cards alone. The origin can be negative, since cards may be moved left of or
// above the layout's own corner.
void bound(CanvasLayout& out) {
  out.origin = {}, out.size = {};
  if (out.cards.empty()) return;
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
  for (const PlacedCard& c : out.cards) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x + c.w);
    y1 = std::max(y1, c.y + c.h);
  }
  out.origin = {x0, y0};
  out.size = {x1 - x0, y1 - y0};
}
}  // namespace

CanvasLayout scene(const CanvasLayout& layout, const ParentMap& parents, const PositionMap& positions) {
  CanvasLayout out;
  out.owned = layout.owned;
  // Bands, links and headers are copied as the layout placed them; only cards and edge lines
  // follow stored positions.
  out.bands = layout.bands;
  out.links = layout.links;
  out.headers = layout.headers;
  // Keyed by views of the cards' own keys, which outlive this call: no key is copied.
  Places places;
  places.reserve(layout.cards.size());
  for (const PlacedCard& c : layout.cards) places.insert_or_assign(c.card->key, Pt{c.x, c.y});
  std::unordered_map<std::string_view, Pt> offsets;
  std::unordered_map<std::string_view, std::size_t> moved;
  offsets.reserve(layout.cards.size());
  moved.reserve(layout.cards.size());
  out.cards.reserve(layout.cards.size());
  // Gives one card per placed card in the same order, so an index into layout.cards is valid in
  // out.cards too. move_drag depends on that.
  for (const PlacedCard& c : layout.cards) {
    Pt off = positions.empty() ? Pt{} : position_offset(c.card->key, places, parents, positions);
    offsets[c.card->key] = off;
    PlacedCard m = c;
    m.x += off.x;
    m.y += off.y;
    out.cards.push_back(m);
    moved[c.card->key] = out.cards.size() - 1;
  }
  const std::size_t pairs = out.cards.empty() ? 0 : std::min(layout.paths.size(), layout.edges.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const CardEdge& e = layout.edges[i];
    auto f = moved.find(e.from), t = moved.find(e.to);
    // An edge without both cards is skipped, so later lines get a smaller index here than in the
    // layout.
    if (f == moved.end() || t == moved.end()) continue;
    out.paths.push_back(moved_edge(layout.paths[i], offsets[e.from], offsets[e.to], out.cards[f->second], out.cards[t->second]));
    out.edges.push_back(e);
  }
  bound(out);
  return out;
}

// `start` is the dragged card's position when the drag begins. The result holds indices into
// `layout` and into its scene, so it is valid only while both keep their order.
DragScene drag_scene(const CanvasLayout& layout, const ParentMap& parents, const PositionMap* stored, std::string key, Pt start) {
  DragScene d;
  d.key = std::move(key);
  d.start = start;
  // True for the dragged card and everything below it.
  auto under_key = [&](const std::string& k) {
    const std::string* at = &k;
    for (std::size_t guard = 0; guard <= parents.size(); ++guard) {
      if (*at == d.key) return true;
      auto parent = parents.find(*at);
      if (parent == parents.end()) return false;
      at = &parent->second;
    }
    return false;
  };
  Places places;
  places.reserve(layout.cards.size());
  for (const PlacedCard& c : layout.cards) places.insert_or_assign(c.card->key, Pt{c.x, c.y});
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(layout.cards.size());
  for (std::size_t i = 0; i < layout.cards.size(); ++i) {
    const std::string& k = layout.cards[i].card->key;
    index.insert_or_assign(k, i);
    if (!under_key(k)) continue;
    d.cards.push_back(i);
    d.places.insert_or_assign(k, Pt{layout.cards[i].x, layout.cards[i].y});
    // Without stored positions, every card of the subtree starts from where the layout put it.
    if (!stored) d.stored.insert_or_assign(k, Pt{layout.cards[i].x, layout.cards[i].y});
    else if (auto s = stored->find(k); s != stored->end()) d.stored.insert_or_assign(k, s->second);
  }
  const PositionMap none;
  const PositionMap& still = stored ? *stored : none;
  // The edges the scene keeps, counted as it counts them; those that touch the dragged cards.
  const std::size_t pairs = layout.cards.empty() ? 0 : std::min(layout.paths.size(), layout.edges.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const CardEdge& e = layout.edges[i];
    auto f = index.find(e.from), t = index.find(e.to);
    if (f == index.end() || t == index.end()) continue;
    const bool fm = d.places.contains(e.from), tm = d.places.contains(e.to);
    if (fm || tm) {
      DragScene::Edge edge{i, kept, f->second, t->second, fm, tm, {}, {}};
      // An end outside the subtree stays still for the whole drag, so its offset is worked out
      // once here.
      if (!fm) edge.from_still = still.empty() ? Pt{} : position_offset(e.from, places, parents, still);
      if (!tm) edge.to_still = still.empty() ? Pt{} : position_offset(e.to, places, parents, still);
      d.edges.push_back(edge);
    }
    ++kept;
  }
  return d;
}

void move_drag(const DragScene& drag, const CanvasLayout& layout, const ParentMap& parents, const std::set<std::string>& present, Pt delta,
               CanvasLayout& out) {
  // `out` must be the scene of this layout with the positions the drag began from. `delta` is the
  // total since the start, and each call begins again from the placed cards, so nothing
  // accumulates between calls.
  const PositionMap positions = drag_positions(&drag.stored, drag.key, present, parents, drag.start, delta);
  std::unordered_map<std::string_view, Pt> offsets;
  offsets.reserve(drag.cards.size());
  for (std::size_t i : drag.cards) {
    const PlacedCard& c = layout.cards[i];
    // Looking only at the dragged subtree is enough: the walk up ends at the dragged card at the
    // latest, which has a place and gets a position in drag_positions.
    const Pt off = position_offset(c.card->key, drag.places, parents, positions);
    offsets[c.card->key] = off;
    out.cards[i] = c;
    out.cards[i].x += off.x;
    out.cards[i].y += off.y;
  }
  for (const DragScene::Edge& e : drag.edges) {
    const CardEdge& edge = layout.edges[e.placed];
    const Pt of = e.from_moves ? offsets[edge.from] : e.from_still, ot = e.to_moves ? offsets[edge.to] : e.to_still;
    out.paths[e.drawn] = moved_edge(layout.paths[e.placed], of, ot, out.cards[e.from], out.cards[e.to]);
  }
  // Goes over all cards, as the moved ones may have set the old bounds.
  bound(out);
}

PositionMap drag_positions(const PositionMap* stored, std::string_view key, const std::set<std::string>& present,
                           const ParentMap& parents, Pt start, Pt delta) {
  PositionMap out;
  if (stored)
    for (const auto& [k, p] : *stored) {
      // Positions of cards that no longer exist are dropped here.
      if (!present.contains(k)) continue;
      Pt q = p;
      const std::string* at = &k;
      for (std::size_t guard = 0; guard <= parents.size(); ++guard) {
        auto parent = parents.find(*at);
        if (parent == parents.end()) break;
        // Stored cards below the dragged one move by the same delta, or their absolute positions
        // would leave them behind.
        if (parent->second == key) {
          q.x += delta.x;
          q.y += delta.y;
          break;
        }
        at = &parent->second;
      }
      out.insert_or_assign(k, q);
    }
  // Added last, so it replaces the card's old entry. With start (100, 40) and delta (30.4, -10)
  // the card goes to (130, 30), while a card below it stored at (120, 150) goes to (150.4, 140).
  out.insert_or_assign(std::string(key), Pt{std::round(start.x + delta.x), std::round(start.y + delta.y)});
  return out;
}

std::vector<std::string> sibling_keys(const std::vector<CanvasCard>& top, std::string_view key) {
  std::function<const CanvasCard*(const std::vector<CanvasCard>&)> search = [&](const std::vector<CanvasCard>& cards) -> const CanvasCard* {
    for (const CanvasCard& c : cards) {
      for (const CanvasCard& k : c.children)
        if (k.key == key) return &c;
      if (const CanvasCard* hit = search(c.children)) return hit;
    }
    return nullptr;
  };
  const CanvasCard* parent = search(top);
  // A top card, or a key not found, has no parent and gets just itself back, whether sizable or
  // not.
  if (!parent) return {std::string(key)};
  std::vector<std::string> out;
  // Includes the card itself if it is sizable; the list is empty when no child is.
  for (const CanvasCard& k : parent->children)
    if (sizable(k)) out.push_back(k.key);
  return out;
}

std::vector<Polyline> flatten_path(const Path& path) {
  std::vector<Polyline> out;
  for (const PathSegment& s : path) {
    if (s.tag == SegmentTag::Move) {
      out.push_back({s.p1});
    } else if (out.empty()) {
      // Segments before the first Move have no starting point and are skipped.
      continue;
    } else if (s.tag == SegmentTag::Line) {
      out.back().push_back(s.p1);
    } else {
      const Pt p0 = out.back().empty() ? s.p2 : out.back().back();
      // Six points on the quadratic curve. From (0, 0) with control (0, 6) to (6, 6), i = 3 gives
      // (1.5, 4.5).
      for (int i = 1; i <= 6; ++i) {
        const float t = i / 6.f, u = 1 - t;
        out.back().push_back({u * u * p0.x + 2 * t * u * s.p1.x + t * t * s.p2.x, u * u * p0.y + 2 * t * u * s.p1.y + t * t * s.p2.y});
      }
      // Sets the exact end, so that rounding leaves no gap before the next segment.
      out.back().back() = s.p2;
    }
  }
  return out;
}


// `start` is both the limit and the result when nothing is nearer, so a search over several paths
// can pass on its best value so far.
float distance_to_paths(const std::vector<Polyline>& lines, Pt p, float start) {
  float best = start;
  auto consider = [&](float d) {
    if (!std::isnan(d) && d < best) best = d;
  };
  for (const Polyline& l : lines) {
    if (l.size() == 1) consider(std::hypot(p.x - l[0].x, p.y - l[0].y));
    for (std::size_t i = 1; i < l.size(); ++i) {
      const Pt a = l[i - 1], b = l[i];
      const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      // Projects p onto the segment; clamping makes the nearer end count beyond it. For (0, 0) to
      // (10, 0) and p = (13, 4), t goes from 1.3 to 1 and the distance is 5. A segment without
      // length is measured from its start.
      float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
      t = std::clamp(t, 0.f, 1.f);
      consider(std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
  }
  return best;
}

Path rounded_path(const std::vector<Pt>& points, float radius) {
  std::vector<Pt> kept;
  for (const Pt& p : points) {
    // A repeated point would leave a leg of no length, and the corner code below divides by the
    // leg lengths.
    if (!kept.empty() && std::fabs(p.x - kept.back().x) < 0.5f && std::fabs(p.y - kept.back().y) < 0.5f) continue;
    if (kept.size() >= 2) {
      const Pt a = kept[kept.size() - 2], b = kept.back();
      const bool vertical = std::fabs(a.x - b.x) < 0.5f && std::fabs(b.x - p.x) < 0.5f;
      const bool horizontal = std::fabs(a.y - b.y) < 0.5f && std::fabs(b.y - p.y) < 0.5f;
      // The middle of three points on one upright or level line is no corner, so the new point
      // replaces it.
      if (vertical || horizontal) kept.pop_back();
    }
    kept.push_back(p);
  }
  Path out;
  if (kept.empty()) return out;
  out.push_back(move_to(kept.front()));
  for (std::size_t i = 1; i + 1 < kept.size(); ++i) {
    const Pt a = kept[i - 1], b = kept[i], c = kept[i + 1];
    const Pt d1{b.x - a.x, b.y - a.y}, d2{c.x - b.x, c.y - b.y};
    const float l1 = std::hypot(d1.x, d1.y), l2 = std::hypot(d2.x, d2.y);
    // At most half of each leg, so that the curves at both ends of a short leg do not overlap:
    // with radius 6, a leg of 8 allows 4.
    const float r = std::min({radius, l1 / 2, l2 / 2});
    out.push_back(line_to({b.x - d1.x * r / l1, b.y - d1.y * r / l1}));
    out.push_back(quad_to(b, {b.x + d2.x * r / l2, b.y + d2.y * r / l2}));
  }
  out.push_back(line_to(kept.back()));
  return out;
}

}  // namespace canvas
