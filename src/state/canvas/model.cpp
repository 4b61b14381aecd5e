/*
 * Turns one space's tabs, panes and conversations into a tree of cards with the space card at its
 * root, and looks cards up in such trees. Tabs first get a parent that cannot loop, then each tab
 * becomes a card joined to its conversations by id, and the cards are nested from the deepest tab
 * upwards. Only once the tree is complete are the space's state and counts summed up from it. The
 * lookups walk parents before children and return pointers into the caller's forest, so these last
 * only as long as that forest stays unchanged.
 */
#include "state/canvas/model.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "state/workbench/titles.h"

namespace canvas {

namespace {

using ConversationIndex = std::unordered_map<std::string, const api::ConversationSummary*>;

CardState activity_state(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Idle: return CardState::Idle;
    case api::AgentActivity::Working: return CardState::Working;
    case api::AgentActivity::Blocked: return CardState::Blocked;
  }
  // Reached by a value outside the three enumerators; the switch has no default.
  return CardState::Terminal;
}

std::string plural(std::size_t n, std::string_view word) { return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s"); }

// Builds the card of one pane, either as a pane card or standing for its whole tab; key and kind
// come from the caller. A pane whose conversation id is absent or not in the index is treated as
// having no conversation.
CanvasCard leaf_card(const CanvasSource& source, const api::TabSummary& tab, const api::PaneSummary& pane,
                     const ConversationIndex& conversations, std::string key, CardKind kind) {
  const api::ConversationSummary* conv = nullptr;
  if (pane.conversation_id && !conversations.empty())
    if (auto it = conversations.find(*pane.conversation_id); it != conversations.end()) conv = it->second;

  CanvasCard card;
  card.key = std::move(key);
  card.kind = kind;
  // The conversation outranks the pane: with its terminal closed the card is Stopped whatever
  // activity was last recorded. Without a conversation a file comes next, then the pane's own
  // activity.
  if (conv) card.state = conv->terminal_open ? activity_state(conv->activity) : CardState::Stopped;
  else if (pane.file) card.state = CardState::File;
  else card.state = pane.activity ? activity_state(*pane.activity) : CardState::Terminal;

  if (kind == CardKind::Tab) {
    auto parts = tab_rows::tab_number_and_label(tab);
    card.title = std::move(parts.label);
    card.number = std::move(parts.number);
  } else {
    auto parts = tab_rows::pane_number_and_label(pane, tab.naming);
    card.title = std::move(parts.primary);
    card.number = std::move(parts.number);
  }
  std::string base = "Tab " + std::to_string(tab.number);
  if (kind == CardKind::Pane) base += " › " + pane.label;
  if (conv) card.caption = base + " · " + conv->seat;
  else if (pane.tool) card.caption = base + " · started by hand";
  else card.caption = std::move(base);

  if (conv) {
    // The summary wins over the last action; the flag tells readers which of the two the detail
    // holds.
    if (conv->summary) card.detail = conv->summary;
    else if (conv->last_action) {
      card.detail = conv->last_action;
      card.detail_is_last_action = true;
    }
    // A seat "abc:2" gives the tool "abc"; the caption keeps the seat in full.
    card.tool = std::string(split_key(conv->seat));
    card.last_activity = conv->last_activity_at;
    card.steps_total = static_cast<std::uint32_t>(conv->steps.size());
    if (!conv->steps.empty())
      card.steps_done = static_cast<std::uint32_t>(
          std::count_if(conv->steps.begin(), conv->steps.end(), [](const api::ConversationStep& s) { return s.done; }));
    card.seen = conv->seen;
    // A waiting reason counts only for an idle agent in an open terminal; kinds other than these
    // two leave the field as it was.
    if (conv->terminal_open && conv->activity == api::AgentActivity::Idle && conv->waiting) {
      if (conv->waiting->kind == api::WaitingKind::Queued) card.waiting = WaitingKind::Queued;
      else if (conv->waiting->kind == api::WaitingKind::Background) card.waiting = WaitingKind::Background;
    }
  } else {
    if (pane.file) card.detail = pane.file->path;
    card.tool = pane.tool;
  }
  card.tab_id = tab.id;
  card.pane_id = pane.id;
  card.conversation_id = pane.conversation_id;
  card.space_id = source.space_id;
  // Creators are recorded by tab, so all pane cards of a tab carry the same one.
  if (auto it = source.tab_creators.find(tab.id); it != source.tab_creators.end()) card.created_by = it->second;
  return card;
}

// A tab with exactly one pane is folded into a single card that also carries the pane's id.
// Otherwise it becomes a group with a card per pane and no pane id of its own; a tab without panes
// takes this path too and reads "0 panes".
CanvasCard tab_card(const CanvasSource& source, const api::TabSummary& tab, const ConversationIndex& conversations) {
  if (tab.panes.size() == 1) return leaf_card(source, tab, tab.panes[0], conversations, "tab:" + tab.id, CardKind::Tab);
  CanvasCard card;
  card.key = "tab:" + tab.id;
  card.kind = CardKind::Tab;
  auto parts = tab_rows::tab_number_and_label(tab);
  card.title = std::move(parts.label);
  card.number = std::move(parts.number);
  card.caption = "Tab " + std::to_string(tab.number) + " · " + std::to_string(tab.panes.size()) + " panes";
  card.tab_id = tab.id;
  card.space_id = source.space_id;
  if (auto it = source.tab_creators.find(tab.id); it != source.tab_creators.end()) card.created_by = it->second;
  card.state = CardState::Terminal;
  for (const api::PaneSummary& pane : tab.panes) {
    card.children.push_back(leaf_card(source, tab, pane, conversations, "pane:" + pane.id, CardKind::Pane));
    // The lowest enumerator wins, so the order of CardState is a ranking. Starting at Terminal, a
    // pane can only lower the group's state.
    card.state = std::min(card.state, card.children.back().state);
  }
  return card;
}

// Gathers the cards that stand for one pane or an empty tab, parents first. A tab with pane
// children is left out because its panes represent it; a one-pane tab with only tabs nested below
// still counts, as those children are not panes.
void collect_units(const std::vector<CanvasCard>& cards, std::vector<const CanvasCard*>& out) {
  for (const CanvasCard& c : cards) {
    const bool group = c.kind == CardKind::Tab && !c.children.empty() &&
                       std::any_of(c.children.begin(), c.children.end(), [](const CanvasCard& k) { return k.kind == CardKind::Pane; });
    if (!group) out.push_back(&c);
    collect_units(c.children, out);
  }
}

std::size_t count_tabs(const std::vector<CanvasCard>& cards) {
  std::size_t n = 0;
  for (const CanvasCard& c : cards) n += (c.kind == CardKind::Tab ? 1 : 0) + count_tabs(c.children);
  return n;
}

// One body for const and mutable forests. The first return must stay ahead of the recursive call,
// since it fixes the deduced type that the call needs; the typed null at the end matches it, and
// its index is never evaluated, so an empty list is fine.
template <class Cards>
auto* find_in(Cards& cards, std::string_view key) {
  for (auto& c : cards) {
    if (c.key == key) return &c;
    if (auto* hit = find_in(c.children, key)) return hit;
  }
  return static_cast<decltype(&cards[0])>(nullptr);
}

}  // namespace

std::map<std::string, api::Creator> created_by_index(const std::vector<api::TabSummary>& tabs) {
  std::map<std::string, api::Creator> out;
  for (const api::TabSummary& t : tabs)
    if (t.created_by) out.insert_or_assign(t.id, *t.created_by);
  return out;
}

CanvasSource source_of(const api::SpaceSummary& space) {
  CanvasSource s;
  s.space_id = space.id;
  s.space_name = space.name;
  if (space.git && space.git->branch) s.branch = space.git->branch;
  s.created_by = space.created_by;
  s.tab_creators = created_by_index(space.tabs);
  return s;
}

// The text before the first colon, or all of it without one. The result is a view into the
// argument and must not outlive it.
std::string_view split_key(std::string_view text) {
  auto colon = text.find(':');
  return colon == std::string_view::npos ? text : text.substr(0, colon);
}

// Gives each tab a parent that is in the list, or none. Tabs on a cycle all lose their parent,
// while a tab that merely leads into one keeps its own: with A under B, B under A and C under A, A
// and B become roots and C stays under A.
std::map<std::string, std::optional<std::string>> resolve_parents(const std::vector<api::TabSummary>& tabs) {
  std::unordered_map<std::string, std::optional<std::string>> raw;
  for (const api::TabSummary& t : tabs) raw[t.id] = t.parent_tab_id;
  std::map<std::string, std::optional<std::string>> out;
  for (const api::TabSummary& t : tabs) {
    const std::optional<std::string>& parent = raw[t.id];
    // Every parent kept is therefore a listed tab, which lets sync_with_tabs look parents up with
    // at() without a throw.
    if (!parent || !raw.contains(*parent)) {
      out[t.id] = std::nullopt;
      continue;
    }
    std::set<std::string> visited{t.id};
    std::string current = *parent;
    bool loop_to_self = false;
    while (true) {
      auto it = raw.find(current);
      if (it == raw.end()) break;
      if (visited.contains(current)) {
        // The walk can also stop on a cycle further up that does not contain this tab; that one is
        // broken at its own members.
        loop_to_self = current == t.id;
        break;
      }
      visited.insert(current);
      if (!it->second) break;
      current = *it->second;
    }
    out[t.id] = loop_to_self ? std::nullopt : parent;
  }
  return out;
}

CanvasCard sync_with_tabs(const CanvasSource& source, const std::vector<api::TabSummary>& tabs,
                          const std::vector<api::ConversationSummary>& conversations) {
  // Holds pointers into `conversations`, used only during this call; for a repeated id the last
  // entry wins.
  ConversationIndex index;
  for (const api::ConversationSummary& c : conversations) index[c.id] = &c;

  const auto parents = resolve_parents(tabs);
  std::unordered_map<std::string, std::size_t> position;
  std::unordered_map<std::string, CanvasCard> cards;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    position[tabs[i].id] = i;
    cards.insert_or_assign(tabs[i].id, tab_card(source, tabs[i], index));
  }
  // Depth by resolved-parent steps; resolved parents form no cycle.
  std::vector<std::size_t> depth(tabs.size(), 0);
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    std::optional<std::string> p = parents.at(tabs[i].id);
    while (p) {
      ++depth[i];
      p = parents.at(*p);
    }
  }
  std::vector<std::size_t> order(tabs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Deepest first, so a card has all its nested tabs before it is moved into its parent. For A, B
  // under A and C under B the depths are 0, 1, 2 and the order is C, B, A.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] > depth[b]; });

  // Finished cards waiting for their parent, by parent id, each with its tab's index so that
  // siblings follow the list order.
  std::unordered_map<std::string, std::vector<std::pair<std::size_t, CanvasCard>>> collected;
  for (std::size_t i : order) {
    const std::string& id = tabs[i].id;
    auto it = cards.find(id);
    if (it == cards.end()) continue;  // a repeated id: one card per id
    CanvasCard card = std::move(it->second);
    cards.erase(it);
    if (auto c = collected.find(id); c != collected.end()) {
      auto kids = std::move(c->second);
      collected.erase(c);
      std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      // Nested tabs go after the pane cards that tab_card already put there.
      for (auto& k : kids) card.children.push_back(std::move(k.second));
    }
    // A root goes back into `cards`, which at the end of the loop holds the roots alone.
    if (const auto& parent = parents.at(id)) collected[*parent].emplace_back(i, std::move(card));
    else cards.insert_or_assign(id, std::move(card));
  }

  CanvasCard space;
  space.key = "space:" + source.space_id;
  space.kind = CardKind::Space;
  space.title = source.space_name;
  space.space_id = source.space_id;
  space.branch = source.branch;
  space.created_by = source.created_by;
  // Walks the tabs again because the hash map has no useful order; erasing each root keeps a
  // repeated id from adding it twice.
  for (const api::TabSummary& t : tabs)
    if (auto it = cards.find(t.id); it != cards.end()) {
      space.children.push_back(std::move(it->second));
      cards.erase(it);
    }
  // The units point into space.children, so the tree must not change from here until they have
  // been read.
  std::vector<const CanvasCard*> units;
  collect_units(space.children, units);
  std::size_t agents = 0;
  space.state = CardState::Terminal;
  for (const CanvasCard* u : units)
    if (u->state <= CardState::Stopped) {
      ++agents;
      space.state = std::min(space.state, u->state);
    }
  space.detail = plural(agents, "agent") + " · " + plural(count_tabs(space.children), "tab");
  return space;
}

