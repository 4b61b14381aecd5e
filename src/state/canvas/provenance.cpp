/*
 * Resolves the creator records on canvas cards to the cards they name, and uses the result to
 * reorder top-level items, to nest them under their creators, or to draw links between cards
 * already placed. Ordering and nesting work on the card tree alone: both search its cards in
 * pre-order and reduce a match to the index of the top-level item holding it. Link building needs
 * the tree and the placed cards together, since it takes ancestry from the first and coordinates
 * from the second. It gathers its lookup tables in one context, which the routing code then reads
 * to lead a line around the cards. There is no shared state between calls.
 */
#include "state/canvas/provenance.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace canvas_provenance {

namespace {

using canvas::CardKind;
using canvas::Pt;

// Every card below the top level or at it, except space cards, top-level item by top-level item
// and pre-order inside each, with the index of its top-level item.
struct Candidate {
  // Points into the caller's item vector, so a candidate is usable only until those items are
  // moved.
  const CanvasCard* card;
  std::size_t top;
};

void collect(const CanvasCard& c, std::size_t top, std::vector<Candidate>& out) {
  if (c.kind != CardKind::Space) out.push_back({&c, top});
  for (const CanvasCard& k : c.children) collect(k, top, out);
}

std::vector<Candidate> candidates(const std::vector<CanvasCard>& items) {
  std::vector<Candidate> out;
  for (std::size_t i = 0; i < items.size(); ++i) collect(items[i], i, out);
  return out;
}

// A conversation id on the reference decides alone: when it fails to match, the pane id is not
// tried. A pane reference matches only a card without a conversation, so a pane that now shows a
// conversation is not taken for the creator.
template <class Card>
bool designates(const api::Creator& ref, const Card& c) {
  if (ref.conversation_id) return c.conversation_id && *c.conversation_id == *ref.conversation_id;
  if (ref.pane_id) return c.pane_id && *c.pane_id == *ref.pane_id && !c.conversation_id;
  return false;
}

// The first match in candidate order wins when several cards show the same conversation.
const Candidate* lookup(const std::optional<api::Creator>& ref, const std::vector<Candidate>& cands) {
  if (!ref) return nullptr;
  for (const Candidate& c : cands)
    if (designates(*ref, *c.card)) return &c;
  return nullptr;
}

CanvasCard* find_in(CanvasCard& c, const std::string& key) {
  if (c.key == key) return &c;
  for (CanvasCard& k : c.children)
    if (CanvasCard* hit = find_in(k, key)) return hit;
  return nullptr;
}

}  // namespace

// A missing record equals nothing, not even another missing one. As soon as either side has a
// conversation id, both need the same one; panes are compared only when neither has any.
bool same_creator(const std::optional<api::Creator>& a, const std::optional<api::Creator>& b) {
  if (!a || !b) return false;
  if (a->conversation_id || b->conversation_id)
    return a->conversation_id && b->conversation_id && *a->conversation_id == *b->conversation_id;
  return a->pane_id == b->pane_id;
}

// For the entries from `from` up to `to`, follows the links and returns whether the walk ended and
// how many steps it took. A missing or out-of-range link ends it; meeting an entry twice means a
// loop, reported as not rooted. Links {none, 0, 1, 4, 3} give (true,0), (true,1), (true,2),
// (false,1), (false,1).
std::vector<std::pair<bool, std::size_t>> chain_depths(const std::vector<std::optional<std::size_t>>& links, std::size_t from,
                                                       std::size_t to) {
  std::vector<std::pair<bool, std::size_t>> out;
  for (std::size_t i = from; i < to && i < links.size(); ++i) {
    std::vector<bool> seen(links.size(), false);
    seen[i] = true;
    std::size_t depth = 0, at = i;
    bool rooted = false;
    while (true) {
      if (!links[at] || *links[at] >= links.size()) {
        rooted = true;
        break;
      }
      at = *links[at];
      if (seen[at]) break;
      seen[at] = true;
      ++depth;
    }
    out.emplace_back(rooted, depth);
  }
  return out;
}

const PlacedCard* creator_of(const api::Creator& ref, const std::vector<PlacedCard>& cards) {
  for (const PlacedCard& p : cards)
    if (p.card->kind != CardKind::Space && designates(ref, *p.card)) return &p;
  return nullptr;
}

