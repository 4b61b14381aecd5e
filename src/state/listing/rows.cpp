/*
 * Turns conversations, shell agents, pull requests and documents into the rows of a listing page,
 * with their order, filters, menus and search texts. For agents, agent_order_inputs prepares the
 * items to be ordered, agent_order_items turns the ordered rows back into items with a depth and
 * an origin, and agent_base gathers the facts, menu options and lower-cased search text that
 * filter_agent_rows reads; derive_agents runs those last steps in turn. Pull requests go through
 * build_pull_rows once and then order_pull_rows for each sort or filter. Nothing is stored between
 * calls, but many results are views, pointers or positions into the records or buffers they came
 * from, so those must stay alive and unchanged while the results are used.
 */
#include "state/listing/rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>
#include <unordered_map>

#include "state/sidebar/agents_section.h"
#include "state/forge_wording.h"
#include "base/unicode_text.h"

namespace listing {

namespace {

// `text` copied to the end of the last of `chunks`, or of a new one: the chunks never grow past
// what they reserved, so every view of them stays where it is.
std::string_view keep(std::deque<std::string>& chunks, std::string_view text) {
  // A chunk holds at least 65536 bytes. A longer text gets a chunk reserved at its own size, so a
  // text is never split over two chunks.
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  if (text.empty()) return {};
  // The test is on the room left, not on the length: appending past the capacity would reallocate
  // the chunk and leave the earlier views dangling. What remains of a chunk that is too full is
  // given up.
  if (chunks.empty() || chunks.back().capacity() - chunks.back().size() < text.size())
    chunks.emplace_back().reserve(std::max(kChunk, text.size()));
  std::string& chunk = chunks.back();
  const std::size_t at = chunk.size();
  chunk.append(text);
  return std::string_view(chunk).substr(at, text.size());
}

// The pane counts from zero and is shown from one, and the first pane adds nothing: number 3 with
// pane 0 gives "Tab 3", with pane 1 "Tab 3 › 2". The sum is made in 64 bits so that the largest
// pane does not wrap to 0.
std::string numbered_label(std::uint32_t number, std::uint32_t pane) {
  std::string out = "Tab " + std::to_string(number);
  if (pane != 0) out += " \u203a " + std::to_string(std::uint64_t{pane} + 1);
  return out;
}

// Depth first, each space before its children, and the first match wins. The pointer leads into
// `spaces`; null means that the id is nowhere in the tree.
const api::SpaceSummary* find_in(const std::vector<api::SpaceSummary>& spaces, std::string_view id) {
  for (const auto& s : spaces) {
    if (s.id == id) return &s;
    if (const auto* c = find_in(s.children, id)) return c;
  }
  return nullptr;
}

// `root` is handed down unchanged, so a space at any depth keeps the top space it hangs under. The
// keys are views of the ids in the records, which must outlive the map.
void index_places(const api::SpaceSummary& root, const api::SpaceSummary& space,
                  std::unordered_map<std::string_view, SpacePlace>& out) {
  // A repeated id keeps its first place, but its children are still walked, as they may have ids
  // of their own.
  if (!out.contains(space.id)) {
    SpacePlace p;
    p.root = &root;
    p.space = &space;
    if (space.git && space.git->branch) p.branch = *space.git->branch;
    out.emplace(space.id, std::move(p));
  }
  for (const auto& c : space.children) index_places(root, c, out);
}

// Every space and child space by id, in the order find_with_root searches (the first found
// wins): one pass for all the rows instead of a search of every space for each.
std::unordered_map<std::string_view, SpacePlace> places_by_id(const std::vector<api::SpaceSummary>& spaces) {
  std::unordered_map<std::string_view, SpacePlace> out;
  for (const auto& top : spaces) index_places(top, top, out);
  return out;
}

// First found wins; then a stable sort by lower-cased label.
template <class T, class Label>
void dedupe_sort(std::vector<T>& v, Label label) {
  // Labels that differ only in case compare equal and keep the order in which they were added.
  std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) {
    return unicode_text::to_lower(label(a)) < unicode_text::to_lower(label(b));
  });
}

bool has_value(const std::vector<FilterOption>& options, const std::string& value) {
  for (const auto& o : options)
    if (o.value == value) return true;
  return false;
}

}  // namespace

// The branch is that of the space found, not of its root, so a child without git has no branch
// even when its root has one. The place points into `spaces`.
std::optional<SpacePlace> find_with_root(const std::vector<api::SpaceSummary>& spaces, std::string_view id) {
  for (const auto& top : spaces) {
    const api::SpaceSummary* found = top.id == id ? &top : find_in(top.children, id);
    if (!found) continue;
    SpacePlace p;
    p.root = &top;
    p.space = found;
    if (found->git && found->git->branch) p.branch = *found->git->branch;
    return p;
  }
  return std::nullopt;
}

std::string space_label(const api::SpaceSummary& space) {
  return space.kind == api::SpaceKind::Brain ? std::string("Documents") : space.name;
}

// A tab's label counts only when it was named or numbered; any other source, or no tab, falls back
// to the conversation's title. The result may be empty, which display_title covers.
std::string tab_label(const api::ConversationSummary& c) {
  if (c.tab) {
    if (c.tab->label_source == api::LabelSource::Name) return c.tab->label;
    if (c.tab->label_source == api::LabelSource::Number) return numbered_label(c.tab->number, c.tab->pane);
  }
  return c.title;
}

std::string display_title(const api::ConversationSummary& c) {
  std::string t = tab_label(c);
  if (t.empty()) t = "New conversation";
  return t;  // not a conditional: that would copy the title once more
}

// A name given to the tab wins over its number, and the tool's label is used only when there is
// neither.
std::string shell_title(const api::ShellAgent& a, std::string_view tool_label) {
  if (a.tab_name) return *a.tab_name;
  if (a.numbered) return numbered_label(a.tab_number, a.pane);
  return std::string(tool_label);
}

// The part before the first colon: "tool:2" gives "tool". Without a colon, find returns npos and
// the whole seat is kept.
std::string tool_of(std::string_view seat) { return std::string(seat.substr(0, seat.find(':'))); }

namespace {
// The first tab with that id, each space before its children.
const api::TabSummary* find_tab(const std::vector<api::SpaceSummary>& spaces, const std::string& id) {
  for (const auto& s : spaces) {
    for (const auto& t : s.tabs)
      if (t.id == id) return &t;
    if (const api::TabSummary* t = find_tab(s.children, id)) return t;
  }
  return nullptr;
}
}  // namespace

