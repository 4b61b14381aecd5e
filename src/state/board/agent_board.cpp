/*
 * Turns conversations, shell agents, spaces and issues into a board of six columns and works out
 * what moving a card would do. Agents first become entries with an activity bucket; `columns` then
 * places issues by status and agents, gives leftover agents their own cards and sorts each column.
 * Lanes, selection, drop plans and motion keys are derived from those columns. Cards refer to
 * issues and agents by index, so the later calls need the same issue and agent vectors the columns
 * were built from. Nothing is kept between calls.
 */
#include "state/board/agent_board.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "state/sidebar/agents_section.h"
#include "state/forge_wording.h"

namespace agent_board {

namespace {

AgentBucket bucket_of(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Blocked: return AgentBucket::NeedsYou;
    case api::AgentActivity::Working: return AgentBucket::Working;
    case api::AgentActivity::Idle: break;
  }
  return AgentBucket::Idle;
}

int priority_rank(api::IssuePriority p) {
  switch (p) {
    case api::IssuePriority::Urgent: return 0;
    case api::IssuePriority::High: return 1;
    case api::IssuePriority::Medium: return 2;
    case api::IssuePriority::Low: return 3;
    case api::IssuePriority::None: break;
  }
  return 4;
}

// Needs you 0, Working 1, In review 2, Working idle 3.
int rank_of(const Placement& p) {
  // The smaller rank wins in `place_issue`. An idle agent's place in Working ranks behind In
  // review, so a pull request outweighs an idle agent without one.
  if (p.column == NeedsYou) return 0;
  if (p.column == Working) return p.idle ? 3 : 1;
  return 2;
}

const api::IssueEntry* issue_of(const BoardCard& c, const std::vector<api::IssueEntry>& issues) {
  return c.issue && *c.issue < issues.size() ? &issues[*c.issue] : nullptr;
}

std::vector<std::pair<bool, AgentBucket>> pairs_of(const BoardCard& c, const std::vector<BoardAgent>& agents) {
  std::vector<std::pair<bool, AgentBucket>> out;
  for (std::size_t a : c.agents)
    if (a < agents.size()) out.emplace_back(agents[a].has_pull_request, agents[a].bucket);
  return out;
}

}  // namespace

const char* column_key(std::size_t c) {
  static const char* keys[] = {"backlog", "todo", "needs-you", "working", "in-review", "done"};
  return c < 6 ? keys[c] : "";
}
const char* column_title(std::size_t c) {
  static const char* titles[] = {"Backlog", "Todo", "Needs you", "Working", "In review", "Done"};
  return c < 6 ? titles[c] : "";
}

namespace {

// The records as given, or as pointers to them: the model reads those of its spaces in place.
template <class T>
const T& record(const T& t) {
  return t;
}
// Overload resolution prefers this form for pointers, so the templates below run over vectors of
// records and vectors of pointers alike. The pointer must not be null.
template <class T>
const T& record(const T* t) {
  return *t;
}

template <class Conversations, class Shells>
std::unordered_set<std::string> listed_ids(const Conversations& conversations, const Shells& shells) {
  std::unordered_set<std::string> out;
  for (const auto& c : conversations) out.insert(record(c).id);
  for (const auto& s : shells) out.insert(record(s).pane_id);
  return out;
}

// Shells are entered after conversations, so where both name the same tab the shell's pane id
// replaces the conversation's. Conversations without a tab add nothing.
template <class Conversations, class Shells>
std::unordered_map<std::string, std::string> by_tab_of(const Conversations& conversations, const Shells& shells) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& e : conversations)
    if (const api::ConversationSummary& c = record(e); c.tab) out[c.tab->id] = c.id;
  for (const auto& e : shells) out[record(e).tab_id] = record(e).pane_id;
  return out;
}

template <class Conversations, class Shells>
std::vector<AgentEntry> entries_of(const Conversations& conversations, const Shells& shells, const std::vector<api::SpaceSummary>& spaces) {
  std::unordered_map<std::string, const api::SpaceSummary*> space_by_id;
  std::unordered_map<std::string, const api::TabSummary*> tabs_by_id;
  for (const auto& root : spaces)
    for (const api::SpaceSummary* s : root.descendants()) {
      space_by_id.emplace(s->id, s);
      for (const auto& t : s->tabs) tabs_by_id.emplace(t.id, &t);
    }
  const auto by_tab = by_tab_of(conversations, shells);
  const auto listed = listed_ids(conversations, shells);
  auto space_pr = [&](const std::string& id) {
    auto it = space_by_id.find(id);
    return it != space_by_id.end() && it->second->git && it->second->git->pull_request.has_value();
  };
  std::vector<AgentEntry> out;
  out.reserve(conversations.size() + shells.size());
  for (const auto& e : conversations) {
    const api::ConversationSummary& c = record(e);
    // A closed terminal or an archive mark overrides the reported activity: such a conversation is
    // Inactive even if it still says Working.
    const AgentBucket b = !c.terminal_open || c.archived ? AgentBucket::Inactive : bucket_of(c.activity);
    std::optional<std::string> tab = c.tab ? std::optional<std::string>(c.tab->id) : std::nullopt;
    AgentEntry& entry = out.emplace_back();
    entry.item = {c.id, agents_section::creator_of(c.id, tab, tabs_by_id, by_tab, listed), c.last_activity_at, b};
    entry.agent = {c.id, c.space_id, c.id, c.seat, !c.pull_requests.empty() || space_pr(c.space_id), b};
  }
  for (const auto& e : shells) {
    const api::ShellAgent& s = record(e);
    const AgentBucket b = bucket_of(s.activity);
    AgentEntry& entry = out.emplace_back();
    // A shell enters with 0 as its activity time. Its entry also carries no conversation id, so no
    // issue link can claim it in `columns`, and it stands on its own card if it is placed.
    entry.item = {s.pane_id, agents_section::creator_of(s.pane_id, s.tab_id, tabs_by_id, by_tab, listed), 0, b};
    entry.agent = {s.pane_id, s.space_id, std::nullopt, std::nullopt, space_pr(s.space_id), b};
  }
  return out;
}

}  // namespace