// Puts items after the item that holds their creator, depth first, otherwise keeping their order.
// If A was created from C, then A, B, C becomes B, C, A.
std::vector<CanvasCard> order_by_creator(std::vector<CanvasCard> items) {
  const std::size_t n = items.size();
  const auto cands = candidates(items);
  std::vector<std::optional<std::size_t>> parent(n);
  // A creator inside the item itself gives no parent, so such an item still counts as a root.
  for (std::size_t j = 0; j < n; ++j)
    if (const Candidate* c = lookup(items[j].created_by, cands); c && c->top != j) parent[j] = c->top;
  std::vector<bool> visited(n, false);
  std::vector<std::size_t> order;
  std::function<void(std::size_t)> visit = [&](std::size_t v) {
    if (visited[v]) return;
    visited[v] = true;
    order.push_back(v);
    for (std::size_t i = 0; i < n; ++i)
      if (parent[i] == v) visit(i);
  };
  for (std::size_t j = 0; j < n; ++j)
    if (!parent[j]) visit(j);
  // Items in a creator loop, or hanging off one, are unreachable from a root. This pass picks them
  // up in their original order, so no item is lost; `visited` keeps the others from being added
  // twice.
  for (std::size_t j = 0; j < n; ++j) visit(j);
  std::vector<CanvasCard> out;
  out.reserve(n);
  for (std::size_t i : order) out.push_back(std::move(items[i]));
  return out;
}