// Follows the tab to its creator, and the creator to a listed conversation or shell agent, whose
// title is returned. A break anywhere in that chain gives nothing.
std::optional<std::string> origin_title(const std::optional<std::string>& tab_id, const std::vector<api::SpaceSummary>& spaces,
                                        const std::vector<api::ConversationSummary>& conversations,
                                        const std::vector<api::ShellAgent>& shells,
                                        const std::function<std::string(const api::ShellAgent&)>& tool_label) {
  if (!tab_id) return std::nullopt;
  const api::TabSummary* tab = find_tab(spaces, *tab_id);
  if (!tab || !tab->created_by) return std::nullopt;
  const api::Creator& by = *tab->created_by;
  // A creator with a conversation id is sought among the conversations alone: when that one is not
  // listed, the pane id is not tried instead.
  if (by.conversation_id) {
    for (const auto& c : conversations)
      if (c.id == *by.conversation_id) return display_title(c);
    return std::nullopt;
  }
  if (by.pane_id) {
    for (const auto& a : shells)
      if (a.pane_id == *by.pane_id) return shell_title(a, tool_label(a));
  }
  return std::nullopt;
}

// ---- agent order items

std::unordered_map<std::string, std::string> tab_agent_map(const std::vector<const api::ConversationSummary*>& conversations,
                                                           const std::vector<const api::ShellAgent*>& shells) {
  // Shell agents are written after the conversations, so on a shared tab the shell agent replaces
  // the conversation. Among records of one sort the last one wins.
  std::unordered_map<std::string, std::string> out;
  for (const auto* c : conversations)
    if (c->tab) out[c->tab->id] = c->id;
  for (const auto* a : shells) out[a->tab_id] = a->pane_id;
  return out;
}

namespace {
AgentState conversation_state(const api::ConversationSummary& c) {
  // Tested before the activity, so an archived conversation or one with a closed terminal is Ended
  // even if its activity still says Working.
  if (c.archived || !c.terminal_open) return AgentState::Ended;
  switch (c.activity) {
    case api::AgentActivity::Blocked: return AgentState::NeedsYou;
    case api::AgentActivity::Working: return AgentState::Working;
    case api::AgentActivity::Idle: break;
  }
  return AgentState::Idle;
}
// A shell agent has no ended state here: what is neither blocked nor working is Idle.
AgentState shell_state(const api::ShellAgent& a) {
  switch (a.activity) {
    case api::AgentActivity::Blocked: return AgentState::NeedsYou;
    case api::AgentActivity::Working: return AgentState::Working;
    case api::AgentActivity::Idle: break;
  }
  return AgentState::Idle;
}
// emplace keeps the first tab with an id, the same choice find_tab makes. The pointers lead into
// `spaces`.
void collect_tabs(const std::vector<api::SpaceSummary>& spaces, std::unordered_map<std::string, const api::TabSummary*>& out) {
  for (const auto& s : spaces) {
    for (const auto& t : s.tabs) out.emplace(t.id, &t);
    collect_tabs(s.children, out);
  }
}
}  // namespace

// Makes one item per agent, conversations first and shell agents after them. A position in `items`
// is therefore also a position in `titles`, and a shell agent's is its own index plus the number
// of conversations.
OrderInputs agent_order_inputs(const std::vector<const api::ConversationSummary*>& conversations,
                               const std::vector<const api::ShellAgent*>& shells, const std::vector<std::string>& shell_titles,
                               const std::vector<api::SpaceSummary>& spaces) {
  std::unordered_map<std::string, const api::TabSummary*> tabs;
  collect_tabs(spaces, tabs);
  auto by_tab = tab_agent_map(conversations, shells);
  // An opener is looked up among the listed only when a tab names it or it is the agent of a tab:
  // the set holds those, not a copy of every agent's id.
  std::unordered_set<std::string_view> named;
  for (const auto& [id, tab] : tabs)
    if (tab->created_by) {
      const auto& by = *tab->created_by;
      if (by.conversation_id) named.insert(*by.conversation_id);
      else if (by.pane_id) named.insert(*by.pane_id);
    }
  // `keys` is the set of listed agents that creator_of may accept as openers: the agents that hold
  // a tab, and those that a tab names as its creator.
  std::unordered_set<std::string> keys;
  for (const auto& [tab, agent] : by_tab) keys.insert(agent);
  if (!named.empty()) {
    for (const auto* c : conversations)
      if (named.count(c->id)) keys.insert(c->id);
    for (const auto* a : shells)
      if (named.count(a->pane_id)) keys.insert(a->pane_id);
  }
  OrderInputs out;
  out.items.reserve(conversations.size() + shells.size());
  // The item holds only a view, so the opener's string is moved into out.creators to live as long
  // as the items do. Entries there must not be removed or changed while the items are in use.
  auto kept = [&out](std::optional<std::string> opener) -> std::optional<std::string_view> {
    if (!opener) return std::nullopt;
    return out.creators.emplace_back(std::move(*opener));
  };
  for (const auto* c : conversations) {
    auto opener = c->tab ? agents_section::creator_of(c->id, c->tab->id, tabs, by_tab, keys) : std::nullopt;
    const std::string_view id = keep(out.ids, c->id);
    // The state is cast to a bucket by its number, and agent_order_items casts it back, so the two
    // enumerations must keep the same values in the same order.
    out.items.push_back({id, kept(std::move(opener)), c->last_activity_at, static_cast<agent_order::AgentBucket>(conversation_state(*c)),
                         agent_order::id_hash(id)});
  }
  for (const auto* a : shells) {
    auto opener = agents_section::creator_of(a->pane_id, a->tab_id, tabs, by_tab, keys);
    const std::string_view id = keep(out.ids, a->pane_id);
    // A shell agent is given 0 in the place where a conversation gives its time of last activity.
    out.items.push_back({id, kept(std::move(opener)), 0, static_cast<agent_order::AgentBucket>(shell_state(*a)), agent_order::id_hash(id)});
  }
  // A title is read only as the origin of an agent nested under it: made for the openers alone.
  std::unordered_set<std::string_view> openers;
  for (const auto& i : out.items)
    if (i.creator) openers.insert(*i.creator);
  // Sized for every item at once, so a conversation that opened nothing keeps an empty title and
  // the positions still line up.
  out.titles.resize(out.items.size());
  for (std::size_t i = 0; i < conversations.size(); ++i)
    if (openers.count(conversations[i]->id)) out.titles[i] = display_title(*conversations[i]);
  // Shell agents get their titles without the test for openers. When `shell_titles` is shorter
  // than `shells`, the tool's name stands in.
  for (std::size_t i = 0; i < shells.size(); ++i)
    out.titles[conversations.size() + i] = i < shell_titles.size() ? shell_titles[i] : shells[i]->tool;
  return out;
}

