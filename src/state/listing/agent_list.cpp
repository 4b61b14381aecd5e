/*
 * Derives the agents list in two stages. derive_agent_list makes a base when none is handed in,
 * compares it with the previous one to report new, moved and vanished agents, and then makes the
 * view in either case. The base fixes the order and notes for each row which list its record sits
 * in and at what index; the view filters, sorts and folds those rows into sections. Because rows
 * refer to records by index, a base has to be viewed with the same feeds and archived list it was
 * made from.
 */
#include "state/listing/agent_list.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace listing {

Item item_of(Source source, std::size_t index) {
  Item i;
  i.source = source;
  i.index = index;
  return i;
}

std::size_t items_signature(const std::vector<Item>& items) {
  std::size_t signature = items.size();
  for (const auto& i : items) signature = items_signature_add(signature, i);
  return signature;
}

std::vector<const api::ConversationSummary*> listed_conversations(const Feeds& feeds, const ArchivedList& archived, bool history,
                                                                  std::vector<std::uint32_t>* spaces_out) {
  std::unordered_map<std::string_view, std::uint32_t> spaces;  // the first space of an id
  // emplace keeps the first entry, so a repeated id keeps its first position, and the descendants
  // added next cannot turn a listed space into kInChildSpace. The keys are views of the feeds'
  // strings.
  for (std::size_t i = 0; i < feeds.spaces.size(); ++i) spaces.emplace(feeds.spaces[i].id, static_cast<std::uint32_t>(i));
  // A worktree space's agents are the page's too; they are placed by their own space's id.
  for (const auto& top : feeds.spaces)
    for (const auto* d : top.descendants()) spaces.emplace(d->id, kInChildSpace);
  std::vector<const api::ConversationSummary*> out;
  if (spaces.empty()) return out;
  // Sorted by keys held beside the pointers: the records are large and far apart.
  struct Keyed {
    std::int64_t time;
    const api::ConversationSummary* c;
    std::uint32_t space;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(feeds.conversations.size());
  for (const auto& c : feeds.conversations)
    if (auto s = spaces.find(c.space_id); s != spaces.end()) keyed.push_back({c.last_activity_at, &c, s->second});
  if (history) {
    // Holds the ids of all live conversations, including those outside the listed spaces, so an
    // archived record never appears beside or instead of a live one with the same id.
    std::unordered_set<std::string_view> live;
    for (const auto& c : feeds.conversations) live.insert(c.id);
    for (const auto& c : archived)
      if (auto s = spaces.find(c.space_id); s != spaces.end() && !live.count(c.id)) keyed.push_back({c.last_activity_at, &c, s->second});
  }
  sort_newest_first(keyed, [](const Keyed& k) { return k.time; });
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.c);
  // Filled from the same sorted sequence as `out`, so position i means the same conversation in
  // both.
  if (spaces_out) {
    spaces_out->clear();
    spaces_out->reserve(keyed.size());
    for (const auto& k : keyed) spaces_out->push_back(k.space);
  }
  return out;
}

