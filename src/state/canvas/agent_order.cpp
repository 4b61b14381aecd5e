#include "state/canvas/agent_order.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace agent_order {

namespace {

// Views the items' ids where they lie: made per call and dropped before the items change.
using Index = std::unordered_map<std::string_view, std::size_t>;

Index index_of(const std::vector<AgentOrderItem>& items) {
  Index ids;
  ids.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) ids.insert_or_assign(items[i].id, i);
  return ids;
}

std::optional<std::size_t> creator_in(const std::vector<AgentOrderItem>& items, const Index& ids, std::size_t i) {
  const auto& c = items[i].creator;
  if (!c || *c == items[i].id) return std::nullopt;
  auto it = ids.find(*c);
  if (it == ids.end()) return std::nullopt;
  return it->second;
}

std::vector<std::optional<std::size_t>> creator_refs(const std::vector<AgentOrderItem>& items, const Index& ids, bool across) {
  std::vector<std::optional<std::size_t>> out(items.size());
  if (across) return out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (auto p = creator_in(items, ids, i); p && items[*p].bucket != items[i].bucket) out[i] = p;
  return out;
}

}  // namespace

std::vector<std::optional<std::size_t>> creator_refs(const std::vector<AgentOrderItem>& items, bool across) {
  return creator_refs(items, index_of(items), across);
}

std::vector<AgentOrderRow> order(const std::vector<AgentOrderItem>& items, const AgentOrderMemory& memory, bool across) {
  const std::size_t n = items.size();
  const Index ids = index_of(items);
  // The creator an item may nest under: listed, and in its bucket unless nesting crosses buckets.
  std::vector<std::optional<std::size_t>> up(n);
  for (std::size_t i = 0; i < n; ++i)
    if (auto p = creator_in(items, ids, i); p && (across || items[*p].bucket == items[i].bucket)) up[i] = p;

  std::vector<std::size_t> top;
  std::vector<std::vector<std::size_t>> children(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!up[i]) {
      top.push_back(i);
      continue;
    }
    // A walk up that comes back to i is a cycle through it; one of n steps without doing so is
    // caught in a cycle above it, which does not make i's own place a cycle.
    std::size_t at = *up[i];
    bool cycle = false;
    for (std::size_t steps = 0; steps < n; ++steps) {
      if (at == i) {
        cycle = true;
        break;
      }
      if (!up[at]) break;
      at = *up[at];
    }
    if (cycle) top.push_back(i);
    else children[*up[i]].push_back(i);
  }
  const auto refs = creator_refs(items, ids, across);

  std::unordered_map<std::string_view, std::pair<std::size_t, AgentBucket>> remembered;
  remembered.reserve(memory.size());
  for (std::size_t k = 0; k < memory.size(); ++k) remembered.insert_or_assign(memory[k].first, std::make_pair(k, memory[k].second));
  // Each item's remembered place in its own bucket, looked up once, so the sorts compare numbers.
  constexpr std::size_t kFresh = static_cast<std::size_t>(-1);
  std::vector<std::size_t> place(n, kFresh);
  for (std::size_t i = 0; i < n; ++i)
    if (auto it = remembered.find(items[i].id); it != remembered.end() && it->second.second == items[i].bucket) place[i] = it->second.first;

  std::vector<AgentOrderRow> rows;
  rows.reserve(n);
  std::vector<bool> emitted(n, false);
  // Each depth's lists, reused by every call at that depth (a deque keeps them in place while
  // deeper calls add theirs).
  struct Lists {
    std::vector<std::size_t> known, fresh;
  };
  std::deque<Lists> lists;
  auto emit = [&](auto& self, const std::vector<std::size_t>& siblings, std::size_t depth) -> void {
    if (siblings.empty()) return;
    if (lists.size() <= depth) lists.resize(depth + 1);
    Lists& l = lists[depth];
    for (std::uint8_t b = 0; b < 4; ++b) {
      const auto bucket = static_cast<AgentBucket>(b);
      l.known.clear(), l.fresh.clear();
      for (std::size_t s : siblings) {
        if (items[s].bucket != bucket) continue;
        (place[s] != kFresh ? l.known : l.fresh).push_back(s);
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
          self(self, children[s], depth + 1);
        }
      };
      // Needs you: the remembered first, then the new; the other buckets the new first.
      put(b == 0 ? l.known : l.fresh);
      put(b == 0 ? l.fresh : l.known);
    }
  };
  emit(emit, top, 0);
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
  AgentOrderMemory out;
  out.reserve(rows.size());
  for (const AgentOrderRow& r : rows) out.emplace_back(items[r.index].id, r.bucket);
  return out;
}

}  // namespace agent_order