// Expects the rows in display order, parents before their children, with r.index pointing into the
// very `inputs` the order was made from.
std::vector<AgentOrderItem> agent_order_items(const std::vector<agent_order::AgentOrderRow>& rows, const OrderInputs& inputs) {
  std::vector<AgentOrderItem> out;
  out.reserve(rows.size());
  // The parent of a nested row is the nearest row above it one level up.
  std::vector<std::size_t> stack;
  for (const auto& r : rows) {
    // Cuts the stack back to the ancestors of this row. With depths 0, 1, 2, 1 the fourth row
    // shrinks it from three entries to one, so its parent is the first row and not the third. The
    // minimum keeps a jump in depth from growing the stack with made-up entries.
    stack.resize(std::min(stack.size(), r.depth));
    AgentOrderItem item;
    item.id = inputs.items[r.index].id;
    item.depth = static_cast<std::uint32_t>(r.depth);
    item.state = static_cast<AgentState>(r.bucket);
    // The top of the stack is the parent, since the row itself is pushed only afterwards. A row at
    // depth 0 gets no origin.
    if (r.depth > 0 && !stack.empty()) item.origin = inputs.titles[stack.back()];
    out.push_back(std::move(item));
    stack.push_back(r.index);
  }
  return out;
}

// ---- agents derivation