namespace {

// Meant for Live and Archived items only: any source but Live reads the archived list. An index
// past the end gives null.
const api::ConversationSummary* conversation_of(const Item& item, const Feeds& feeds, const ArchivedList& archived) {
  const auto& list = item.source == Source::Live ? feeds.conversations : archived;
  return item.index < list.size() ? &list[item.index] : nullptr;
}

// One value per column of the agents table, in the order of its heads.
std::vector<SortValue> sort_values(const AgentListBase& base, std::size_t at, const Feeds& feeds, const ArchivedList& archived,
                                   bool workspace) {
  const Item& item = base.items[at];
  const AgentFacts& f = base.agents.facts[at];
  std::vector<SortValue> v;
  auto place = [&] {
    // An agent without a known place still adds an empty value per column, since columns are found
    // by position. The workspace column exists only when workspaces are shown; without it, every
    // later column moves up by one.
    const AgentPlace* p = base.agents.place_of(f);
    if (workspace) v.emplace_back(p && p->workspace ? text_value(p->workspace->second) : SortValue(SortEmpty{}));
    v.emplace_back(p ? text_value(p->root_label) : SortValue(SortEmpty{}));
    v.emplace_back(p && p->branch ? text_value(*p->branch) : SortValue(SortEmpty{}));
  };
  if (item.source == Source::Shell) {
    if (item.index >= feeds.shell_agents.size()) return v;
    const auto activity = feeds.shell_agents[item.index].activity;
    // Shares its column with status_rank of the conversations below, so the two scales are
    // compared with each other when the list is sorted by state.
    v.emplace_back(activity == api::AgentActivity::Idle ? 3.0 : activity == api::AgentActivity::Working ? 1.0 : 0.0);
    v.emplace_back(SortEmpty{});
    v.emplace_back(text_value(std::string(f.entry.title)));
    place();
    v.emplace_back(SortValue(std::string(f.entry.detail)));
    // Shell agents have no steps and no activity time here; the empty values hold those two
    // columns.
    v.emplace_back(SortEmpty{});
    v.emplace_back(SortEmpty{});
    return v;
  }
  const auto* c = conversation_of(item, feeds, archived);
  if (!c) return v;
  v.emplace_back(status_rank(*c));
  v.emplace_back(SortEmpty{});
  v.emplace_back(text_value(display_title(*c)));
  place();
  v.emplace_back(text_value(last_action_text(*c)));
  std::size_t done = 0;
  for (const auto& s : c->steps) done += s.done ? 1 : 0;
  // One of three steps done becomes the pair (1, 3). No steps at all is an empty value, not 0 of
  // 0.
  v.emplace_back(c->steps.empty() ? SortValue(SortEmpty{}) : SortValue(SortPair{double(done), double(c->steps.size())}));
  v.emplace_back(static_cast<double>(c->last_activity_at));
  return v;
}

// Gathers the conversations and shell agents of the listed spaces, has agent_order arrange them,
// builds the agents' facts in that order, and last traces each row back to its record. Inputs are
// numbered with the conversations first and the shell agents after them; the index arithmetic
// below depends on that.
std::shared_ptr<const AgentListBase> make_base(const AgentListInput& in) {
  const Feeds& feeds = *in.feeds;
  auto made = std::make_shared<AgentListBase>();
  made->feeds = in.feeds;
  made->archived = in.archived;
  AgentScope scope;
  scope.spaces = &feeds.spaces;
  scope.conversations = listed_conversations(feeds, *in.archived, in.key.history, &scope.conversation_spaces);
  std::unordered_set<std::string_view> space_ids;
  for (const auto& s : feeds.spaces)
    for (const auto* d : s.descendants()) space_ids.insert(d->id);
  for (const auto& a : feeds.shell_agents)
    if (space_ids.count(a.space_id)) {
      // Shells and titles are pushed together, so one position serves both lists.
      scope.shells.push_back(&a);
      scope.shell_titles.push_back(shell_title(a, in.shell_label ? in.shell_label(a) : a.tool));
    }
  scope.pull_groups = &feeds.pull_request_groups;
  scope.workspace_of_space = &feeds.workspace_of_space;
  scope.workspace_names = feeds.workspace_names ? &*feeds.workspace_names : nullptr;
  scope.workspaces_shown = in.key.workspaces_shown;
  scope.provider_label = in.provider_label;

  OrderInputs inputs = agent_order_inputs(scope.conversations, scope.shells, scope.shell_titles, feeds.spaces);
  static const agent_order::AgentOrderMemory kNone;
  // An agent stands under its opener only within one state: the sections are by state.
  auto rows = agent_order::order(inputs.items, in.previous ? in.previous->memory : kNone, false);
  made->memory = agent_order::remembered_order(rows, inputs.items);
  scope.inputs.reserve(rows.size());
  for (const auto& r : rows) scope.inputs.push_back(r.index);
  scope.views = &inputs.items;
  made->agents = agent_base(scope, agent_order_items(rows, inputs));
  made->ids = std::move(inputs.ids);  // the whole deque: its strings stay where the rows view them

  // Where each row's record sits: the live list, the archived one, the shell agents. The order's
  // rows are the inputs' (conversations, then shell agents) by position.
  const auto& order = made->agents.order;
  // New items have the source Header. A row that the loop below cannot trace keeps it, and
  // agent_view leaves such a row out.
  made->items.resize(order.size());
  const api::ConversationSummary* live = feeds.conversations.data();
  const api::ConversationSummary* gone = in.archived->data();
  const api::ShellAgent* shells = feeds.shell_agents.data();
  for (std::size_t i = 0; i < order.size() && i < rows.size(); ++i) {
    const std::size_t input = rows[i].index;
    // With two conversations and one shell agent, inputs 0 and 1 are conversations and input 2 is
    // shells[0]. The pointers lead into the feeds' own vectors, so subtracting the start of the
    // vector gives the index: a record at live + 4 is Live, index 4.
    if (input < scope.conversations.size()) {
      const auto* c = scope.conversations[input];
      // std::less: the two lists are unrelated arrays.
      const bool is_live = !std::less<>{}(c, live) && std::less<>{}(c, live + feeds.conversations.size());
      made->items[i] = is_live ? item_of(Source::Live, static_cast<std::size_t>(c - live))
                               : item_of(Source::Archived, static_cast<std::size_t>(c - gone));
    } else if (input - scope.conversations.size() < scope.shells.size()) {
      made->items[i] = item_of(Source::Shell, static_cast<std::size_t>(scope.shells[input - scope.conversations.size()] - shells));
    }
    // Ended agents count only with the history. agent_view counts its shown rows by the same rule,
    // so the two numbers can stand side by side.
    made->listed += (in.key.history || order[i].state != AgentState::Ended) ? 1 : 0;
  }
  return made;
}

}  // namespace

