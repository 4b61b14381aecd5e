/*
 * Turns one set of board records into a complete new model and compares it with the model shown
 * before. `derive_board` first rules out missing or unchanged records, then `make_model` filters,
 * orders and places the agents and issues, and `compare_places` notes which card lists kept their
 * order. The previous model is only read; it supplies the agent order, agent states and card
 * columns that the new one is measured against. `index_cards` must run once the columns are final,
 * because its slots hold positions in them that `card_place` later follows.
 */
#include "state/board/board_model.h"

#include <algorithm>
#include <unordered_set>

namespace agent_board {

namespace {

// The low 28 bits of a slot hold the place and the bits above them the column, so column 2, place
// 5 is stored as (2 << 28 | 5) + 1 = 536870918.
constexpr unsigned kPlaceBits = 28;

// The mask replaces a modulo, which works only while the table size is a power of two.
std::size_t slot_of(std::string_view id, std::size_t mask) { return std::hash<std::string_view>{}(id) & mask; }

void index_cards(BoardModel& m) {
  std::size_t cards = 0;
  for (const BoardColumn& c : m.columns) cards += c.cards.size();
  // At most half the slots get filled, so every probe reaches an empty one and ends. 12 cards need
  // 24, which gives 32 slots.
  std::size_t size = 16;
  while (size < 2 * cards) size *= 2;
  m.card_slots.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t c = 0; c < m.columns.size(); ++c)
    for (std::size_t i = 0; i < m.columns[c].cards.size() && i < (std::size_t{1} << kPlaceBits); ++i) {
      const std::string& id = m.columns[c].cards[i].id;
      for (std::size_t at = slot_of(id, mask);; at = (at + 1) & mask) {
        const std::uint32_t v = m.card_slots[at];
        if (v == 0) {
          m.card_slots[at] = static_cast<std::uint32_t>((c << kPlaceBits | i) + 1);
          break;
        }
        const std::size_t vc = (v - 1) >> kPlaceBits, vi = (v - 1) & ((std::size_t{1} << kPlaceBits) - 1);
        if (m.columns[vc].cards[vi].id == id) break;  // the first of equal ids stays
      }
    }
}

std::shared_ptr<BoardModel> make_model(const BoardRecords& records, const BoardModel* previous, BoardResult& out) {
  auto m = std::make_shared<BoardModel>();
  std::unordered_set<std::string_view> spaces;
  for (const auto& root : records.spaces)
    for (const api::SpaceSummary* s : root.descendants()) spaces.insert(s->id);
  // Those of the board's spaces, read in place: the records are large and many.
  std::vector<const api::ConversationSummary*> conversations;
  conversations.reserve(records.conversations.size());
  for (const auto& c : records.conversations)
    if (spaces.count(c.space_id)) conversations.push_back(&c);
  std::vector<const api::ShellAgent*> shells;
  for (const auto& s : records.shell_agents)
    if (spaces.count(s.space_id)) shells.push_back(&s);

  // Positions count in the unfiltered records, not in the `conversations` list above; `emplace`
  // keeps the first of equal ids.
  for (std::size_t i = 0; i < records.conversations.size(); ++i) m->conversation_at.emplace(records.conversations[i].id, i);
  for (std::size_t i = 0; i < records.shell_agents.size(); ++i) m->shell_at.emplace(records.shell_agents[i].pane_id, i);
  auto entries = agent_entries(conversations, shells, records.spaces);
  auto items = order_items(entries);
  static const agent_order::AgentOrderMemory kNoOrder;
  auto rows = agent_order::order(items, previous ? previous->order_memory : kNoOrder, false);
  m->order_memory = agent_order::remembered_order(rows, items);

  m->agents.reserve(rows.size());
  m->agent_states.reserve(rows.size());
  for (const auto& r : rows) {
    // The id and bucket are copied before the next line moves the agent out of its entry.
    m->agent_states.emplace_back(entries[r.index].agent.id, entries[r.index].agent.bucket);
    m->agents.push_back(std::move(entries[r.index].agent));
  }
  static const std::vector<std::pair<std::string, AgentBucket>> kNoStates;
  auto changes = state_changes(previous ? previous->agent_states : kNoStates, m->agent_states);

  static const std::vector<api::IssueEntry> kNoIssues;
  std::vector<const std::string*> lane_spaces;
  m->columns = columns(records.issues ? *records.issues : kNoIssues, m->agents, &lane_spaces);
  index_cards(*m);
  // Until the issues load, nothing flashes and the columns to compare with stay those last known.
  if (!records.issues) {
    // A previous model made with issues has its map built from its own columns here; one made
    // without passes on the map it carried. The last known columns thus survive several pushes in
    // a row without issues.
    if (previous) m->card_columns = previous->compare_own ? std::optional(card_columns(previous->columns)) : previous->card_columns;
    return m;
  }
  m->lane_cards = lane_cards(m->columns, *records.issues, m->agents, &lane_spaces);
  static const std::optional<CardColumns> kNoColumns;
  out.flashes = motion_keys(previous ? previous->card_columns : kNoColumns, m->columns, changes, m->agents,
                            previous && previous->compare_own ? &previous->columns : nullptr);
  m->compare_own = true;
  std::unordered_set<std::string_view> needs_you;
  // The set holds views into `out.flashes`, which must not change while it is in use.
  for (const auto& [id, kind] : out.flashes)
    if (kind == 1) needs_you.insert(id);
  if (!needs_you.empty())
    for (const BoardCard& c : m->columns[NeedsYou].cards) out.needs_you_flash |= needs_you.count(c.id) > 0;
  return m;
}

// A null position list means the whole card list; otherwise the positions pick the cards to
// compare. Both length and order count, so a, b against b, a is false.
bool same_ids(const std::vector<BoardCard>& now, const std::vector<std::size_t>* now_at, const std::vector<BoardCard>& was,
              const std::vector<std::size_t>* was_at) {
  const std::size_t n = now_at ? now_at->size() : now.size();
  if (n != (was_at ? was_at->size() : was.size())) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (now[now_at ? (*now_at)[i] : i].id != was[was_at ? (*was_at)[i] : i].id) return false;
  return true;
}

// The results are sized by the new model, and whatever has no counterpart in the old one stays
// false.
void compare_places(const BoardModel& now, const BoardModel& was, BoardResult& out) {
  const std::size_t columns = std::min(now.columns.size(), was.columns.size());
  out.same_column.assign(now.columns.size(), false);
  for (std::size_t c = 0; c < columns; ++c) out.same_column[c] = same_ids(now.columns[c].cards, nullptr, was.columns[c].cards, nullptr);
  out.same_lane_column.assign(now.lane_cards.size(), std::vector<bool>(now.columns.size(), false));
  for (std::size_t l = 0; l < now.lane_cards.size() && l < was.lane_cards.size(); ++l) {
    // Lanes are matched by position, so a lane that moved from second to third is not recognised
    // and its flags stay false.
    if (!(now.lane_cards[l].lane == was.lane_cards[l].lane)) continue;
    for (std::size_t c = 0; c < columns; ++c)
      out.same_lane_column[l][c] = same_ids(now.columns[c].cards, &now.lane_cards[l].cards[c], was.columns[c].cards, &was.lane_cards[l].cards[c]);
  }
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> BoardModel::card_place(std::string_view id) const {
  if (card_slots.empty()) return std::nullopt;
  const std::size_t mask = card_slots.size() - 1;
  for (std::size_t at = slot_of(id, mask);; at = (at + 1) & mask) {
    const std::uint32_t v = card_slots[at];
    if (v == 0) return std::nullopt;
    const std::size_t c = (v - 1) >> kPlaceBits, i = (v - 1) & ((std::size_t{1} << kPlaceBits) - 1);
    // The id is compared even after a hash match, since different ids can share a run of slots.
    if (c < columns.size() && i < columns[c].cards.size() && columns[c].cards[i].id == id) return std::pair{c, i};
  }
}

BoardResult derive_board(const BoardInput& in) {
  BoardResult out;
  out.seq = in.seq;
  out.records = in.records;
  if (!in.records) return out;
  // Equal pointers settle it without the deep comparison. Without a previous model, one is made
  // even from equal records; when unchanged, `model` stays null.
  if (in.previous_records && in.previous && (in.previous_records == in.records || *in.previous_records == *in.records)) {
    out.unchanged = true;
    return out;
  }
  auto model = make_model(*in.records, in.previous.get(), out);
  if (in.previous) compare_places(*model, *in.previous, out);
  out.model = std::move(model);
  return out;
}

}  // namespace agent_board