std::unordered_map<std::string, std::string> agent_by_tab(const std::vector<api::ConversationSummary>& conversations,
                                                          const std::vector<api::ShellAgent>& shells) {
  return by_tab_of(conversations, shells);
}

std::vector<AgentEntry> agent_entries(const std::vector<api::ConversationSummary>& conversations,
                                      const std::vector<api::ShellAgent>& shells, const std::vector<api::SpaceSummary>& spaces) {
  return entries_of(conversations, shells, spaces);
}

std::vector<AgentEntry> agent_entries(const std::vector<const api::ConversationSummary*>& conversations,
                                      const std::vector<const api::ShellAgent*>& shells, const std::vector<api::SpaceSummary>& spaces) {
  return entries_of(conversations, shells, spaces);
}

std::vector<agent_order::AgentOrderItem> order_items(const std::vector<AgentEntry>& entries) {
  std::vector<agent_order::AgentOrderItem> out;
  for (const auto& e : entries) out.push_back(e.item);
  return out;
}

// Needs you and Working ignore the pull request; it decides for the other two buckets. An idle
// agent with one stands in In review, without one in Working's idle list; an inactive agent
// without one gets no card.
std::optional<Placement> place_agent(AgentBucket bucket, bool pr) {
  switch (bucket) {
    case AgentBucket::NeedsYou: return Placement{false, NeedsYou};
    case AgentBucket::Working: return Placement{false, Working};
    case AgentBucket::Idle: return pr ? Placement{false, InReview} : Placement{true, Working};
    case AgentBucket::Inactive: break;
  }
  if (pr) return Placement{false, InReview};
  return std::nullopt;
}

// A Done or Canceled status beats the agents. Otherwise the agent place with the lowest rank
// decides, and the status is used when no agent yields a place. An idle agent without a pull
// request (rank 3) and an inactive one with it (rank 2) put the issue in In review.
std::optional<Placement> place_issue(api::IssueStatus status, const std::vector<std::pair<bool, AgentBucket>>& agents) {
  if (status == api::IssueStatus::Done) return Placement{false, Done};
  if (status == api::IssueStatus::Canceled) return std::nullopt;
  std::optional<Placement> best;
  for (const auto& [pr, bucket] : agents) {
    auto p = place_agent(bucket, pr);
    if (!p) continue;
    if (!best || rank_of(*p) < rank_of(*best)) best = p;
  }
  if (best) return best;
  switch (status) {
    case api::IssueStatus::Backlog: return Placement{false, Backlog};
    case api::IssueStatus::Todo: return Placement{false, Todo};
    case api::IssueStatus::InProgress: return Placement{false, Working};
    default: return Placement{false, InReview};
  }
}

namespace {

// A card's place in its column as a small key: the sort compares these, reading no issue record
// and moving no card until the order is known. The index keeps equal cards as they came.
struct SortKey {
  std::uint64_t major = 0;
  double minor = 0;
  std::uint32_t index = 0;
};
// Keys with different indexes never tie, which is what lets the unstable `std::sort` and
// `std::partial_sort` keep otherwise equal cards in the order they came.
bool before(const SortKey& a, const SortKey& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.minor < b.minor) return true;
  if (b.minor < a.minor) return false;
  return a.index < b.index;
}

// `i` is the card's issue, if any.
SortKey sort_key(std::size_t column, const BoardCard& c, const api::IssueEntry* i, std::uint32_t index) {
  // Priority comes first here and the position orders cards of one priority; the 5 lies past the
  // largest rank, 4.
  if (column == Backlog || column == Todo) {
    // Only issue cards stand here; a card without one goes last.
    if (!i) return {5, 0, index};
    return {static_cast<std::uint64_t>(priority_rank(i->priority)), i->position, index};
  }
  if (column == Done) {
    // The latest first: the completion time flipped into an ascending unsigned key.
    const std::int64_t at = i && i->completed_at ? *i->completed_at : 0;
    // Flipping the top bit puts signed times in unsigned order, and the complement reverses it.
    // Time 0 gives 0x7FFFFFFFFFFFFFFF and time 1 gives one less, so the later one sorts first. A
    // missing completion time counts as 0.
    return {~(static_cast<std::uint64_t>(at) ^ (std::uint64_t{1} << 63)), 0, index};
  }
  // The remaining columns follow the agent list: a card takes the place of its earliest agent, so
  // agents {4, 2} give 2. A card without agents takes the largest key and lands after the rest,
  // ordered by issue position.
  const std::uint64_t first = c.agents.empty() ? std::numeric_limits<std::uint64_t>::max()
                                               : static_cast<std::uint64_t>(*std::min_element(c.agents.begin(), c.agents.end()));
  return {first, i ? i->position : 0.0, index};
}

