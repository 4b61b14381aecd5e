#include "state/canvas/agent_order.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string_view>

namespace agent_order {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Positions by id in one open-addressed block (no node per id): a later position with the same id
// replaces an earlier one. Ids are read through `id_of`, where they lie.
template <class IdOf>
class Positions {
 public:
  Positions(std::size_t n, IdOf id_of) : id_of_(std::move(id_of)) {
    std::size_t size = 16;
    while (size < 2 * n) size <<= 1;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
  }
  void put(std::uint64_t hash, std::string_view id, std::size_t at) {
    for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
      Slot& slot = slots_[s];
      if (slot.at == kNone) {
        slot = {hash, at};
        return;
      }
      if (slot.hash == hash && id_of_(slot.at) == id) {
        slot.at = at;
        return;
      }
    }
  }
  std::size_t find(std::uint64_t hash, std::string_view id) const {
    for (std::size_t s = hash & mask_;; s = (s + 1) & mask_) {
      const Slot& slot = slots_[s];
      if (slot.at == kNone) return kNone;
      if (slot.hash == hash && id_of_(slot.at) == id) return slot.at;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t at = kNone;
  };
  IdOf id_of_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

std::vector<AgentOrderView> views_of(const std::vector<AgentOrderItem>& items) {
  std::vector<AgentOrderView> out;
  out.reserve(items.size());
  for (const auto& i : items)
    out.push_back({i.id, i.creator ? std::optional<std::string_view>(*i.creator) : std::nullopt, i.time, i.bucket});
  return out;
}

// Per item, the position of its creator among the items (listed and not itself), and the hash of
// its id, which the remembered places are looked up by.
struct Links {
  std::vector<std::size_t> creators;
  std::vector<std::uint64_t> hashes;
};

Links links_of(const std::vector<AgentOrderView>& items) {
  const std::size_t n = items.size();
  Links out{std::vector<std::size_t>(n, kNone), std::vector<std::uint64_t>(n)};
  auto id_at = [&](std::size_t i) { return items[i].id; };
  Positions<decltype(id_at)> ids(n, id_at);
  for (std::size_t i = 0; i < n; ++i) ids.put(out.hashes[i] = items[i].hash ? items[i].hash : id_hash(items[i].id), items[i].id, i);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& c = items[i].creator;
    if (c && *c != items[i].id) out.creators[i] = ids.find(id_hash(*c), *c);
  }
  return out;
}

std::vector<std::optional<std::size_t>> refs_of(const std::vector<AgentOrderView>& items, const std::vector<std::size_t>& creators,
                                                bool across) {
  std::vector<std::optional<std::size_t>> out(items.size());
  if (across) return out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (const std::size_t p = creators[i]; p != kNone && items[p].bucket != items[i].bucket) out[i] = p;
  return out;
}

}  // namespace

std::uint64_t id_hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

AgentOrderMemory::AgentOrderMemory(std::initializer_list<std::pair<std::string_view, AgentBucket>> rows) {
  for (const auto& [id, bucket] : rows) push_back(id, bucket);
}

void AgentOrderMemory::reserve(std::size_t rows, std::size_t id_bytes) {
  ids_.reserve(id_bytes);
  ends_.reserve(rows);
  buckets_.reserve(rows);
  hashes_.reserve(rows);
}

void AgentOrderMemory::push_back(std::string_view id, AgentBucket bucket, std::uint64_t hash) {
  ids_ += id;
  ends_.push_back(ids_.size());
  buckets_.push_back(bucket);
  hashes_.push_back(hash ? hash : id_hash(id));
}

std::string_view AgentOrderMemory::id(std::size_t k) const {
  const std::size_t from = k == 0 ? 0 : ends_[k - 1];
  return std::string_view(ids_).substr(from, ends_[k] - from);
}

std::vector<AgentOrderRow> order(const std::vector<AgentOrderItem>& items, const AgentOrderMemory& memory, bool across) {
  return order(views_of(items), memory, across);
}