std::vector<std::string> query_words(std::string_view query) {
  // A query of nothing but white space gives no words, which matches_words accepts for any text
  // and the filter_active functions count as no filter.
  std::vector<std::string> out;
  std::string lowered = unicode_text::to_lower(unicode_text::trim(query));
  for (std::string_view w : unicode_text::split_white_space(lowered))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

// Each word must occur somewhere, in any order and also inside a longer word: "ain" and "fix" both
// match "fix main". The text must already be lower-cased, as the words are.
bool matches_words(std::string_view lowered, const std::vector<std::string>& words) {
  for (const auto& w : words)
    if (lowered.find(w) == std::string_view::npos) return false;
  return true;
}

// With workspaces shown, the options carry the workspace in their label and are narrowed to the
// chosen one. A space with no known workspace then appears only while none is chosen.
std::vector<FilterOption> agent_space_menu(const AgentOptions& o, bool workspaces_shown, const std::optional<std::string>& workspace) {
  if (!workspaces_shown) return o.space_options;
  std::vector<FilterOption> out;
  for (const auto& s : o.scoped_space_options)
    if (!workspace || s.workspace_id == workspace) out.push_back(s.option);
  return out;
}

// Works on a copy and drops the choices that the menus no longer offer, so that a choice left over
// from earlier data does not empty the list. The caller's filter keeps them.
AgentFilter effective_agent_filter(const AgentFilter& filter, const AgentOptions& o, bool workspaces_shown) {
  AgentFilter out = filter;
  // The workspace is settled before the space, because the menu of spaces depends on it: once a
  // vanished workspace is dropped, the space is checked against the spaces of all workspaces.
  if (out.workspace_id && !(workspaces_shown && has_value(o.workspace_options, *out.workspace_id))) out.workspace_id.reset();
  if (out.space_id && !has_value(agent_space_menu(o, workspaces_shown, out.workspace_id), *out.space_id)) out.space_id.reset();
  if (out.provider && !has_value(o.provider_options, *out.provider)) out.provider.reset();
  return out;
}

// A state counts only if agent_state_index knows its word. filter_agent_rows reads it the same
// way, so an unknown word filters nothing in either place.
bool agent_filter_active(const AgentFilter& f) {
  return !query_words(f.query).empty() || (f.state && agent_state_index(*f.state)) || f.workspace_id || f.space_id ||
         f.provider || f.with_pr;
}

// Gathers what does not depend on the filter, so that a new filter needs only filter_agent_rows.
// `facts` and `search_end` run parallel to `order`. The entries come first, then places, pull
// requests and options, and then the search text, which reads both the entry and the place.
AgentBase agent_base(const AgentScope& scope, std::vector<AgentOrderItem> order) {
  AgentBase d;
  d.order = std::move(order);
  const auto& spaces = *scope.spaces;
  // The texts a row shows and is searched by, copied end to end in the order of the records: the
  // rows after read them there, close together, instead of in records far apart.
  auto conversation_entry = [&d](const api::ConversationSummary& c) {
    AgentEntry e;
    std::string_view title = c.title;
    // Declared outside the branch because `title` may view it until keep has copied the text.
    std::string numbered;
    if (c.tab && c.tab->label_source == api::LabelSource::Name) title = c.tab->label;
    else if (c.tab && c.tab->label_source == api::LabelSource::Number) title = numbered = numbered_label(c.tab->number, c.tab->pane);
    // The literal lives as long as the program, so it needs no copy in the texts.
    e.title = title.empty() ? std::string_view("New conversation") : keep(d.texts, title);
    e.space_id = c.space_id;
    e.provider = keep(d.texts, std::string_view(c.seat).substr(0, c.seat.find(':')));
    // The last action wins whenever it is set, even if it is empty; the summary is used only when
    // there is no last action.
    if (c.last_action) e.detail = keep(d.texts, *c.last_action);
    else if (c.summary) e.detail = keep(d.texts, *c.summary);
    e.from_conversation = true;
    return e;
  };
  auto shell_entry = [&](std::size_t i) {
    const auto* a = scope.shells[i];
    AgentEntry e;
    // Falls back to the tool's name when the scope has fewer titles than shell agents.
    e.title = keep(d.texts, i < scope.shell_titles.size() ? std::string_view(scope.shell_titles[i]) : std::string_view(a->tool));
    e.space_id = a->space_id;
    e.provider = keep(d.texts, a->tool);
    e.detail = keep(d.texts, "Started by hand \u00b7 tab " + a->location);
    return e;
  };
  // Each row's entry (shell agents only with spaces): by its input when the scope names them,
  // else found by id.
  // Made in the facts' own places: at tens of thousands of rows a second array of entries to move
  // from is memory the cache does not hold.
  d.facts.resize(d.order.size());
  // Only this marks a row as listed. A row whose record is not found stays unlisted: it has no
  // search text, adds no menu option and fails any active filter.
  auto set_entry = [&](std::size_t i, AgentEntry e) {
    d.facts[i].listed = true;
    d.facts[i].entry = std::move(e);
  };
  const std::size_t conversations = scope.conversations.size();
  constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);
  std::vector<std::size_t> row_of;  // by input, when the scope names them
  // inputs[i] is the record number of row i, counted through the conversations and then the shell
  // agents: with 3 conversations, input 4 is the second shell agent. The list is trusted only when
  // it is as long as the order; row_of is its inverse.
  if (scope.inputs.size() == d.order.size()) {
    // Made in the order of the inputs, each into its row's place.
    row_of.assign(conversations + scope.shells.size(), kUnlisted);
    for (std::size_t i = 0; i < d.order.size(); ++i)
      if (scope.inputs[i] < row_of.size()) row_of[scope.inputs[i]] = i;
    for (std::size_t j = 0; j < conversations; ++j) {
      if (row_of[j] != kUnlisted) set_entry(row_of[j], conversation_entry(*scope.conversations[j]));
    }
    if (!spaces.empty())
      for (std::size_t j = 0; j < scope.shells.size(); ++j)
        if (row_of[conversations + j] != kUnlisted) set_entry(row_of[conversations + j], shell_entry(j));
  } else {
    // Without usable inputs the entries are matched by id. The shell agents are entered last, so
    // one whose pane id equals a conversation's id takes its place.
    std::unordered_map<std::string_view, AgentEntry> by_id;
    for (const auto* c : scope.conversations) by_id[c->id] = conversation_entry(*c);
    if (!spaces.empty())
      for (std::size_t i = 0; i < scope.shells.size(); ++i) by_id[scope.shells[i]->pane_id] = shell_entry(i);
    for (std::size_t i = 0; i < d.order.size(); ++i)
      if (auto e = by_id.find(d.order[i].id); e != by_id.end()) set_entry(i, std::move(e->second));
  }
  // Conversations with a pull request are found by the hashes of their ids first, so a row's id
  // is read again only for a likely match.
  std::unordered_set<std::string_view> pr_conversations;
  std::unordered_set<std::uint64_t> pr_hashes;
  std::set<std::pair<std::string_view, std::string_view>> pr_branches;
  if (scope.pull_groups)
    for (const auto& g : *scope.pull_groups)
      for (const auto& pr : g.pull_requests) {
        // A closed pull request does not count as having one; any other status does, merged
        // included.
        if (pr.status == api::PullRequestStatus::Closed) continue;
        if (pr.conversation_id) {
          pr_conversations.insert(*pr.conversation_id);
          pr_hashes.insert(agent_order::id_hash(*pr.conversation_id));
        }
        // A pull request also reaches the agents that work on its branch: the pair of space and
        // branch is compared with each place further down.
        if (pr.checkout) pr_branches.insert({pr.checkout->space_id, pr.branch});
      }
  // The views hold ready-made hashes by input number, so they help only when the inputs name the
  // rows.
  const bool hashed = scope.views && scope.inputs.size() == d.order.size();
  // The hash can only rule a row out. A hash of 0 counts as unknown, and such a row goes on to the
  // comparison by id, as does one whose hash is found, since two ids may share a hash.
  auto with_pr = [&](std::size_t i) {
    if (pr_conversations.empty()) return false;
    if (hashed && scope.inputs[i] < scope.views->size())
      if (const std::uint64_t h = (*scope.views)[scope.inputs[i]].hash; h != 0 && !pr_hashes.count(h)) return false;
    return pr_conversations.count(d.order[i].id) > 0;
  };
  // Needs both the workspace of the space and that workspace's name. If either is missing, the
  // space is treated as having no workspace.
  auto workspace_of = [&](const std::string& space) -> std::optional<std::pair<std::string, std::string>> {
    if (!scope.workspaces_shown || !scope.workspace_of_space || !scope.workspace_names) return std::nullopt;
    auto w = scope.workspace_of_space->find(space);
    if (w == scope.workspace_of_space->end()) return std::nullopt;
    auto n = scope.workspace_names->find(w->second);
    if (n == scope.workspace_names->end()) return std::nullopt;
    return std::pair{w->second, n->second};
  };

  std::unordered_set<std::string> seen_space, seen_provider, seen_workspace, seen_scoped;
  std::unordered_map<std::string_view, std::uint32_t> place_at;  // by the id of the space found
  std::vector<std::string_view> place_ids;                       // by place: that id
  // The map is a temporary that lives through this loop, but its keys view ids in `spaces`, so
  // place_ids stays valid after it. The places are numbered in the map's order, which is
  // arbitrary: a number means something only within this base.
  for (const auto& [id, p] : places_by_id(spaces)) {
    AgentPlace made;
    made.root_id = p.root->id;
    made.root_label = space_label(*p.root);
    made.branch = p.branch;
    // Looked up by the root, so a child space always shares its root's workspace.
    made.workspace = workspace_of(p.root->id);
    place_at.emplace(id, static_cast<std::uint32_t>(d.places.size()));
    place_ids.push_back(id);
    d.places.push_back(std::move(made));
  }
  // A conversation's place by the space it was listed in, when the scope says: its space's id is
  // not read again.
  constexpr std::uint32_t kUnplaced = AgentFacts::kNoPlace;
  // The place number of each top space by its position in `spaces`, so that a position in
  // conversation_spaces leads to a place without hashing an id.
  std::vector<std::uint32_t> top_place(spaces.size(), kUnplaced);
  for (std::size_t t = 0; t < spaces.size(); ++t)
    if (auto at = place_at.find(spaces[t].id); at != place_at.end()) top_place[t] = at->second;
  const bool spaced = scope.inputs.size() == d.order.size() && scope.conversation_spaces.size() == conversations;
  std::vector<bool> place_counted(d.places.size(), false), place_branch_pr(d.places.size(), false);
  for (std::size_t i = 0; i < d.order.size(); ++i) {
    AgentFacts& f = d.facts[i];
    if (!f.listed) continue;
    f.with_pr = f.entry.from_conversation && with_pr(i);
    // A shell agent's row, or a space position out of range, fails this test and is placed by its
    // space's id instead.
    if (spaced && scope.inputs[i] < conversations && scope.conversation_spaces[scope.inputs[i]] < top_place.size()) {
      f.place = top_place[scope.conversation_spaces[scope.inputs[i]]];
    } else if (auto at = place_at.find(f.entry.space_id); at != place_at.end()) {
      f.place = at->second;
    }
    // A row in an unknown space keeps what its own conversation says about a pull request, but
    // offers no options and cannot pass a filter by space or workspace.
    if (f.place == kUnplaced) continue;
    const AgentPlace& place = d.places[f.place];
    // The branch's pull request and the menus' options depend on the place alone: found once for each.
    const bool first = !place_counted[f.place];
    if (first) {
      place_counted[f.place] = true;
      place_branch_pr[f.place] = place.branch && pr_branches.count({place_ids[f.place], *place.branch}) > 0;
    }
    f.with_pr = f.with_pr || place_branch_pr[f.place];
    // The options come only from places that hold a listed row, so a space without agents is not
    // offered.
    if (!first) continue;
    if (place.root_id.empty()) continue;
    const std::string& label = place.root_label;
    // Places are counted per space but offered per root: two children of one root are two places
    // and a single option.
    if (seen_space.insert(place.root_id).second) d.options.space_options.push_back({place.root_id, label});
    if (scope.workspaces_shown) {
      const auto& w = place.workspace;
      if (w && seen_workspace.insert(w->first).second) d.options.workspace_options.push_back({w->first, w->second});
      if (seen_scoped.insert(place.root_id).second) {
        ScopedSpaceOption o;
        // The workspace is put in front of the label, as in "Team › Site", because spaces of
        // different workspaces may have the same name.
        o.option = {place.root_id, w ? w->second + " \u203a " + label : label};
        if (w) o.workspace_id = w->first;
        d.options.scoped_space_options.push_back(std::move(o));
      }
    }
  }
  // The search texts end to end, so a keystroke's filter reads them in one pass. A text of ASCII
  // alone is lower-cased in place there, without a string of its own.
  auto parts_of = [&d](const AgentFacts& f) {
    const AgentPlace* p = d.place_of(f);
    return std::array<std::string_view, 5>{f.entry.title, p && p->branch ? std::string_view(*p->branch) : std::string_view(),
                                           p ? std::string_view(p->root_label) : std::string_view(),
                                           p && p->workspace ? std::string_view(p->workspace->second) : std::string_view(),
                                           f.entry.detail};
  };
  // Reserves one byte more per part, while only four separators are written for five parts, so
  // ASCII texts fit without a reallocation.
  std::size_t total = 0;
  for (const AgentFacts& f : d.facts)
    if (f.listed)
      for (std::string_view part : parts_of(f)) total += part.size() + 1;
  d.search.reserve(total);
  d.search_end.reserve(d.facts.size());
  std::string text;
  for (const AgentFacts& f : d.facts) {
    if (f.listed) {
      const std::size_t from = d.search.size();
      const auto parts = parts_of(f);
      for (std::size_t p = 0; p < parts.size(); ++p) {
        // The separator is written even around an empty part. A query word holds no white space,
        // so it cannot match across the end of one part and the start of the next: "xma" does not
        // find "fix main".
        if (p) d.search += ' ';
        d.search += parts[p];
      }
      // When the text is not ASCII alone, this row's tail is replaced by a lowered copy. That copy
      // may differ in length, so the end is recorded only after it.
      if (!unicode_text::lower_ascii_in_place(d.search.data() + from, d.search.size() - from)) {
        text = unicode_text::to_lower(std::string_view(d.search).substr(from));
        d.search.resize(from);
        d.search += text;
      }
    }
    // Unlisted rows record an end too, which keeps the index equal to the row's. With ends 12, 12
    // and 30, the second row's text is empty and the third's runs from 12 to 30.
    d.search_end.push_back(d.search.size());
  }
  // Providers in the order the entries were made: conversations, then shell agents.
  auto add_provider = [&](std::string_view p) {
    if (p.empty() || !seen_provider.emplace(p).second) return;
    std::string name(p);
    d.options.provider_options.push_back({name, scope.provider_label ? scope.provider_label(name) : name});
  };
  // Here a conversation without a row adds no provider, whereas the other branch takes those of
  // all conversations. `last` skips a run of equal providers without hashing them again.
  if (!row_of.empty()) {
    // From the entries, which hold each conversation's provider: the records are not read again.
    std::string_view last;
    for (std::size_t j = 0; j < conversations; ++j)
      if (row_of[j] != kUnlisted)
        if (std::string_view p = d.facts[row_of[j]].entry.provider; p != last) add_provider(last = p);
  } else {
    for (const auto* c : scope.conversations) add_provider(tool_of(c->seat));
  }
  if (!spaces.empty())
    for (const auto* a : scope.shells) add_provider(a->tool);
  auto by_label = [](const FilterOption& o) -> const std::string& { return o.label; };
  // Sorted only now, because the options were added in the order the rows first reached them.
  dedupe_sort(d.options.space_options, by_label);
  dedupe_sort(d.options.provider_options, by_label);
  dedupe_sort(d.options.workspace_options, by_label);
  dedupe_sort(d.options.scoped_space_options, [](const ScopedSpaceOption& o) -> const std::string& { return o.option.label; });
  return d;
}