// Sorts `cards` by their `keys` (one each, made as the cards were) and keeps the first `keep`.
// The major keys of a column are few (a priority, an agent's place) and within one the cards
// mostly come in order already: a counting pass by the major key, then a check of each run, keeps
// this linear where a comparison sort grows as n log n.
void sort_keys(std::vector<SortKey>& keys) {
  // This exit also covers an empty list, for which the lowest and highest key below would make no
  // sense.
  if (std::is_sorted(keys.begin(), keys.end(), before)) return;
  std::uint64_t lo = std::numeric_limits<std::uint64_t>::max(), hi = 0;
  for (const SortKey& k : keys) lo = std::min(lo, k.major), hi = std::max(hi, k.major);
  // The count table needs a slot for each value between the lowest and highest key. With
  // completion times, or the maximum key of a card without agents, that span can be huge, so the
  // comparison sort takes over. Ten cards allow a span of up to 83.
  if (hi - lo >= 2 * keys.size() + 64) {
    std::sort(keys.begin(), keys.end(), before);
    return;
  }
  // Counts are stored one slot up, so that after the running sum a slot holds the first output
  // place of its key. Majors 1, 0, 1 give counts 0, 1, 2 and then starts 0, 1, 3; the last slot is
  // the end.
  std::vector<std::uint32_t> start(hi - lo + 2, 0);
  for (const SortKey& k : keys) ++start[k.major - lo + 1];
  for (std::size_t m = 1; m < start.size(); ++m) start[m] += start[m - 1];
  // Each major key's run keeps the order the keys came in, which is their index order.
  std::vector<SortKey> out(keys.size());
  for (const SortKey& k : keys) out[start[k.major - lo]++] = k;
  for (auto run = out.begin(); run != out.end();) {
    auto end = std::find_if(run, out.end(), [&](const SortKey& k) { return k.major != run->major; });
    if (!std::is_sorted(run, end, before)) std::sort(run, end, before);
    run = end;
  }
  keys.swap(out);
}

// The keys are sorted first and the cards then move once, straight to their final place. With
// fewer to keep than there are, just the first `keep` keys are put in order and the other cards
// are dropped. The indexes must be distinct, or a card would be moved from twice.
void sort_and_keep(std::vector<BoardCard>& cards, std::vector<SortKey>& keys, std::size_t keep) {
  keep = std::min(keep, keys.size());
  if (keep < keys.size()) std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keep), keys.end(), before);
  else sort_keys(keys);
  std::vector<BoardCard> out;
  out.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) out.push_back(std::move(cards[keys[i].index]));
  cards = std::move(out);
}

constexpr std::size_t kDoneShown = 30;

// One column's main or idle list, with each card's sort key beside it.
struct List {
  std::vector<BoardCard> cards;
  std::vector<SortKey> keys;
  void add(std::size_t column, BoardCard card, const api::IssueEntry* issue) {
    // The size before the push is the index the new card will have, which keeps keys and cards
    // paired.
    keys.push_back(sort_key(column, card, issue, static_cast<std::uint32_t>(cards.size())));
    cards.push_back(std::move(card));
  }
};

// Done shows at most `kDoneShown` cards of its main list and `hidden` holds the number cut, so 42
// cards give 30 shown and 12 hidden. The count is taken first because `sort_and_keep` also trims
// the list. Idle lists are kept whole.
BoardColumn make_column(std::size_t column, List& main, List& idle) {
  BoardColumn out;
  const std::size_t n = main.cards.size();
  const std::size_t keep = column == Done ? kDoneShown : n;
  sort_and_keep(main.cards, main.keys, keep);
  sort_and_keep(idle.cards, idle.keys, idle.cards.size());
  out.cards = std::move(main.cards);
  out.idle = std::move(idle.cards);
  out.hidden = n - out.cards.size();
  return out;
}

}  // namespace

std::vector<BoardColumn> columns(const std::vector<api::IssueEntry>& issues, const std::vector<BoardAgent>& agents) {
  return columns(issues, agents, nullptr);
}