std::pair<std::vector<CanvasCard>, std::map<std::string, std::string>> creator_forest(std::vector<CanvasCard> items) {
  const std::size_t n = items.size();
  // Holds a copy of the creator's key, not a card pointer, because the items are moved into slots
  // before the links are used.
  struct Link {
    std::string key;
    std::size_t top;
  };
  std::vector<std::optional<Link>> creator(n);
  {
    const auto cands = candidates(items);
    for (std::size_t j = 0; j < n; ++j)
      if (const Candidate* c = lookup(items[j].created_by, cands); c && c->top != j) creator[j] = Link{c->card->key, c->top};
  }
  std::vector<std::optional<std::size_t>> up(n);
  for (std::size_t j = 0; j < n; ++j)
    if (creator[j]) up[j] = creator[j]->top;
  const auto depths = chain_depths(up, 0, n);
  std::vector<std::pair<std::size_t, std::size_t>> moving;  // (index, steps)
  // Items whose chain runs into a loop do not move and stay top-level, as nesting them could leave
  // no root to hold them.
  for (std::size_t j = 0; j < n; ++j)
    if (depths[j].first && depths[j].second > 0) moving.push_back({j, depths[j].second});
  // Deepest first, so a host is still in its slot when its items arrive. With C made by B and B
  // made by A, C (2 steps) goes into B, then B (1 step) carries C into A. The stable sort keeps
  // siblings in their original order.
  std::stable_sort(moving.begin(), moving.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  std::vector<std::optional<CanvasCard>> slots(n);
  for (std::size_t i = 0; i < n; ++i) slots[i] = std::move(items[i]);
  std::map<std::string, std::string> created;
  for (const auto& [j, steps] : moving) {
    if (!slots[j]) continue;
    CanvasCard item = std::move(*slots[j]);
    slots[j].reset();
    auto& host = slots[creator[j]->top];
    CanvasCard* card = host ? find_in(*host, creator[j]->key) : nullptr;
    if (card) {
      created.insert_or_assign(item.key, creator[j]->key);
      card->children.push_back(std::move(item));
    } else {
      // Without a host card the item returns to its slot and ends up among the roots.
      slots[j] = std::move(item);
    }
  }
  std::vector<CanvasCard> roots;
  for (auto& s : slots)
    if (s) roots.push_back(std::move(*s));
  return {std::move(roots), std::move(created)};
}

namespace {

// Lookup tables by card key for one call of `links`. The pointers refer to that call's arguments,
// so the context must not outlive them.
struct Context {
  std::unordered_map<std::string, std::string> top_of, branch_of;
  std::unordered_map<std::string, const PlacedCard*> placed;
  std::unordered_map<std::string, const std::vector<std::string>*> island_of;
  const std::vector<PlacedCard>* cards = nullptr;
  float bottom_lane = 28, left_lane = -12;
};

const std::string* find(const std::unordered_map<std::string, std::string>& m, const std::string& k) {
  auto it = m.find(k);
  return it == m.end() ? nullptr : &it->second;
}

// Leaves the source's right edge, drops to a lane clear of the cards, runs along it and enters the
// target from the left. Without islands, a lone 200 by 100 source at (0,0) and a target at (300,0)
// give x lanes 212 and 288 and, if 100 is the lowest edge, a bottom lane at 128.
canvas::Path route(const Context& cx, const PlacedCard& f, const PlacedCard& t) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const Pt s{f.x + f.w, f.y + 20};
  float right = -inf;
  const std::string* fb = find(cx.branch_of, f.card->key);
  for (const PlacedCard& p : *cx.cards) {
    // The vertical run must clear the source's whole branch, not just its own card. A top-level
    // card has no branch and is measured alone.
    const bool with = fb ? (find(cx.branch_of, p.card->key) && *find(cx.branch_of, p.card->key) == *fb) : p.card->key == f.card->key;
    if (with && !std::isnan(p.x + p.w)) right = std::max(right, p.x + p.w);
  }
  const float xr = right + 12;
  const bool t_space = t.card->kind == CardKind::Space;
  const float yt = t_space ? t.y + t.h / 2 : t.y + 20;
  float l = t.x;
  const std::string* ft = find(cx.top_of, f.card->key);
  const std::string* tt = find(cx.top_of, t.card->key);
  // A space card is entered at mid-height, and the line comes up left of the leftmost placed card
  // in that space.
  if (t_space) {
    l = inf;
    for (const PlacedCard& p : *cx.cards)
      if (const std::string* pt = find(cx.top_of, p.card->key); pt && tt && *pt == *tt && !std::isnan(p.x)) l = std::min(l, p.x);
  }
  const float xl = l - 12;
  const Pt e{t.x, yt};
  auto island = [&](const std::string* key) -> const std::vector<std::string>* {
    if (!key) return nullptr;
    auto it = cx.island_of.find(*key);
    return it == cx.island_of.end() ? nullptr : it->second;
  };
  const auto* fi = island(ft);
  const auto* ti = island(tt);
  auto in_island = [&](const PlacedCard& p, const std::vector<std::string>& isl) {
    const std::string* pt = find(cx.top_of, p.card->key);
    return pt && std::find(isl.begin(), isl.end(), *pt) != isl.end();
  };
  std::vector<Pt> corners;
  if (fi && ti) {
    float r = -inf;
    for (const PlacedCard& p : *cx.cards)
      if (in_island(p, *fi) && !std::isnan(p.y + p.h)) r = std::max(r, p.y + p.h);
    r += 36;
    // Pointer equality is enough here, since both point at elements of the same islands vector.
    // Within one island the line passes 36 below its lowest card.
    if (fi == ti) {
      corners = {s, {xr, s.y}, {xr, r}, {xl, r}, {xl, yt}, e};
    } else {
      float top = inf;
      for (const PlacedCard& p : *cx.cards)
        if (in_island(p, *ti) && !std::isnan(p.y)) top = std::min(top, p.y);
      top -= 36;
      // Between islands the line goes under the source's island, along the left lane, then over
      // the top of the target's island.
      const float nl = cx.left_lane;
      corners = {s, {xr, s.y}, {xr, r}, {nl, r}, {nl, top}, {xl, top}, {xl, yt}, e};
    }
  } else {
    const float b = cx.bottom_lane;
    corners = {s, {xr, s.y}, {xr, b}, {xl, b}, {xl, yt}, e};
  }
  return canvas::rounded_path(corners, 6);
}

void map_below(const CanvasCard& c, const std::string& key, std::unordered_map<std::string, std::string>& m) {
  m.insert_or_assign(c.key, key);
  for (const CanvasCard& k : c.children) map_below(k, key, m);
}

void members_of(const CanvasCard& c, const std::optional<api::Creator>& ref, const Context& cx, std::vector<std::string>& out) {
  if (c.kind != CardKind::Space && same_creator(c.created_by, ref) && cx.placed.contains(c.key)) out.push_back(c.key);
  for (const CanvasCard& k : c.children) members_of(k, ref, cx, out);
}

}  // namespace