// Works through three levels of positions: `shown` holds positions in v.rows, a row's `at` is its
// position in the base, and the base's item there names the record. Sorting only permutes `shown`;
// v.rows stays in the base's order.
AgentView agent_view(const AgentListBase& base, const Feeds& feeds, const ArchivedList& archived, const AgentViewKey& key) {
  AgentView v;
  AgentFilter eff = effective_agent_filter(key.filter, base.agents.options, key.workspaces_shown);
  v.filtering = agent_filter_active(eff);
  v.rows = filter_agent_rows(base.agents, eff);
  for (const auto& r : v.rows) v.shown += (key.history || r.state != AgentState::Ended) ? 1 : 0;

  std::vector<std::size_t> shown(v.rows.size());
  // Starts as the identity, which is the final order when no sort is chosen.
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = i;
  if (key.sort.direction != SortDirection::None) {
    std::vector<std::vector<SortValue>> values;
    values.reserve(v.rows.size());
    std::vector<agent_order::AgentOrderRow> order;
    order.reserve(v.rows.size());
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
      values.push_back(sort_values(base, v.rows[i].at, feeds, archived, key.workspaces_shown));
      // The row's index equals its position in `values`, which is how the comparison below finds
      // the sort values. The state is carried over by number, so AgentState and AgentBucket have
      // to be numbered alike.
      order.push_back({std::nullopt, i, v.rows[i].depth, static_cast<agent_order::AgentBucket>(v.rows[i].state)});
    }
    auto nested = agent_order::nest_by_depth(order, [&](std::size_t a, std::size_t b) {
      return sort_value_cmp(value_at(values[a], key.sort.column), value_at(values[b], key.sort.column), key.sort.direction);
    });
    for (std::size_t i = 0; i < nested.size(); ++i) shown[i] = nested[i].index;
  }
  std::vector<std::pair<std::uint32_t, AgentState>> runs;
  runs.reserve(shown.size());
  for (std::size_t i : shown) runs.emplace_back(v.rows[i].depth, v.rows[i].state);
  std::optional<std::size_t> chosen;
  if (eff.state) chosen = agent_state_index(*eff.state);
  v.items.reserve(shown.size() + 4);
  for (const auto& s : group_runs(runs)) {
    const auto n = static_cast<std::size_t>(s.state);
    // A state picked in the filter opens its section even if the user folded it; otherwise the
    // filter's only result could be a closed head.
    bool folded = !(chosen && *chosen == n) && key.folded[n];
    Item header;
    header.state = s.state;
    // Set before the fold is looked at, so a folded section still tells how many rows it holds.
    header.count = s.items.size();
    header.open = !folded;
    v.items.push_back(header);
    if (folded) continue;
    for (std::size_t i : s.items) {
      // Section items are positions in `runs`, which runs parallel to `shown`. With shown = {2, 0,
      // 1}, position 0 leads to v.rows[2].
      const AgentRow& row = v.rows[shown[i]];
      const Item& from = base.items[row.at];
      if (from.source == Source::Header) continue;
      // A copy: depth and origin belong to this view, while the base is shared and must not
      // change.
      Item item = from;
      item.depth = row.depth;
      item.origin = row.origin ? std::make_shared<const std::string>(*row.origin) : nullptr;
      v.items.push_back(std::move(item));
    }
  }
  v.signature = items_signature(v.items);
  return v;
}