// One pass places the issues and claims their agents, a second gives the unclaimed agents cards of
// their own. If `lane_spaces` is given it receives one pointer per issue, null for archived issues
// and those without a space or branch link. The pointers lead into `issues` and can be handed to
// `lane_cards`.
std::vector<BoardColumn> columns(const std::vector<api::IssueEntry>& issues, const std::vector<BoardAgent>& agents,
                                 std::vector<const std::string*>* lane_spaces) {
  std::unordered_map<std::string_view, std::size_t> by_conversation;
  by_conversation.reserve(agents.size());
  // If two agents share a conversation id, the later one is the one that issue links find.
  for (std::size_t i = 0; i < agents.size(); ++i)
    if (agents[i].conversation_id) by_conversation[*agents[i].conversation_id] = i;
  std::vector<bool> taken(agents.size(), false);
  if (lane_spaces) lane_spaces->assign(issues.size(), nullptr);
  // Each card goes straight to its column's main or idle list with its sort key: this is the
  // only pass over the issue records, which are large and at tens of thousands far from the cache.
  List lists[6][2];
  std::vector<std::pair<bool, AgentBucket>> pairs;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    const api::IssueEntry& issue = issues[i];
    if (issue.archived_at) continue;
    BoardCard card;
    const std::string* space = nullptr;
    // The lane's space as `issue_space` finds it: the first space or branch link.
    for (const api::IssueLink& link : issue.links) {
      if (const auto* c = std::get_if<api::IssueConversationLink>(&link)) {
        if (auto it = by_conversation.find(c->id); it != by_conversation.end()) card.agents.push_back(it->second);
      } else if (!space) {
        if (const auto* sp = std::get_if<api::IssueSpaceLink>(&link)) space = &sp->id;
        else if (const auto* b = std::get_if<api::IssueBranchLink>(&link)) space = &b->space_id;
      }
    }
    if (lane_spaces) (*lane_spaces)[i] = space;
    pairs.clear();
    for (std::size_t a : card.agents) pairs.emplace_back(agents[a].has_pull_request, agents[a].bucket);
    auto placed = place_issue(issue.status, pairs);
    // This skip comes before the agents are marked as taken: the agents of a canceled issue stay
    // free and can still get cards of their own below.
    if (!placed || placed->column >= 6) continue;
    for (std::size_t a : card.agents) {
      // An agent linked from several placed issues joins each of their cards; the mark just keeps
      // it from getting another card alone.
      taken[a] = true;
      card.follows_agent |= agents[a].live() || agents[a].has_pull_request;
    }
    // The prefix tells issue cards from agent cards, which use the agent's bare id, since
    // `find_card` and `card_columns` look both up by id alone.
    card.id = "issue:" + issue.id;
    card.issue = i;
    card.idle = placed->idle;
    card.column = placed->column;
    // Copied out first: the call below moves the card while also passing the column, and the order
    // in which arguments are prepared is not fixed.
    const std::size_t column = card.column;
    lists[column][card.idle].add(column, std::move(card), &issue);
  }
  for (std::size_t a = 0; a < agents.size(); ++a) {
    if (taken[a]) continue;
    auto placed = place_agent(agents[a].bucket, agents[a].has_pull_request);
    if (!placed || placed->column >= 6) continue;
    BoardCard card;
    card.id = agents[a].id;
    card.agents = {a};
    card.idle = placed->idle;
    card.column = placed->column;
    const std::size_t column = card.column;
    lists[column][card.idle].add(column, std::move(card), nullptr);
  }
  std::vector<BoardColumn> out;
  out.reserve(6);
  for (std::size_t c = 0; c < 6; ++c) out.push_back(make_column(c, lists[c][0], lists[c][1]));
  return out;
}

// A card in the idle list counts under the same column number as one in the main list, so
// `motion_keys` sees no change of column when a card passes between the two. Of two equal ids the
// first is kept.
CardColumns card_columns(const std::vector<BoardColumn>& columns) {
  CardColumns out;
  std::size_t n = 0;
  for (const BoardColumn& c : columns) n += c.cards.size() + c.idle.size();
  out.reserve(n);
  for (std::size_t c = 0; c < columns.size(); ++c)
    for (const auto* list : {&columns[c].cards, &columns[c].idle})
      for (const BoardCard& k : *list) out.emplace(k.id, c);
  return out;
}

const BoardCard* find_card(const std::vector<BoardColumn>& columns, const std::string& id) {
  for (const BoardColumn& c : columns)
    for (const auto* list : {&c.cards, &c.idle})
      for (const BoardCard& k : *list)
        if (k.id == id) return &k;
  return nullptr;
}

std::size_t column_count(const BoardColumn& column) { return column.cards.size() + column.idle.size(); }

// The first agent's space goes before the issue's links, so a card can change lane when an agent
// joins it. Without a usable agent the first space or branch link decides. `lane_cards` has its
// own form of this rule, and the two must agree.
LaneKey lane_key(const BoardCard& card, const std::vector<api::IssueEntry>& issues, const std::vector<BoardAgent>& agents) {
  if (!card.agents.empty() && card.agents.front() < agents.size()) return {LaneKey::Kind::Space, agents[card.agents.front()].space_id};
  if (const api::IssueEntry* issue = issue_of(card, issues))
    for (const api::IssueLink& link : issue->links) {
      if (const auto* s = std::get_if<api::IssueSpaceLink>(&link)) return {LaneKey::Kind::Space, s->id};
      if (const auto* b = std::get_if<api::IssueBranchLink>(&link)) return {LaneKey::Kind::Space, b->space_id};
    }
  return {LaneKey::Kind::NoSpace, {}};
}