// Each text starts where the one before it ends. A position past the last row gives an empty text.
std::string_view AgentBase::search_of(std::size_t i) const {
  if (i >= search_end.size()) return {};
  const std::size_t from = i == 0 ? 0 : search_end[i - 1];
  return std::string_view(search).substr(from, search_end[i] - from);
}

// Returns positions into base.order, each with the depth and origin it has once the rows that fail
// are gone. `eff` should come from effective_agent_filter, as a stale choice would match no row.
std::vector<AgentRow> filter_agent_rows(const AgentBase& base, const AgentFilter& eff) {
  const auto& order = base.order;
  std::vector<AgentRow> out;
  // With no filter each row is passed on as it is, including rows without an entry, which an
  // active filter would drop.
  if (!agent_filter_active(eff)) {
    out.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) out.push_back({i, order[i].depth, order[i].state, order[i].origin});
    return out;
  }
  auto words = query_words(eff.query);
  std::optional<std::size_t> state = eff.state ? agent_state_index(*eff.state) : std::nullopt;
  auto retained = [&](std::size_t i) {
    if (!words.empty() && !matches_words(base.search_of(i), words)) return false;
    const AgentFacts& f = base.facts[i];
    if (!f.listed) return false;
    if (state && static_cast<std::size_t>(order[i].state) != *state) return false;
    const AgentPlace* p = base.place_of(f);
    if (eff.workspace_id && (!p || !p->workspace || p->workspace->first != *eff.workspace_id)) return false;
    if (eff.space_id && (!p || p->root_id != *eff.space_id)) return false;
    if (eff.provider && f.entry.provider != *eff.provider) return false;
    return !eff.with_pr || f.with_pr;
  };
  struct Held {
    std::size_t index;
    bool kept;
    std::uint32_t depth;
  };
  // Holds the ancestors of the current row, kept or not, each with the depth it was shown at.
  std::vector<Held> stack;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& item = order[i];
    if (stack.size() > item.depth) stack.resize(item.depth);
    std::uint32_t depth = 0;
    // The row goes one level under its nearest kept ancestor. If A at depth 0 is kept, its child B
    // dropped and B's child C kept, C is shown at depth 1 under A.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (it->kept) {
        depth = it->depth + 1;
        break;
      }
    bool kept = retained(i);
    if (kept) {
      AgentRow row{i, depth, item.state, item.origin};
      // A nested row with no kept ancestor moves to the top level. There it names its direct
      // parent as its origin, even though that parent is filtered out, and nothing when the parent
      // has no entry.
      if (!stack.empty() && item.depth != 0 && depth == 0) {
        const AgentFacts& parent = base.facts[stack.back().index];
        row.origin = parent.listed ? std::optional<std::string>(parent.entry.title) : std::nullopt;
      }
      out.push_back(std::move(row));
    }
    // Dropped rows are pushed too: the stack is cut by the original depth, so each level needs its
    // entry.
    stack.push_back({i, kept, depth});
  }
  return out;
}