std::vector<ProvenanceLink> links(const std::vector<CanvasCard>& items, const std::vector<PlacedCard>& placed,
                                  const std::vector<std::vector<std::string>>& islands) {
  std::vector<ProvenanceLink> out;
  Context cx;
  cx.cards = &placed;
  for (const CanvasCard& t : items) {
    map_below(t, t.key, cx.top_of);
    // Branches start one level down, so top-level items have no entry in `branch_of`.
    for (const CanvasCard& c : t.children) map_below(c, c.key, cx.branch_of);
  }
  std::vector<PlacedCard> cands;
  float lowest = -std::numeric_limits<float>::infinity(), leftmost = std::numeric_limits<float>::infinity();
  for (const PlacedCard& p : placed) {
    cx.placed.insert_or_assign(p.card->key, &p);
    if (p.card->kind != CardKind::Space) cands.push_back(p);
    if (!std::isnan(p.y + p.h)) lowest = std::max(lowest, p.y + p.h);
    if (!std::isnan(p.x)) leftmost = std::min(leftmost, p.x);
  }
  if (!placed.empty()) {
    cx.bottom_lane = lowest + 28;
    // The lane lies left of zero even if the cards start further right: a leftmost x of 40 gives
    // -12, one of -30 gives -42.
    cx.left_lane = std::min(0.f, leftmost) - 12;
  }
  for (const auto& isl : islands)
    for (const std::string& k : isl) cx.island_of.insert_or_assign(k, &isl);

  // `creator_of` returns an element of the filtered copy; this finds the placed card with the same
  // key. `at` cannot throw, because candidates come from `placed`.
  auto placed_of = [&](const PlacedCard& c) { return cx.placed.at(c.card->key); };
  if (!items.empty() && !placed.empty())
    for (const CanvasCard& d : items) {
      auto dp = cx.placed.find(d.key);
      if (dp == cx.placed.end() || !d.created_by) continue;
      const PlacedCard* f = creator_of(*d.created_by, cands);
      if (!f) continue;
      // A creator inside the item itself gets no link to it.
      if (const std::string* ft = find(cx.top_of, f->card->key); ft && *ft == d.key) continue;
      ProvenanceLink link;
      link.from = f->card->key;
      link.to = d.key;
      link.id = link.from + ">" + link.to;
      // Cards within the item that share its creator are listed on this one link instead of
      // getting their own.
      members_of(d, d.created_by, cx, link.members);
      link.path = route(cx, *placed_of(*f), *dp->second);
      out.push_back(std::move(link));
    }
  for (const PlacedCard& u : cands) {
    if (!u.card->created_by) continue;
    const std::string* ut = find(cx.top_of, u.card->key);
    if (ut) {
      auto top = std::find_if(items.begin(), items.end(), [&](const CanvasCard& i) { return i.key == *ut; });
      // The item's own creator is the same, so the first pass dealt with this card. This also
      // keeps a top-level item from being linked twice.
      if (top != items.end() && same_creator(top->created_by, u.card->created_by)) continue;
    }
    const PlacedCard* f = creator_of(*u.card->created_by, cands);
    if (!f || cx.top_of.empty()) continue;
    const std::string* ft = find(cx.top_of, f->card->key);
    // Links stay between different top-level items; a pair where neither card belongs to `items`
    // is dropped too.
    if ((ft && ut && *ft == *ut) || (!ft && !ut)) continue;
    ProvenanceLink link;
    link.from = f->card->key;
    link.to = u.card->key;
    link.id = link.from + ">" + link.to;
    link.path = route(cx, *placed_of(*f), *placed_of(u));
    out.push_back(std::move(link));
  }
  return out;
}

float distance_to_link(const canvas::Path& path, canvas::Pt point) {
  return canvas::distance_to_paths(canvas::flatten_path(path), point, std::numeric_limits<float>::infinity());
}

std::set<std::string> lit_keys(const ProvenanceLink& link) {
  std::set<std::string> out{link.from, link.to};
  out.insert(link.members.begin(), link.members.end());
  return out;
}

// Maps the members to the card their shared link ends at. Links from the second pass of `links`
// have no members and give an empty map.
std::map<std::string, std::string> member_targets(const ProvenanceLink& link) {
  std::map<std::string, std::string> out;
  for (const std::string& m : link.members) out[m] = link.to;
  return out;
}

}  // namespace canvas_provenance