std::vector<BoardCard> cards_in_lane(const std::vector<BoardCard>& cards, const LaneKey& lane, const std::vector<api::IssueEntry>& issues,
                                     const std::vector<BoardAgent>& agents) {
  // Cards come back as copies in column order, so `plan_drop` can remove one without touching the
  // board.
  if (lane.kind == LaneKey::Kind::All) return cards;
  std::vector<BoardCard> out;
  for (const BoardCard& c : cards)
    if (lane_key(c, issues, agents) == lane) out.push_back(c);
  return out;
}

std::vector<LaneKey> lane_keys(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                               const std::vector<BoardAgent>& agents) {
  std::vector<LaneKey> out;
  for (auto& l : lane_cards(columns, issues, agents)) out.push_back(std::move(l.lane));
  return out;
}

namespace {

// The space id of a card's lane, without copying it; none for "No space".
const std::string* issue_space(const api::IssueEntry& issue) {
  for (const api::IssueLink& link : issue.links) {
    if (const auto* s = std::get_if<api::IssueSpaceLink>(&link)) return &s->id;
    if (const auto* b = std::get_if<api::IssueBranchLink>(&link)) return &b->space_id;
  }
  return nullptr;
}

bool by_agent(const BoardCard& card, const std::vector<BoardAgent>& agents) {
  return !card.agents.empty() && card.agents.front() < agents.size();
}

}  // namespace

std::vector<LaneCards> lane_cards(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                                  const std::vector<BoardAgent>& agents) {
  return lane_cards(columns, issues, agents, nullptr);
}

// `lane_spaces` has to come from `columns` with these same issues: it is read by issue index, and
// that index is checked against `issues`, not against its own size. If it is null the spaces are
// looked up here. The result lists positions in the columns' lists, not copies of cards.
std::vector<LaneCards> lane_cards(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                                  const std::vector<BoardAgent>& agents, const std::vector<const std::string*>* lane_spaces) {
  // First each card's lane, then the lists made at their final sizes: the lanes grow with the
  // spaces, and growing each of their lists card by card costs more than the cards themselves.
  constexpr std::uint32_t kNoLane = std::numeric_limits<std::uint32_t>::max();
  std::vector<const std::string*> spaces;  // per lane; null for "No space"
  std::unordered_map<std::string_view, std::uint32_t> at;
  std::uint32_t no_space = kNoLane;
  std::vector<std::uint32_t> lane_of;  // per card, columns and lists in order
  std::size_t total = 0;
  for (const BoardColumn& c : columns) total += c.cards.size() + c.idle.size();
  lane_of.reserve(total);
  // The issues' spaces read in the issues' order, not the cards': the cards stand sorted, and
  // looking their issues up one by one jumps across all the records.
  std::vector<const std::string*> found;
  if (!lane_spaces) {
    // Marks the issues whose links matter, leaving out cards whose lane comes from an agent, so
    // the pass below reads just the records it needs.
    std::vector<char> wanted(issues.size(), 0);
    for (const BoardColumn& c : columns)
      for (const auto* list : {&c.cards, &c.idle})
        for (const BoardCard& card : *list)
          if (!by_agent(card, agents) && card.issue && *card.issue < issues.size()) wanted[*card.issue] = 1;
    found.assign(issues.size(), nullptr);
    for (std::size_t i = 0; i < issues.size(); ++i)
      if (wanted[i]) found[i] = issue_space(issues[i]);
  }
  const std::vector<const std::string*>& space_of = lane_spaces ? *lane_spaces : found;
  for (const BoardColumn& c : columns)
    for (const auto* list : {&c.cards, &c.idle})
      for (const BoardCard& card : *list) {
        const std::string* space = by_agent(card, agents) ? &agents[card.agents.front()].space_id
                                   : card.issue && *card.issue < issues.size() ? space_of[*card.issue]
                                                                               : nullptr;
        std::uint32_t lane;
        if (!space) {
          if (no_space == kNoLane) {
            no_space = static_cast<std::uint32_t>(spaces.size());
            spaces.push_back(nullptr);
          }
          lane = no_space;
        } else {
          // For a space already seen, emplace changes nothing and returns the entry with its lane
          // number; a new one takes the next number.
          auto [it, fresh] = at.emplace(*space, static_cast<std::uint32_t>(spaces.size()));
          if (fresh) spaces.push_back(space);
          lane = it->second;
        }
        lane_of.push_back(lane);
      }
  const std::size_t ncol = columns.size(), nlanes = spaces.size();
  // Every space before "No space", each in the order the cards first show it.
  std::vector<std::uint32_t> place(nlanes);
  {
    // With lanes A, none, B found in that order, A gets place 0, B place 1 and the lane without a
    // space place 2.
    std::uint32_t next = 0;
    for (std::uint32_t l = 0; l < nlanes; ++l)
      if (l != no_space) place[l] = next++;
    if (no_space != kNoLane) place[no_space] = next;
  }
  // One flat table with two slots per lane and column, main then idle. With six columns, the idle
  // list of lane 1 in column 3 is at (1 * 6 + 3) * 2 + 1 = 19. Lanes are numbered by final place,
  // not by the order they were found in.
  std::vector<std::uint32_t> counts(nlanes * ncol * 2, 0);
  // `lane_of` holds no card ids; `k` finds a card's lane purely by walking columns, main list,
  // then idle list, in the order it was filled. This loop and the last one must both keep that
  // order.
  std::size_t k = 0;
  for (std::size_t c = 0; c < ncol; ++c)
    for (std::size_t idle = 0; idle < 2; ++idle) {
      const std::size_t n = idle ? columns[c].idle.size() : columns[c].cards.size();
      for (std::size_t i = 0; i < n; ++i) ++counts[(place[lane_of[k++]] * ncol + c) * 2 + idle];
    }
  std::vector<LaneCards> out(nlanes);
  for (std::uint32_t l = 0; l < nlanes; ++l) {
    LaneCards& lane = out[place[l]];
    if (spaces[l]) lane.lane = {LaneKey::Kind::Space, *spaces[l]};
    else lane.lane = {LaneKey::Kind::NoSpace, {}};
  }
  for (std::size_t l = 0; l < nlanes; ++l) {
    out[l].cards.resize(ncol);
    out[l].idle.resize(ncol);
    for (std::size_t c = 0; c < ncol; ++c) {
      out[l].cards[c].reserve(counts[(l * ncol + c) * 2]);
      out[l].idle[c].reserve(counts[(l * ncol + c) * 2 + 1]);
    }
  }
  k = 0;
  for (std::size_t c = 0; c < ncol; ++c)
    for (std::size_t idle = 0; idle < 2; ++idle) {
      const std::size_t n = idle ? columns[c].idle.size() : columns[c].cards.size();
      for (std::size_t i = 0; i < n; ++i) {
        LaneCards& lane = out[place[lane_of[k++]]];
        (idle ? lane.idle : lane.cards)[c].push_back(i);
      }
    }
  return out;
}