// Starts below the top cards, so these are not units themselves. States are not filtered: plain
// terminals and files are returned as well.
std::vector<const CanvasCard*> agent_units(const std::vector<CanvasCard>& top) {
  std::vector<const CanvasCard*> out;
  for (const CanvasCard& t : top) collect_units(t.children, out);
  return out;
}

const CanvasCard* find_card(const std::vector<CanvasCard>& cards, std::string_view key) { return find_in(cards, key); }
CanvasCard* find_card(std::vector<CanvasCard>& cards, std::string_view key) { return find_in(cards, key); }

namespace {
const CanvasCard* first_where(const std::vector<CanvasCard>& cards, bool (*match)(const CanvasCard&, const MessageEnd&),
                              const MessageEnd& end) {
  for (const CanvasCard& c : cards) {
    // A space card is never a match, but its children are still searched.
    if (c.kind != CardKind::Space && match(c, end)) return &c;
    if (const CanvasCard* hit = first_where(c.children, match, end)) return hit;
  }
  return nullptr;
}
}  // namespace

// Tries the conversation first and falls back to the pane when no card has it. Each id is tested
// for presence beforehand, because two unset ids compare equal and would pick the first card
// lacking one.
std::optional<std::string> card_of(const std::vector<CanvasCard>& cards, const MessageEnd& end) {
  const CanvasCard* hit = nullptr;
  if (end.conversation_id)
    hit = first_where(cards, [](const CanvasCard& c, const MessageEnd& e) { return c.conversation_id == e.conversation_id; }, end);
  if (!hit && end.pane_id)
    hit = first_where(cards, [](const CanvasCard& c, const MessageEnd& e) { return c.pane_id == e.pane_id; }, end);
  if (!hit) return std::nullopt;
  return hit->key;
}

}  // namespace canvas
