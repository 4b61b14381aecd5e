#pragma once
// The listing page's agents list, made off the main thread. A push of the records (or a change of
// the history or of the archived list) makes the list's base: every agent in display order with
// what the filter and the sort ask of it. A filter, sort or fold change makes only the rows shown,
// from that base. Both are plain values that the main thread swaps in whole.
//
//   AgentListResult r = derive_agent_list(input);  // on the background executor
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/canvas/agent_order.h"
#include "state/listing/records.h"
#include "state/listing/rows.h"

namespace listing {

// Where a drawn row comes from.
enum class Source : std::uint8_t { Header, Live, Archived, Shell, Document };
// The small fields first and together: one item is one cache line, and a list holds one per record.
struct Item {
  Source source = Source::Header;
  AgentState state = AgentState::Idle;
  bool open = true;
  std::uint32_t depth = 0;
  std::size_t index = 0;  // into the page's list of that source
  std::size_t count = 0;
  // Who opened a nested agent; shared, so that the item stays small: a documents page makes tens
  // of thousands of items on every push.
  std::shared_ptr<const std::string> origin;
};
Item item_of(Source source, std::size_t index);
// What the heights of the rows are kept by: the items' positions, sources and folds.
std::size_t items_signature(const std::vector<Item>& items);
// The same one item at a time, for a list made in one pass: start from the count of the items
// and add each in order.
inline std::size_t items_signature_add(std::size_t signature, const Item& i) {
  return signature * 1099511628211ull ^ (i.index * 8 + static_cast<std::size_t>(i.source) * 2 + (i.open ? 1 : 0));
}

using ArchivedList = std::vector<api::ConversationSummary>;

// The conversations the agents list shows: those in the listed spaces and the worktree spaces
// under them, with the history the archived ones too, newest first; with `spaces`, each one's
// space by position in the feeds' (kInChildSpace for one under them, found by its id).
inline constexpr std::uint32_t kInChildSpace = UINT32_MAX;
std::vector<const api::ConversationSummary*> listed_conversations(const Feeds& feeds, const ArchivedList& archived, bool history,
                                                                  std::vector<std::uint32_t>* spaces = nullptr);

struct AgentListBase {
  // The records the base views (its ids and texts): kept while it is.
  std::shared_ptr<const Feeds> feeds;
  std::shared_ptr<const ArchivedList> archived;
  std::deque<std::string> ids;  // the rows' ids, which the order and the agents view
  AgentBase agents;
  std::vector<Item> items;  // by position in the order: where its row comes from (Header: nowhere)
  agent_order::AgentOrderMemory memory;  // the order the next push keeps
  std::size_t listed = 0;                // the agents the heading counts in its total
};

// What the rows shown depend on beside the base.
struct AgentViewKey {
  AgentFilter filter;  // empty on a page without a search field
  SortState sort;
  std::array<bool, 4> folded{};  // by state
  bool history = false;
  bool workspaces_shown = false;
  bool operator==(const AgentViewKey&) const = default;
};

struct AgentView {
  std::vector<AgentRow> rows;  // filtered and nested, in the order of the base
  std::vector<Item> items;     // section heads and rows, as drawn
  std::size_t signature = 0;   // of the items
  bool filtering = false;
  std::size_t shown = 0;  // the rows the heading counts
};
AgentView agent_view(const AgentListBase& base, const Feeds& feeds, const ArchivedList& archived, const AgentViewKey& key);

struct AgentListInput {
  std::uint64_t seq = 0;
  std::shared_ptr<const Feeds> feeds;
  std::shared_ptr<const ArchivedList> archived;
  // Given: only the rows are made again; null: the base too.
  std::shared_ptr<const AgentListBase> base;
  // What the list shows now, and from which records: the order it keeps, and new agents and
  // moved rows are found against it.
  std::shared_ptr<const AgentListBase> previous;
  std::shared_ptr<const Feeds> previous_feeds;
  AgentViewKey key;
  std::function<std::string(const api::ShellAgent&)> shell_label;
  std::function<std::string(const std::string&)> provider_label;
};

struct AgentListResult {
  std::uint64_t seq = 0;
  std::shared_ptr<const Feeds> feeds;
  std::shared_ptr<const ArchivedList> archived;
  std::shared_ptr<const AgentListBase> base;
  std::shared_ptr<const AgentView> view;
  std::vector<std::pair<std::string, std::uint8_t>> fresh;  // agents new since the previous list; 1: needing the user
  std::vector<std::pair<std::string, float>> moved;        // rows that moved, by how far
  bool vanished = false;  // a conversation of the previous records is gone: the archived list is stale
};

// Any thread: reads only what the input holds.
AgentListResult derive_agent_list(const AgentListInput& in);

}  // namespace listing