// A column is treated as one run, main cards and then idle ones, so Down passes from the last main
// card to the first idle one. With nothing selected, or a selected id that is gone, the answer is
// the board's first card whatever the direction; an empty board gives none.
std::optional<std::string> next_card(const std::vector<BoardColumn>& columns, const std::optional<std::string>& selected, Direction d) {
  std::vector<std::vector<const BoardCard*>> cols;
  for (const BoardColumn& c : columns) {
    std::vector<const BoardCard*> list;
    for (const BoardCard& k : c.cards) list.push_back(&k);
    for (const BoardCard& k : c.idle) list.push_back(&k);
    cols.push_back(std::move(list));
  }
  std::optional<std::pair<std::size_t, std::size_t>> at;
  const BoardCard* first = nullptr;
  for (std::size_t c = 0; c < cols.size(); ++c)
    for (std::size_t i = 0; i < cols[c].size(); ++i) {
      if (!first) first = cols[c][i];
      if (selected && cols[c][i]->id == *selected && !at) at = std::make_pair(c, i);
    }
  if (!first) return std::nullopt;
  if (!at) return first->id;
  auto [c, i] = *at;
  switch (d) {
    case Direction::Down: return cols[c][std::min(i + 1, cols[c].size() - 1)]->id;
    case Direction::Up: return cols[c][i == 0 ? 0 : i - 1]->id;
    case Direction::Left:
    case Direction::Right: {
      const int step = d == Direction::Left ? -1 : 1;
      // Empty columns are skipped and the row is clamped to the new column: from row 4 into a
      // column of two cards lands on row 1. If no column on that side has cards, the selection
      // stays.
      for (int k = static_cast<int>(c) + step; k >= 0 && k < static_cast<int>(cols.size()); k += step)
        if (!cols[k].empty()) return cols[k][std::min(i, cols[k].size() - 1)]->id;
      return cols[c][i]->id;
    }
  }
  return cols[c][i]->id;
}

// A card can be dropped if it has an issue and none of its agents is live or has a pull request;
// such agents take part in placing the card, so a new status alone might not move it.
DropAction drop_action(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                       const std::vector<BoardAgent>& agents, const std::string& card_id, std::size_t target) {
  const BoardCard* card = find_card(columns, card_id);
  const api::IssueEntry* issue = card ? issue_of(*card, issues) : nullptr;
  if (!card || !issue) return {};
  for (std::size_t a : card->agents)
    if (a < agents.size() && (agents[a].live() || agents[a].has_pull_request)) return {};
  // The column is worked out as on the board, so dropping a card where it already belongs just
  // reorders it. An InProgress issue without agents stands in Working, and a drop there starts no
  // agent.
  if (auto placed = place_issue(issue->status, pairs_of(*card, agents)); placed && placed->column == target)
    return {DropAction::Kind::Reorder, issue->status, false};
  // Needs you has no case and ends in the default: no issue status leads to that column, just an
  // agent in the matching bucket.
  switch (target) {
    case Backlog: return {DropAction::Kind::SetStatus, api::IssueStatus::Backlog, false};
    case Todo: return {DropAction::Kind::SetStatus, api::IssueStatus::Todo, false};
    case Working: return {DropAction::Kind::StartAgent, issue->status, false};
    case InReview: return {DropAction::Kind::SetStatus, api::IssueStatus::InReview, false};
    case Done: return {DropAction::Kind::SetStatus, api::IssueStatus::Done, true};
    default: return {};
  }
}

