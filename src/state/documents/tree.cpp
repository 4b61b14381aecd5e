/*
 * Reads a flat list of entries as a tree and works out moves within it. `children_of` is the base:
 * it picks and sorts the entries under one parent, and the flattening, drop and move code all
 * build on it. A drop first goes through `drop_place`, which names a parent and a following
 * sibling, and `move_entry` can then turn that pair into a numeric position. The returned pointers
 * refer into the caller's list and last only while its storage does.
 */
#include "state/documents/tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

namespace documents {

namespace {

// A total order of doubles: -0 before +0, NaNs at the ends by their sign.
std::int64_t order_key(double v) {
  auto bits = std::bit_cast<std::int64_t>(v);
  // Negative doubles have bit patterns that grow with magnitude, so their lower 63 bits are
  // flipped to sort -2 before -1. This maps -0 to -1 and +0 to 0.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

bool sibling_before(const api::DocumentEntry* a, const api::DocumentEntry* b) {
  auto ka = order_key(a->position), kb = order_key(b->position);
  if (ka != kb) return ka < kb;
  return a->created_at < b->created_at;
}

const api::DocumentEntry* find(const std::vector<api::DocumentEntry>& list, std::string_view id) {
  for (const auto& e : list)
    if (e.id == id) return &e;
  return nullptr;
}

// The folder `e` is shown in: its parentId when that folder is listed, else the top level.
std::optional<std::string> shown_parent(const std::vector<api::DocumentEntry>& list, const api::DocumentEntry& e) {
  return e.parent_id && find(list, *e.parent_id) ? e.parent_id : std::nullopt;
}

// The entries shown under `parent`, without `skip`, in sibling order: the ones a drop lands among.
std::vector<const api::DocumentEntry*> siblings(const std::vector<api::DocumentEntry>& list, const std::optional<std::string>& parent,
                                                std::string_view skip) {
  auto out = children_of(list, parent);
  std::erase_if(out, [&](const api::DocumentEntry* e) { return e->id == skip; });
  return out;
}

}  // namespace

// A `parent` that is not in the list gives an empty result, since its entries count as top level.
std::vector<const api::DocumentEntry*> children_of(const std::vector<api::DocumentEntry>& list,
                                                   const std::optional<std::string>& parent) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(list.size());
  for (const auto& e : list) ids.insert(e.id);
  std::vector<const api::DocumentEntry*> out;
  for (const auto& e : list) {
    bool listed = e.parent_id && ids.count(*e.parent_id);
    if (parent ? (listed && *e.parent_id == *parent) : !listed) out.push_back(&e);
  }
  std::stable_sort(out.begin(), out.end(), sibling_before);
  return out;
}

std::vector<TreeRow> flatten_tree(const std::vector<api::DocumentEntry>& list) {
  std::vector<TreeRow> out;
  std::vector<TreeRow> stack;
  auto push_children = [&](const std::optional<std::string>& parent, unsigned depth) {
    auto kids = children_of(list, parent);
    // Pushed in reverse so that the first sibling is popped first, followed by its own children
    // before the next sibling.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth});
  };
  push_children(std::nullopt, 0);
  // The size limit ends the walk even if repeated ids make entries come up more than once.
  while (!stack.empty() && out.size() < list.size()) {
    TreeRow row = stack.back();
    stack.pop_back();
    out.push_back(row);
    push_children(row.entry->id, row.depth + 1);
  }
  return out;
}

std::optional<Placement> drop_place(const std::vector<api::DocumentEntry>& list, std::string_view dragged, std::string_view target,
                                    Drop position) {
  const api::DocumentEntry* t = find(list, target);
  if (!t) return std::nullopt;
  Placement p;
  switch (position) {
    case Drop::Before:
      p = {shown_parent(list, *t), t->id};
      break;
    case Drop::After: {
      p.parent = shown_parent(list, *t);
      // The dragged entry is left out, so the next sibling is one that stays. Dropping B after A
      // in A, B, C gives `before` = C; dropping after the last sibling leaves it empty, meaning
      // last.
      auto sibs = siblings(list, p.parent, dragged);
      for (std::size_t i = 0; i < sibs.size(); ++i)
        if (sibs[i]->id == t->id && i + 1 < sibs.size()) p.before = sibs[i + 1]->id;
      break;
    }
    case Drop::Into:
      if (t->kind != api::DocumentKind::Folder) return std::nullopt;
      p = {t->id, std::nullopt};
      break;
  }
  // A folder never goes into itself or below itself.
  std::unordered_set<std::string_view> seen;
  // Climbs from the new parent towards the top level. Meeting the dragged id refuses the drop, and
  // `seen` ends the climb when the folders already form a loop.
  for (std::optional<std::string> at = p.parent; at;) {
    if (*at == dragged) return std::nullopt;
    if (!seen.insert(*at).second) break;
    const api::DocumentEntry* e = find(list, *at);
    if (!e) break;
    at = e->parent_id;
  }
  return p;
}

// An unknown id changes nothing. The parent is taken as given; the check against loops is in
// `drop_place`.
void move_entry(std::vector<api::DocumentEntry>& list, std::string_view id, const std::optional<std::string>& parent,
                const std::optional<std::string>& before) {
  auto it = std::find_if(list.begin(), list.end(), [&](const api::DocumentEntry& e) { return e.id == id; });
  if (it == list.end()) return;
  auto sibs = siblings(list, parent, id);
  // The last place, used when `before` is empty or not among the siblings. An only child gets 1.
  double position = sibs.empty() ? 1 : sibs.back()->position + 1;
  if (before) {
    for (std::size_t i = 0; i < sibs.size(); ++i) {
      if (sibs[i]->id != *before) continue;
      // Takes the midpoint of the neighbours, so no other entry is renumbered. With siblings at 1,
      // 2, 3, going before the second gives 1.5 and before the first gives (1 + 0) / 2 = 0.5.
      double q = i == 0 ? sibs[i]->position - 1 : sibs[i - 1]->position;
      position = (sibs[i]->position + q) / 2;
      break;
    }
  }
  it->parent_id = parent;
  it->position = position;
}

}  // namespace documents