AgentListResult derive_agent_list(const AgentListInput& in) {
  AgentListResult out;
  out.seq = in.seq;
  out.feeds = in.feeds;
  out.archived = in.archived;
  out.base = in.base;
  // With a base handed in, only the view changes, and fresh, moved and vanished keep their empty
  // defaults.
  if (!out.base) {
    out.base = make_base(in);
    const auto& order = out.base->agents.order;
    // Records pushed again unchanged (the common refresh) leave every row where it was.
    const bool same = in.previous && in.previous->agents.order == order;
    // Without a previous list, or with an empty one, nothing is reported as fresh; otherwise the
    // first load would mark every agent as new.
    if (!same && in.previous && !in.previous->agents.order.empty()) {
      std::unordered_set<std::string_view> known;
      for (const auto& i : in.previous->agents.order) known.insert(i.id);
      for (const auto& i : order)
        if (!known.count(i.id)) out.fresh.emplace_back(i.id, i.state == AgentState::NeedsYou ? 1 : 0);
    }
    AgentFilter eff = effective_agent_filter(in.key.filter, out.base->agents.options, in.key.workspaces_shown);
    // The offsets are worked out from the bases' full orders. They match what is drawn only while
    // no filter or sort is active, so moves are reported only then.
    if (!same && in.previous && !agent_filter_active(eff) && in.key.sort.direction == SortDirection::None) {
      auto folded = [&](AgentState s) { return in.key.folded[static_cast<std::size_t>(s)]; };
      out.moved = moved_rows(row_offsets(in.previous->agents.order, folded), row_offsets(order, folded));
    }
    // Only the list with history shows archived records, so only there does a lost conversation
    // matter. The pointer comparison skips the id search when the feeds are the same object.
    if (in.key.history && in.previous_feeds && in.previous_feeds != in.feeds && !in.previous_feeds->conversations.empty()) {
      std::unordered_set<std::string_view> now;
      for (const auto& c : in.feeds->conversations) now.insert(c.id);
      for (const auto& c : in.previous_feeds->conversations)
        if (!now.count(c.id)) out.vanished = true;
    }
  }
  out.view = std::make_shared<const AgentView>(agent_view(*out.base, *in.feeds, *in.archived, in.key));
  return out;
}

}  // namespace listing