// Keeps the card's own priority if it lies between the neighbours' ranks, ends included; a missing
// neighbour sets no bound. Otherwise the lower neighbour's is taken, or the upper one's at the end
// of the list. A Low card (3) dropped between Urgent (0) and High (1) becomes High.
api::IssuePriority priority_between(api::IssuePriority own, std::optional<api::IssuePriority> above,
                                    std::optional<api::IssuePriority> below) {
  const int r = priority_rank(own);
  const bool fits_above = !above || priority_rank(*above) <= r;
  const bool fits_below = !below || priority_rank(*below) >= r;
  if (fits_above && fits_below) return own;
  if (below) return *below;
  return above ? *above : own;
}

std::vector<std::string> default_tool_seats(const std::optional<api::AgentOptionsCatalog>& catalog) {
  std::vector<std::string> out;
  if (catalog)
    for (const auto& account : catalog->seats)
      if (account.tool == catalog->default_tool) out.push_back(account.seat);
  return out;
}

// Counts the live agents on each seat of the default tool. The strict comparison leaves a tie with
// the seat listed first; without a catalog or a seat for that tool there is no result.
std::optional<std::string> least_busy_seat(const std::optional<api::AgentOptionsCatalog>& catalog,
                                           const std::vector<BoardAgent>& agents) {
  if (!catalog) return std::nullopt;
  const api::SeatAccount* best = nullptr;
  std::size_t fewest = 0;
  for (const auto& account : catalog->seats) {
    if (account.tool != catalog->default_tool) continue;
    std::size_t n = 0;
    for (const BoardAgent& a : agents) n += a.live() && a.seat == account.seat ? 1 : 0;
    if (!best || n < fewest) {
      best = &account;
      fewest = n;
    }
  }
  if (!best) return std::nullopt;
  return best->seat;
}

// Works out where the card lands, then takes the kind of plan from `drop_action`. A default plan
// comes back if the card is gone, has no issue, or the column does not exist. Without `place` the
// card goes to the end of the list.
DropPlan plan_drop(const std::vector<BoardColumn>& columns, const std::vector<api::IssueEntry>& issues,
                   const std::vector<BoardAgent>& agents, const std::string& card_id, std::size_t column,
                   const std::optional<std::pair<LaneKey, std::size_t>>& place) {
  DropPlan plan;
  const BoardCard* card = find_card(columns, card_id);
  const api::IssueEntry* issue = card ? issue_of(*card, issues) : nullptr;
  if (!issue || column >= columns.size()) return plan;
  plan.issue_id = issue->id;
  // The lane's main list without the dragged card; the shown index counts the dragged card.
  const LaneKey lane = place ? place->first : LaneKey{};
  std::vector<BoardCard> rest = cards_in_lane(columns[column].cards, lane, issues, agents);
  std::optional<std::size_t> was;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (rest[i].id == card_id) was = i;
  if (was) rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*was));
  const std::size_t n = rest.size();
  // The position counts the dragged card, so a place behind it shifts by one once the card is
  // taken out. In A, B, C, dragging A to place 2 leaves B, C and turns 2 into 1, which is before
  // C.
  std::size_t at = place ? std::min(place->second, n + (was ? 1 : 0)) : n;
  if (was && *was < at) --at;
  at = std::min(at, n);
  auto issue_at = [&](std::size_t i) { return i < n ? issue_of(rest[i], issues) : nullptr; };
  if (const api::IssueEntry* before = issue_at(at)) plan.before_id = before->id;
  switch (DropAction action = drop_action(columns, issues, agents, card_id, column); action.kind) {
    case DropAction::Kind::NotAllowed: return DropPlan{};
    case DropAction::Kind::StartAgent:
      plan.kind = DropPlan::Kind::StartAgent;
      plan.before_id.reset();
      return plan;
    case DropAction::Kind::Reorder:
      plan.kind = DropPlan::Kind::Save;
      // These two columns sort by priority before position, so a new position alone would not
      // hold: the card takes on a priority that fits its neighbours. The plan names it just when
      // it differs.
      if (column == Backlog || column == Todo) {
        const api::IssueEntry* above = at > 0 ? issue_at(at - 1) : nullptr;
        const api::IssueEntry* below = issue_at(at);
        api::IssuePriority p = priority_between(issue->priority, above ? std::optional(above->priority) : std::nullopt,
                                                below ? std::optional(below->priority) : std::nullopt);
        if (p != issue->priority) plan.priority = p;
      }
      return plan;
    case DropAction::Kind::SetStatus:
      if (action.confirm) {
        plan.kind = DropPlan::Kind::AskDone;
        plan.before_id.reset();
        return plan;
      }
      plan.kind = DropPlan::Kind::Save;
      plan.status = action.status;
      return plan;
  }
  return DropPlan{};
}