// The order of the steps matters: the options come out of the base, the effective filter is
// checked against them, and `filtering` reports that filter and not the one the user chose.
AgentDerived derive_agents(const AgentScope& scope, const std::vector<AgentOrderItem>& order, const AgentFilter& filter) {
  AgentDerived d;
  d.base = agent_base(scope, order);
  AgentFilter eff = effective_agent_filter(filter, d.base.options, scope.workspaces_shown);
  d.filtering = agent_filter_active(eff);
  d.rows = filter_agent_rows(d.base, eff);
  return d;
}

// ---- pull rows

PullRow pull_row(const api::PullRequestSummary& pr, const std::string& repository, const std::string& space_id,
                 const std::optional<std::pair<std::string, std::string>>& workspace, bool workspace_column) {
  PullRow r;
  r.space_id = space_id;
  r.url = pr.url;
  r.id = "list-pr-" + pr.url;
  r.number_label = std::string(forge::is_gitlab_url(pr.url) ? "!" : "#") + std::to_string(pr.number);
  r.title = pr.title;
  r.repository = repository;
  r.branch = pr.branch;
  r.author = pr.author;
  r.author_key = pr.author;
  r.avatar_url = pr.author_avatar_url;
  r.updated_at = pr.updated_at;
  r.number = pr.number;
  r.status = pr.status;
  r.mine = pr.mine;
  r.has_agent = pr.conversation_id.has_value();
  if (workspace_column) r.workspace = workspace;
  const std::string n = std::to_string(pr.number);
  {
    const std::string_view author = pr.author ? std::string_view(*pr.author) : std::string_view();
    std::string text;
    // The 8 is the count of the fixed characters put between the parts. The number goes in twice,
    // as "#12" and as "!12", so either way of writing it finds the row.
    text.reserve(pr.title.size() + 2 * n.size() + pr.branch.size() + author.size() + repository.size() + 8);
    text.append(pr.title).append(" #").append(n).append(" !").append(n).append(" ").append(pr.branch).append(" ");
    text.append(author).append(" ").append(repository);
    // ASCII alone is lower-cased in place, without a second string.
    r.search_text = unicode_text::lower_ascii_in_place(text.data(), text.size()) ? std::move(text) : unicode_text::to_lower(text);
  }
  using S = api::PullRequestStatus;
  // A pull request can have several states at once: an open one with failing checks is listed
  // under both Open and Failing.
  bool failing = pr.checks == api::ChecksState::Failing;
  bool changes = pr.review_decision == api::ReviewDecision::ChangesRequested;
  if (pr.status == S::Open) r.states.push_back(PullState::Open);
  if (pr.status == S::Draft) r.states.push_back(PullState::Draft);
  if (pr.status == S::Open) {
    // Ready needs an open pull request with nothing in its way and at least one good sign.
    // Approved without checks is ready; passing checks with a review still required are not, and
    // neither is one with no checks and no review.
    bool blocked = failing || pr.checks == api::ChecksState::Pending || changes ||
                   pr.review_decision == api::ReviewDecision::ReviewRequired;
    bool positive = pr.checks == api::ChecksState::Passing || pr.review_decision == api::ReviewDecision::Approved;
    if (!blocked && positive) r.states.push_back(PullState::Ready);
  }
  // Failing checks and requested changes matter only while the work goes on, so a merged or closed
  // pull request has just its one state.
  if (pr.status == S::Open || pr.status == S::Draft) {
    if (failing) r.states.push_back(PullState::Failing);
    if (changes) r.states.push_back(PullState::ChangesRequested);
  }
  if (pr.status == S::Merged) r.states.push_back(PullState::Merged);
  if (pr.status == S::Closed) r.states.push_back(PullState::Closed);
  // The number zero-padded to eight digits, so that the repository column sorts by it as text.
  std::string padded = repository + " ";
  // Compared as text, 9 would sort after 10; padded, "00000009" comes before "00000010". A number
  // that already has eight digits or more is left as it is.
  if (n.size() < 8) padded.append(8 - n.size(), '0');
  padded += n;
  // One value per column, found by position: status, title, workspace if shown, repository,
  // branch, author, time of update. A new column must be added at the same place here as in the
  // table, and the workspace column shifts those after it by one.
  r.sort_values.reserve(workspace_column ? 7 : 6);
  r.sort_values.push_back(static_cast<double>(static_cast<int>(pr.status)));
  r.sort_values.push_back(text_value(pr.title));
  if (workspace_column) r.sort_values.push_back(r.workspace ? text_value(r.workspace->second) : SortValue(SortEmpty{}));
  r.sort_values.push_back(SortValue(std::move(padded)));
  r.sort_values.push_back(text_value(pr.branch));
  r.sort_values.push_back(pr.author ? text_value(*pr.author) : SortValue(SortEmpty{}));
  r.sort_values.push_back(static_cast<double>(pr.updated_at));
  return r;
}