std::vector<AgentOrderRow> order(const std::vector<AgentOrderView>& items, const AgentOrderMemory& memory, bool across) {
  const std::size_t n = items.size();
  const Links links = links_of(items);
  const auto& creators = links.creators;
  // The creator an item may nest under: listed, and in its bucket unless nesting crosses buckets.
  std::vector<std::size_t> up(n, kNone);
  for (std::size_t i = 0; i < n; ++i)
    if (const std::size_t p = creators[i]; p != kNone && (across || items[p].bucket == items[i].bucket)) up[i] = p;

  // Each item's children in input order, end to end: child_at[first[p] .. first[p + 1]).
  std::vector<std::size_t> top;
  std::vector<std::size_t> first(n + 1, 0);
  std::vector<bool> nested(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (up[i] == kNone) {
      top.push_back(i);
      continue;
    }
    // A walk up that comes back to i is a cycle through it; one of n steps without doing so is
    // caught in a cycle above it, which does not make i's own place a cycle.
    std::size_t at = up[i];
    bool cycle = false;
    for (std::size_t steps = 0; steps < n; ++steps) {
      if (at == i) {
        cycle = true;
        break;
      }
      if (up[at] == kNone) break;
      at = up[at];
    }
    if (cycle) top.push_back(i);
    else {
      nested[i] = true;
      ++first[up[i] + 1];
    }
  }
  for (std::size_t p = 0; p < n; ++p) first[p + 1] += first[p];
  std::vector<std::size_t> child_at(first[n]);
  {
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      if (nested[i]) child_at[fill[up[i]]++] = i;
  }
  const auto refs = refs_of(items, creators, across);

  // Each item's remembered place in its own bucket, looked up once, so the sorts compare numbers.
  constexpr std::size_t kFresh = kNone;
  std::vector<std::size_t> place(n, kFresh);
  if (!memory.empty()) {
    auto id_at = [&](std::size_t k) { return memory.id(k); };
    Positions<decltype(id_at)> remembered(memory.size(), id_at);
    for (std::size_t k = 0; k < memory.size(); ++k) remembered.put(memory.hash(k), memory.id(k), k);
    for (std::size_t i = 0; i < n; ++i)
      if (const std::size_t k = remembered.find(links.hashes[i], items[i].id); k != kNone && memory.bucket(k) == items[i].bucket)
        place[i] = k;
  }

  std::vector<AgentOrderRow> rows;
  rows.reserve(n);
  std::vector<bool> emitted(n, false);
  // Each depth's lists, reused by every call at that depth (a deque keeps them in place while
  // deeper calls add theirs).
  struct Lists {
    std::vector<std::size_t> known, fresh;
  };
  std::deque<Lists> lists;
  auto emit = [&](auto& self, const std::size_t* siblings, const std::size_t* siblings_end, std::size_t depth) -> void {
    if (siblings == siblings_end) return;
    if (lists.size() <= depth) lists.resize(depth + 1);
    Lists& l = lists[depth];
    for (std::uint8_t b = 0; b < 4; ++b) {
      const auto bucket = static_cast<AgentBucket>(b);
      l.known.clear(), l.fresh.clear();
      for (const std::size_t* s = siblings; s != siblings_end; ++s) {
        if (items[*s].bucket != bucket) continue;
        (place[*s] != kFresh ? l.known : l.fresh).push_back(*s);
      }
      std::stable_sort(l.known.begin(), l.known.end(), [&](std::size_t a, std::size_t z) { return place[a] < place[z]; });
      std::stable_sort(l.fresh.begin(), l.fresh.end(), [&](std::size_t a, std::size_t z) {
        return b == 0 ? items[a].time < items[z].time : items[a].time > items[z].time;
      });
      auto put = [&](const std::vector<std::size_t>& list) {
        for (std::size_t s : list) {
          if (emitted[s]) continue;
          emitted[s] = true;
          rows.push_back({depth == 0 ? refs[s] : std::nullopt, s, depth, items[s].bucket});
          self(self, child_at.data() + first[s], child_at.data() + first[s + 1], depth + 1);
        }
      };
      // Needs you: the remembered first, then the new; the other buckets the new first.
      put(b == 0 ? l.known : l.fresh);
      put(b == 0 ? l.fresh : l.known);
    }
  };
  emit(emit, top.data(), top.data() + top.size(), 0);
  return rows;
}

std::vector<AgentOrderRow> nest_by_depth(const std::vector<AgentOrderRow>& rows, const std::function<int(std::size_t, std::size_t)>& compare) {
  struct Node {
    std::size_t row;
    std::vector<std::size_t> kids;  // node indices
  };
  std::vector<Node> nodes;
  std::vector<std::size_t> top, path;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    path.resize(std::min(path.size(), rows[r].depth));
    nodes.push_back({r, {}});
    const std::size_t id = nodes.size() - 1;
    if (path.empty()) top.push_back(id);
    else nodes[path.back()].kids.push_back(id);
    path.push_back(id);
  }
  std::vector<AgentOrderRow> out;
  out.reserve(rows.size());
  std::function<void(std::vector<std::size_t>)> flatten = [&](std::vector<std::size_t> list) {
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t z) {
      const AgentOrderRow &ra = rows[nodes[a].row], &rz = rows[nodes[z].row];
      if (ra.bucket != rz.bucket) return ra.bucket < rz.bucket;
      return compare(ra.index, rz.index) < 0;
    });
    for (std::size_t id : list) {
      out.push_back(rows[nodes[id].row]);
      flatten(nodes[id].kids);
    }
  };
  flatten(top);
  return out;
}

AgentOrderMemory remembered_order(const std::vector<AgentOrderRow>& rows, const std::vector<AgentOrderItem>& items) {
  return remembered_order(rows, views_of(items));
}

AgentOrderMemory remembered_order(const std::vector<AgentOrderRow>& rows, const std::vector<AgentOrderView>& items) {
  std::size_t bytes = 0;
  for (const AgentOrderRow& r : rows) bytes += items[r.index].id.size();
  AgentOrderMemory out;
  out.reserve(rows.size(), bytes);
  for (const AgentOrderRow& r : rows) out.push_back(items[r.index].id, r.bucket, items[r.index].hash);
  return out;
}

}  // namespace agent_order