// A limit of zero is treated like none, which also keeps the division below from dividing by zero.
// The warning starts at 80 percent: 8 of 10 agents warn, 7 do not.
RunningText running_text(std::size_t live, std::optional<std::uint32_t> limit) {
  const std::string n = std::to_string(live);
  if (!limit || *limit == 0) return {n + " running", std::nullopt, false};
  const std::string l = std::to_string(*limit);
  const bool warn = static_cast<double>(live) / static_cast<double>(*limit) >= 0.8;
  return {n + " of " + l + " agents running",
          n + " live agent" + (live == 1 ? "" : "s") + " of the " + l + " this host allows at once" + (warn ? ": close to the limit" : ""),
          warn};
}

std::string done_title(const api::IssueEntry& issue) { return "Finish " + issue.identifier + "?"; }

// The first pull request link decides the text, and its URL the forge's wording; further links are
// not read. With `studio` set the noun is replaced, but the number prefix still follows the forge.
std::string done_message(const api::IssueEntry& issue, bool studio) {
  for (const api::IssueLink& link : issue.links)
    if (const auto* pr = std::get_if<api::IssuePrLink>(&link)) {
      const review_wording::ReviewWording& words = forge::is_gitlab_url(pr->url) ? review_wording::kGitLab : review_wording::kGitHub;
      const std::string noun = studio ? std::string("update to review") : std::string(words.noun);
      return "Its " + noun + " " + std::string(words.number_prefix) + std::to_string(pr->number) +
             " should be merged or closed on the forge first.";
    }
  return "Was its work merged, or is it closed without it?";
}

// Reports 1 for agents that changed to Needs you, 0 for Working and 2 for the other buckets. A new
// agent gives 1 or 0, and nothing if it is inactive; one that vanished is not reported. An empty
// `before` gives no changes, so a first load does not mark the whole list as new.
std::vector<std::pair<std::string, int>> state_changes(const std::vector<std::pair<std::string, AgentBucket>>& before,
                                                       const std::vector<std::pair<std::string, AgentBucket>>& now) {
  std::vector<std::pair<std::string, int>> out;
  if (before.empty()) return out;
  std::unordered_map<std::string, AgentBucket> was;
  for (const auto& [id, b] : before) was[id] = b;
  for (const auto& [id, b] : now) {
    auto it = was.find(id);
    if (it != was.end()) {
      if (it->second == b) continue;
      out.emplace_back(id, b == AgentBucket::NeedsYou ? 1 : b == AgentBucket::Working ? 0 : 2);
    } else if (b != AgentBucket::Inactive) {
      out.emplace_back(id, b == AgentBucket::NeedsYou ? 1 : 0);
    }
  }
  return out;
}

// The first pass keys cards that are new or changed column; the second gives main cards still
// without a key the kind of their first changed agent. Old places come from `was` if given, else
// from `card_columns`; with neither there is nothing to compare and the result is empty.
std::vector<std::pair<std::string, int>> motion_keys(const std::optional<CardColumns>& card_columns,
                                                     const std::vector<BoardColumn>& columns,
                                                     const std::vector<std::pair<std::string, int>>& changes,
                                                     const std::vector<BoardAgent>& agents,
                                                     const std::vector<BoardColumn>* was) {
  std::vector<std::pair<std::string, int>> out;
  if (!card_columns && !was) return out;
  std::optional<CardColumns> made;
  // The map from `was` is built on the first lookup, so a board whose cards are all in step never
  // pays for it.
  auto column_of = [&](const std::string& id) -> std::optional<std::size_t> {
    if (was && !made) made = agent_board::card_columns(*was);
    const CardColumns& map = was ? *made : *card_columns;
    auto it = map.find(id);
    return it == map.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  };
  std::unordered_set<std::string_view> keyed;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // The card next in step in the same column before; a lookup in the map jumps across it.
    const BoardColumn* before = was && c < was->size() ? &(*was)[c] : nullptr;
    std::size_t step = 0;
    const std::size_t steps = before ? before->cards.size() + before->idle.size() : 0;
    // The step moves on a match alone. From A, B, C to A, X, B, C, X misses and is looked up,
    // while B and C still match. Where a card has left the column, the step stays on it and the
    // cards after it go through the lookup.
    auto in_step = [&](const std::string& id) {
      if (step >= steps) return false;
      const std::size_t main = before->cards.size();
      if ((step < main ? before->cards[step].id : before->idle[step - main].id) != id) return false;
      ++step;
      return true;
    };
    for (const auto* list : {&columns[c].cards, &columns[c].idle})
      for (const BoardCard& k : *list) {
        if (in_step(k.id) || column_of(k.id) == c) continue;
        out.emplace_back(k.id, c == NeedsYou ? 1 : (c == InReview || c == Done) ? 2 : 0);
        keyed.insert(k.id);
      }
  }
  if (changes.empty()) return out;
  std::unordered_map<std::string_view, int> changed;
  for (const auto& [id, kind] : changes) changed.emplace(id, kind);
  for (const BoardColumn& col : columns)
    for (const BoardCard& k : col.cards) {
      if (keyed.contains(k.id)) continue;
      for (std::size_t a : k.agents)
        if (a < agents.size())
          if (auto it = changed.find(agents[a].id); it != changed.end()) {
            out.emplace_back(k.id, it->second);
            keyed.insert(k.id);
            break;
          }
    }
  return out;
}

}  // namespace agent_board