// Gives the rows of all groups in one list, newest first. The label and workspace are found once
// per group, since its pull requests share them.
std::vector<PullRow> build_pull_rows(const std::vector<api::PullRequestGroup>& groups,
                                     const std::unordered_map<std::string, std::string>& labels,
                                     const std::function<std::optional<std::pair<std::string, std::string>>(const std::string&)>& workspace,
                                     bool workspace_column) {
  struct Group {
    std::string label;
    std::optional<std::pair<std::string, std::string>> workspace;
  };
  std::vector<Group> made;
  made.reserve(groups.size());
  // Sorted as (time, group, position) keys and each row made once in its place: a row is large,
  // and moving thousands of them through a merge sort walks far more memory than the sort needs.
  struct Key {
    std::int64_t updated_at;
    std::uint32_t group, at;
  };
  std::vector<Key> keys;
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const auto& g = groups[gi];
    auto l = labels.find(g.space_id);
    // `made` gets one entry per group, in step with `groups`, because the keys use the same index
    // for both.
    made.push_back({l != labels.end() ? l->second : std::string("Repository"),
                    workspace_column && workspace ? workspace(g.space_id) : std::nullopt});
    for (std::size_t i = 0; i < g.pull_requests.size(); ++i)
      keys.push_back({g.pull_requests[i].updated_at, static_cast<std::uint32_t>(gi), static_cast<std::uint32_t>(i)});
  }
  sort_newest_first(keys, [](const Key& k) { return k.updated_at; });
  std::vector<PullRow> out;
  out.reserve(keys.size());
  for (const Key& k : keys) {
    const auto& g = groups[k.group];
    out.push_back(pull_row(g.pull_requests[k.at], made[k.group].label, g.space_id, made[k.group].workspace, workspace_column));
  }
  return out;
}

PullFilter effective_pull_filter(const PullFilter& filter, const std::vector<FilterOption>& repositories,
                                 const std::vector<std::string>& authors, bool any_mine) {
  PullFilter out = filter;
  if (out.space_id && !has_value(repositories, *out.space_id)) out.space_id.reset();
  if (out.author && std::find(authors.begin(), authors.end(), *out.author) == authors.end()) out.author.reset();
  // The choice of one's own pull requests lapses when there are none, rather than leaving an empty
  // list.
  out.mine = filter.mine && any_mine;
  return out;
}

bool pull_filter_active(const PullFilter& f) {
  return !query_words(f.query).empty() || (f.state && pull_state_index(*f.state)) || f.space_id || f.author || f.mine ||
         f.with_agents;
}

bool pull_passes(const PullRow& row, const PullFilter& f, const std::vector<std::string>& words) {
  if (f.state) {
    // A state word that pull_state_index does not know tests nothing, in keeping with
    // pull_filter_active.
    if (auto i = pull_state_index(*f.state)) {
      // The menu's order differs from the enumeration's: map by word.
      static constexpr PullState kByMenu[] = {PullState::Open, PullState::Draft, PullState::Ready, PullState::ChangesRequested,
                                              PullState::Failing, PullState::Merged, PullState::Closed};
      if (std::find(row.states.begin(), row.states.end(), kByMenu[*i]) == row.states.end()) return false;
    }
  }
  if (f.space_id && row.space_id != *f.space_id) return false;
  // Both sides may be unset: a row without an author never equals a chosen one and is left out.
  if (f.author && row.author_key != f.author) return false;
  if (f.mine && !row.mine) return false;
  if (f.with_agents && !row.has_agent) return false;
  return matches_words(row.search_text, words);
}

std::vector<std::size_t> order_pull_rows(const std::vector<PullRow>& rows, const PullFilter& effective, SortState sort) {
  return order_pull_rows(rows, effective, sort, {}, {});
}

// Sorts the whole list first and then drops the rows that fail, so the result is positions into
// `rows` in display order. `texts` holds the rows' lower-cased search texts end to end, and
// ends[i] is where row i's text stops.
std::vector<std::size_t> order_pull_rows(const std::vector<PullRow>& rows, const PullFilter& effective, SortState sort,
                                         std::string_view texts, const std::vector<std::size_t>& ends) {
  auto words = query_words(effective.query);
  // Without one end for each row the joined texts are ignored and each row's own search_text is
  // read.
  const bool joined = ends.size() == rows.size();
  auto order = sorted_indexes(rows.size(), sort, [&](std::size_t i) -> const std::vector<SortValue>& { return rows[i].sort_values; });
  std::vector<std::size_t> out;
  out.reserve(order.size());
  static const std::vector<std::string> kNoWords;
  // With the texts joined, a row itself is read only for a chip's test: a keystroke over many
  // rows then walks the texts alone, not every large row.
  const PullFilter& f = effective;
  // Must name each test that pull_passes makes besides the words: one missing here would be
  // skipped whenever the texts are joined and no other chip is set.
  const bool row_tests = (f.state && pull_state_index(*f.state)) || f.space_id || f.author || f.mine || f.with_agents;
  for (std::size_t i : order) {
    if (joined) {
      const std::size_t from = i == 0 ? 0 : ends[i - 1];
      // The words are settled here, so pull_passes is given an empty list and does not search the
      // row's text a second time.
      if (!matches_words(texts.substr(from, ends[i] - from), words)) continue;
      if (!row_tests || pull_passes(rows[i], effective, kNoWords)) out.push_back(i);
    } else if (pull_passes(rows[i], effective, words)) {
      out.push_back(i);
    }
  }
  return out;
}

// ---- motion offsets

std::vector<Section> group_runs(const std::vector<std::pair<std::uint32_t, AgentState>>& items) {
  // Only a top-level row can open a section; a nested row goes along with the one above it
  // whatever its own state. Working, its nested Idle, Working and then a top-level Idle give two
  // sections: rows 0 to 2 and row 3. A state that returns after another one opens a section again.
  std::vector<Section> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto [depth, state] = items[i];
    if (depth != 0) {
      // Nested rows that come before any top-level row belong to no section and are left out.
      if (!out.empty()) out.back().items.push_back(i);
      continue;
    }
    if (out.empty() || out.back().state != state) out.push_back(Section{state, {}});
    out.back().items.push_back(i);
  }
  return out;
}

// Walks the sections from the top, adding 36 for each and 41 for each row in it. A section of two
// rows puts them at 36 and 77, and the first row of the next section lands at 154. The keys are
// views of the ids, not copies.
std::unordered_map<std::string_view, float> row_offsets(const std::vector<AgentOrderItem>& list,
                                                   const std::function<bool(AgentState)>& folded) {
  std::vector<std::pair<std::uint32_t, AgentState>> items;
  items.reserve(list.size());
  for (const auto& i : list) items.emplace_back(i.depth, i.state);
  std::unordered_map<std::string_view, float> out;
  float y = 0;
  for (const auto& s : group_runs(items)) {
    y += 36;
    // A folded section still takes its 36, but its rows get no offset, so moved_rows does not
    // report them.
    if (folded(s.state)) continue;
    for (std::size_t i : s.items) {
      out[list[i].id] = y;
      y += 41;
    }
  }
  return out;
}

