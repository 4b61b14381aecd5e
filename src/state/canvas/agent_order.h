#pragma once
// One stable order of agents for the sidebar's agents section, the listing page and the board:
// agents grouped by state bucket, each under the agent that created it, and agents already shown
// keeping their places from one refresh to the next.
#include <cstdint>
#include <functional>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace agent_order {

enum class AgentBucket : std::uint8_t { NeedsYou = 0, Working = 1, Idle = 2, Inactive = 3 };

struct AgentOrderItem {
  std::string id;  // conversation id, or the pane id of a shell agent
  std::optional<std::string> creator;
  std::int64_t time = 0;  // lastActivityAt in ms; 0 for shell agents
  AgentBucket bucket = AgentBucket::Idle;
};

// The same, viewing its ids where they lie (the records an order is made from): nothing is copied
// for an order made of tens of thousands of agents. The viewed strings outlive the call.
struct AgentOrderView {
  std::string_view id;
  std::optional<std::string_view> creator;
  std::int64_t time = 0;
  AgentBucket bucket = AgentBucket::Idle;
  std::uint64_t hash = 0;  // id_hash(id), taken where the id was read first; 0: taken here
};
// The hash the order finds ids by.
std::uint64_t id_hash(std::string_view id);

// The rows a view showed last time: (id, bucket) in row order, the ids end to end in one string.
class AgentOrderMemory {
 public:
  AgentOrderMemory() = default;
  AgentOrderMemory(std::initializer_list<std::pair<std::string_view, AgentBucket>> rows);
  void reserve(std::size_t rows, std::size_t id_bytes);
  // `hash` is id_hash(id) when the caller has it (0: taken here), kept so the next order does not
  // hash every remembered id again.
  void push_back(std::string_view id, AgentBucket bucket, std::uint64_t hash = 0);
  std::size_t size() const { return buckets_.size(); }
  bool empty() const { return buckets_.empty(); }
  std::string_view id(std::size_t k) const;
  AgentBucket bucket(std::size_t k) const { return buckets_[k]; }
  std::uint64_t hash(std::size_t k) const { return hashes_[k]; }
  bool operator==(const AgentOrderMemory&) const = default;

 private:
  std::string ids_;
  std::vector<std::size_t> ends_;
  std::vector<AgentBucket> buckets_;
  std::vector<std::uint64_t> hashes_;
};

struct AgentOrderRow {
  std::optional<std::size_t> creator_elsewhere;  // depth 0 only: a creator listed in another bucket
  std::size_t index = 0;                         // position in the item list
  std::size_t depth = 0;
  AgentBucket bucket = AgentBucket::Idle;
  bool operator==(const AgentOrderRow&) const = default;
};

std::vector<AgentOrderRow> order(const std::vector<AgentOrderItem>& items, const AgentOrderMemory& memory,
                                 bool nest_across_buckets);
std::vector<AgentOrderRow> order(const std::vector<AgentOrderView>& items, const AgentOrderMemory& memory,
                                 bool nest_across_buckets);
// Re-sorts siblings by bucket, then by `compare` over item positions (< 0, 0, > 0), keeping every
// agent above the agents it created.
std::vector<AgentOrderRow> nest_by_depth(const std::vector<AgentOrderRow>& rows,
                                         const std::function<int(std::size_t, std::size_t)>& compare);
AgentOrderMemory remembered_order(const std::vector<AgentOrderRow>& rows, const std::vector<AgentOrderItem>& items);
AgentOrderMemory remembered_order(const std::vector<AgentOrderRow>& rows, const std::vector<AgentOrderView>& items);

}  // namespace agent_order