std::vector<std::pair<std::string, float>> moved_rows(const std::unordered_map<std::string_view, float>& before,
                                                      const std::unordered_map<std::string_view, float>& after) {
  std::vector<std::pair<std::string, float>> out;
  for (const auto& [key, y] : after) {
    auto b = before.find(key);
    if (b == before.end()) continue;
    // The distance back to the old place: a row that went from 77 up to 36 gives 41. A row found
    // in only one of the maps has no such distance and is skipped.
    float dy = b->second - y;
    if (std::fabs(dy) > 0.5f) out.emplace_back(key, dy);
  }
  // The map's order is arbitrary; sorting by key makes the result the same each time.
  std::sort(out.begin(), out.end());
  return out;
}

// ---- wording and conversation rows

PullWording pull_wording(const std::vector<api::PullRequestGroup>& groups, bool studio) {
  // The studio's wording is the same whatever the groups hold, so it is settled before they are
  // looked at.
  if (studio) return {"Update to review", "Updates to review", "update to review", "updates to review", "Has an update to review"};
  bool gitlab = false, github = false;
  // Any forge other than GitLab counts as the second kind. With no groups neither flag is set, and
  // the pull request wording below applies.
  for (const auto& g : groups) (g.forge == api::Forge::GitLab ? gitlab : github) = true;
  if (gitlab && github)
    return {"Pull or merge request", "Pull & merge requests", "pull or merge request", "pull & merge requests",
            "Has a pull or merge request"};
  if (gitlab) return {"Merge request", "Merge requests", "merge request", "merge requests", "Has a merge request"};
  return {"Pull request", "Pull requests", "pull request", "pull requests", "Has a pull request"};
}

std::optional<std::int64_t> oldest_refresh(const std::vector<api::PullRequestGroup>& groups) {
  std::optional<std::int64_t> out;
  for (const auto& g : groups) {
    // One group that was never refreshed makes the whole answer unknown, since no time would hold
    // for all of them. No groups give no time either.
    if (!g.refreshed_at) return std::nullopt;
    if (!out || *g.refreshed_at < *out) out = *g.refreshed_at;
  }
  return out;
}

// True for an idle conversation that has steps, all of them done, and has not been seen. One
// without steps is not finished, and one waiting for anything but Other counts as still queued.
bool finished_unseen(const api::ConversationSummary& c) {
  bool queued = c.waiting && c.waiting->kind != api::WaitingKind::Other;
  if (c.activity != api::AgentActivity::Idle || queued || c.steps.empty() || c.seen) return false;
  for (const auto& s : c.steps)
    if (!s.done) return false;
  return true;
}

// Lower ranks need attention sooner: blocked 0, working 1, finished but unseen 2, otherwise idle
// 3, archived 4. Archived is tested first so that a leftover activity cannot lift it.
double status_rank(const api::ConversationSummary& c) {
  if (c.archived) return 4;
  if (c.activity == api::AgentActivity::Blocked) return 0;
  if (c.activity == api::AgentActivity::Working) return 1;
  return finished_unseen(c) ? 2 : 3;
}

std::string last_action_text(const api::ConversationSummary& c) {
  if (c.last_action) return *c.last_action;
  if (c.summary && !c.summary->empty()) return *c.summary;
  return {};
}

// Strips the folder only at a path boundary: under "/a/b", "/a/b/c.txt" becomes "c.txt", while
// "/a/bc" stays whole because the next character is not a slash. The folder's own path is returned
// unchanged.
std::string relative_path(const std::string& path, const std::optional<std::string>& folder) {
  if (!folder || path == *folder) return path;
  if (path.size() > folder->size() && path.compare(0, folder->size(), *folder) == 0 && path[folder->size()] == '/')
    return path.substr(folder->size() + 1);
  return path;
}

// Gives the positions of the documents, newest first, and of no other kind of entry. With a
// folder, only those below it at any depth are listed. When `folders` is given it also collects
// the folders' titles by id; entries already in it are kept.
std::vector<std::size_t> listed_document_positions(const std::vector<api::DocumentEntry>& documents,
                                                  const std::optional<std::string>& folder,
                                                  std::unordered_map<std::string, std::string>* folders) {
  // Parents are looked up only for a folder's page.
  std::unordered_map<std::string_view, const api::DocumentEntry*> by_id;
  auto note_folder = [&](const api::DocumentEntry& d) {
    if (folders && d.kind == api::DocumentKind::Folder) folders->emplace(d.id, d.title);
  };
  // The index must be complete before `under` is called, as a parent may come later in the list
  // than its child.
  if (folder)
    for (const auto& d : documents) {
      by_id.emplace(d.id, &d);
      note_folder(d);
    }
  auto under = [&](const api::DocumentEntry& d) {
    std::optional<std::string> parent = d.parent_id;
    // The count ends the walk should the parents form a loop: a chain without one cannot have more
    // links than there are documents.
    for (std::size_t guard = 0; parent && guard <= documents.size(); ++guard) {
      if (*parent == *folder) return true;
      auto p = by_id.find(*parent);
      // A parent that is not among the records ends the chain, and the document counts as outside
      // the folder.
      if (p == by_id.end()) return false;
      parent = p->second->parent_id;
    }
    return false;
  };
  // Sorted by keys held beside the positions: the records themselves are large and far apart,
  // and at the root this is the only pass over them.
  std::vector<std::pair<std::int64_t, std::size_t>> keyed;
  keyed.reserve(documents.size());
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const api::DocumentEntry& d = documents[i];
    // For a folder's page the titles were already noted while the index was built.
    if (!folder) note_folder(d);
    if (d.kind == api::DocumentKind::Document && (!folder || under(d))) keyed.emplace_back(d.updated_at, i);
  }
  sort_newest_first(keyed, [](const auto& k) { return k.first; });
  std::vector<std::size_t> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

std::vector<const api::DocumentEntry*> listed_documents(const std::vector<api::DocumentEntry>& documents,
                                                        const std::optional<std::string>& folder) {
  // The pointers lead into `documents` and hold only while that vector is left unchanged.
  std::vector<const api::DocumentEntry*> out;
  for (std::size_t i : listed_document_positions(documents, folder)) out.push_back(&documents[i]);
  return out;
}

}  // namespace listing
