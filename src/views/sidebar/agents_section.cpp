/*
 * Draws the sidebar's list of running agents, by state or by space. Each render gathers the
 * conversations with an open terminal and the shell agents of the shown spaces into one list,
 * works out which agent created which, has them ordered and draws the resulting trees as nested
 * rows. An agent's position in that list is its identity throughout: order items, placements, tree
 * nodes and subtitles all refer to it by index, so the parallel lists must keep the same order.
 * Rendering also writes state, as the order it arrives at is kept in the sidebar and fed into the
 * next render.
 */
#include "views/sidebar/agents_section.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "state/sidebar/agents_section.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/section_groups.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/segmented.h"
#include "views/ui/status.h"

namespace sidebar::agents {

using gui::px;
using gui::rems;

namespace {

// Indexed by state_bucket, so the order here must match its numbers. The label is also part of the
// group's key, so rewording one changes that key.
constexpr std::string_view kStateLabels[] = {"Needs you", "Working", "Idle"};

// One listed agent: a conversation or a shell agent.
struct AgentRef {
  // Exactly one of the two pointers is set, and the accessors read `shell` without a check when
  // there is no conversation. They point into the vectors local to render_section, so a ref must
  // not outlive that call.
  const api::ConversationSummary* conversation = nullptr;
  const api::ShellAgent* shell = nullptr;
  const std::string& space_id() const { return conversation ? conversation->space_id : shell->space_id; }
  api::AgentActivity activity() const { return conversation ? conversation->activity : shell->activity; }
  std::string title() const { return conversation ? conversation_title(*conversation) : shell_agent_title(*shell); }
};

using Subtitles = std::function<std::optional<std::string>(std::size_t)>;

// An idle conversation whose steps are all done and which the user has not looked at yet. One
// waiting for something specific is not done, and one without steps has to be ruled out explicitly
// because all_of is true for an empty list. Shell agents carry no steps and so do not qualify.
bool done_not_seen(const AgentRef& a) {
  if (!a.conversation) return false;
  const auto& c = *a.conversation;
  if (c.activity != api::AgentActivity::Idle) return false;
  if (c.waiting && c.waiting->kind != api::WaitingKind::Other) return false;
  if (c.steps.empty()) return false;
  return std::all_of(c.steps.begin(), c.steps.end(), [](const auto& s) { return s.done; }) && !c.seen;
}

// Gathers the agent indices of a whole tree, parents before children. A branch node is just a
// heading, so its own index is left out while its children are still visited.
void collect(const std::vector<agents_section::TreeNode>& nodes, std::vector<std::size_t>& out) {
  for (const auto& n : nodes) {
    if (!n.branch) out.push_back(n.index);
    collect(n.children, out);
  }
}

std::optional<gui::AnyElement> agent_count(std::size_t n) {
  return gui::AnyElement(gui::div().flex_none().text_size(zpx(12)).font_weight(gui::FontWeight::Normal)
                             .text_color(ui::pal().fg_faint).child(gui::SharedString(std::to_string(n))));
}

// Recurses through three shapes: a branch becomes a group with its own header and count, an agent
// without children a single row, and an agent with children its row above an indented column of
// theirs. Every non-branch node's index must be valid in `refs`.
std::vector<gui::AnyElement> render_rows(Sidebar& s, const std::vector<agents_section::TreeNode>& nodes,
                                         const std::vector<AgentRef>& refs, const Subtitles& subtitle,
                                         gui::Context<Sidebar>& cx) {
  std::vector<gui::AnyElement> out;
  for (const auto& node : nodes) {
    if (node.branch) {
      out.push_back(section_group(s, "agents.branch." + node.key, gui::AnyElement(ui::icon("branch", ui::pal().fg_faint, 14 * ui::zoom())),
                                  node.label.value_or(""), std::nullopt, agent_count(agents_section::count_agents(node.children)),
                                  std::nullopt, render_rows(s, node.children, refs, subtitle, cx), cx));
      continue;
    }
    const AgentRef& a = refs[node.index];
    // A label set on the node wins over the subtitle the caller would give.
    std::optional<std::string> sub = node.label ? node.label : subtitle(node.index);
    gui::AnyElement row = a.conversation ? render_conversation_item(s, *a.conversation, sub, cx)
                                         : render_shell_agent_row(s, *a.shell, sub, cx);
    if (node.children.empty()) {
      out.push_back(std::move(row));
      continue;
    }
    auto kids = gui::div();
    kids.flex().flex_col().gap(px(1)).pl(zpx(12)).children(render_rows(s, node.children, refs, subtitle, cx));
    out.push_back(gui::AnyElement(gui::div().flex().flex_col().gap(px(1)).child(std::move(row)).child(std::move(kids))));
  }
  return out;
}

gui::AnyElement sort_toggle(const Sidebar& s, gui::Context<Sidebar>& cx) {
  std::vector<ui::SegmentItem> items = {{"By state", "state", {}, {}, {}, false}, {"By space", "space", {}, {}, {}, false}};
  // Segment 0 is by state and 1 by space, in the selected index here as in the handler's `i == 1`;
  // reordering the items means changing both.
  return ui::segmented_control("agents-sort", items, s.agents_by_space ? 1 : 0, false,
                               [weak = cx.weak_entity()](std::size_t i, gui::Window&, gui::App& app) {
                                 weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
                                   me.agents_by_space = i == 1;
                                   c.notify();
                                 });
                               });
}

// Flattens a space and its descendants into id and label pairs, parent first. The label is the git
// branch, or the space's name without one: a space on "main" with a child "notes" outside git
// gives "main", then "notes".
void space_branches(const api::SpaceSummary& space, std::vector<std::pair<std::string, std::string>>& out) {
  std::string label = space.git && space.git->branch ? *space.git->branch : space.name;
  out.emplace_back(space.id, std::move(label));
  for (const auto& child : space.children) space_branches(child, out);
}

}  // namespace

// The numbers are also the order of the groups from top to bottom, so what needs the user comes
// first. The return after the switch covers a value outside the enum, which counts as idle.
std::uint8_t state_bucket(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Blocked: return 0;
    case api::AgentActivity::Working: return 1;
    case api::AgentActivity::Idle: return 2;
  }
  return 2;
}

// The qualifier is needed: a plain conversation_title here would find this very function and
// recurse without end.
std::string conversation_title(const api::ConversationSummary& c) { return sidebar::conversation_title(c); }

std::string tool_label(std::string_view tool) {
  static const std::unordered_map<std::string_view, std::string_view> names = {
      {"pi", "Pi"},         {"amp", "Amp"},         {"kiro", "Kiro"},          {"qwen", "Qwen Code"},
      {"kimi", "Kimi"},     {"grok", "Grok"},       {"kilo", "Kilo Code"},     {"codex", "Codex"},
      {"devin", "Devin"},   {"aider", "Aider"},     {"claude", "Claude"},      {"gemini", "Gemini"},
      {"cursor", "Cursor"}, {"copilot", "Copilot"}, {"opencode", "OpenCode"}, {"antigravity", "Antigravity"},
      {"commandcode", "Command Code"}};
  // The lookup is exact and case-sensitive; a tool that is not in the table is shown under the
  // name it came with.
  if (auto it = names.find(tool); it != names.end()) return std::string(it->second);
  return std::string(tool);
}

std::string shell_agent_label(const api::ShellAgent& a) { return a.title ? *a.title : tool_label(a.tool); }

// The tab's own name comes first, then its number, then the agent's title or tool.
std::string shell_agent_title(const api::ShellAgent& a) {
  if (a.tab_name) return *a.tab_name;
  if (a.numbered) {
    std::string out = "Tab " + std::to_string(a.tab_number);
    // Panes count from zero but are shown from one, and the first is left unmarked: tab 2 shows
    // "Tab 2" for pane 0 and "Tab 2 › 2" for pane 1. Widening before the addition keeps the
    // largest pane number from wrapping to 0.
    if (a.pane != 0) out += " \u203a " + std::to_string(std::uint64_t{a.pane} + 1);
    return out;
  }
  return shell_agent_label(a);
}

// Returns copies, limited to spaces now shown. A conversation must also have its terminal open to
// count as running; a shell agent needs no such check.
std::pair<std::vector<api::ConversationSummary>, std::vector<api::ShellAgent>> workspace_agents(const Sidebar& s) {
  std::unordered_set<std::string> shown;
  for_each_space(s, [&](const api::SpaceSummary& sp) { shown.insert(sp.id); });
  std::pair<std::vector<api::ConversationSummary>, std::vector<api::ShellAgent>> out;
  for (const auto& c : s.conversations)
    if (c.terminal_open && shown.count(c.space_id)) out.first.push_back(c);
  for (const auto& a : s.shell_agents)
    if (shown.count(a.space_id)) out.second.push_back(a);
  return out;
}

gui::AnyElement render_section(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  // These two vectors own what the refs below point at, so they must stay alive and unchanged
  // until the rows are built.
  auto [conversations, shells] = workspace_agents(s);
  const std::size_t total = conversations.size() + shells.size();

  auto toggle_line = gui::div();
  toggle_line.flex().items_center().gap(rems(0.25f)).child(sort_toggle(s, cx));
  auto header = gui::div();
  header.flex().flex_col().gap(rems(0.75f)).child(std::move(toggle_line));
  header.child(tab_page_row(s, state::SidebarSection::Agents, "bot", "Agents", total, cx.app(), cx.weak_entity()));
  auto section = gui::div();
  section.id("agents-section").flex().flex_col().gap(rems(0.75f)).child(std::move(header));
  // A list that could not be loaded is no proof that nothing runs.
  if (total == 0 && s.conversations_error)
    section.child(empty_note(gui::SharedString("Could not load the agents: " + *s.conversations_error)).id("agents-failed"));
  else if (total == 0)
    section.child(empty_note("No agents running. Open a conversation to start one.").id("agents-empty"));

  std::vector<AgentRef> refs;
  refs.reserve(total);
  // Conversations first, then shell agents; this sets the index that the rest of the function uses
  // for an agent.
  for (const auto& c : conversations) refs.push_back({&c, nullptr});
  for (const auto& a : shells) refs.push_back({nullptr, &a});

  std::unordered_map<std::string, const api::TabSummary*> tabs_by_id;
  for_each_space(s, [&](const api::SpaceSummary& sp) {
    for (const auto& t : sp.tabs) tabs_by_id[t.id] = &t;
  });
  // Names one agent for each tab. Later entries overwrite earlier ones, so a shell agent takes the
  // tab over a conversation in it.
  std::unordered_map<std::string, std::string> agent_by_tab;
  for (const auto& c : conversations)
    if (c.tab) agent_by_tab[c.tab->id] = c.id;
  for (const auto& a : shells) agent_by_tab[a.tab_id] = a.pane_id;
  // Holds the same ids as the order items below: a conversation by its own id, a shell agent by
  // its pane's.
  std::unordered_set<std::string> listed;
  for (const auto& c : conversations) listed.insert(c.id);
  for (const auto& a : shells) listed.insert(a.pane_id);

  std::vector<agents_section::OrderItem> items;
  items.reserve(total);
  for (const AgentRef& a : refs) {
    agents_section::OrderItem item;
    item.id = a.conversation ? a.conversation->id : a.shell->pane_id;
    std::optional<std::string> tab = a.conversation ? (a.conversation->tab ? std::optional(a.conversation->tab->id) : std::nullopt)
                                                    : std::optional(a.shell->tab_id);
    item.creator = agents_section::creator_of(item.id, tab, tabs_by_id, agent_by_tab, listed);
    // Shell agents have no activity time here and take 0 as their key.
    item.key = a.conversation ? a.conversation->last_activity_at : 0;
    item.bucket = state_bucket(a.activity());
    items.push_back(std::move(item));
  }
  auto placements = agents_section::order(items, s.agents_order, s.agents_by_space);
  // Must follow the ordering, which reads the order of the previous render; what is stored here is
  // what the next render starts from.
  s.agents_order = agents_section::remembered_order(placements, items);
  // Maps an agent to its creator where the two are not drawn together; the state view uses it to
  // name the creator in the subtitle.
  std::unordered_map<std::size_t, std::size_t> creator_table;
  for (const auto& p : placements)
    if (p.creator_elsewhere) creator_table[p.item] = *p.creator_elsewhere;

  auto groups = gui::div();
  groups.id("agents-groups").flex().flex_col().gap(px(1));
  if (!s.agents_by_space) {
    std::unordered_map<std::string, std::string> space_names;
    for_each_space(s, [&](const api::SpaceSummary& sp) { space_names.emplace(sp.id, sp.name); });
    Subtitles by_state = [&](std::size_t i) -> std::optional<std::string> {
      auto it = space_names.find(refs[i].space_id());
      std::string space = it == space_names.end() ? "Removed space" : it->second;
      // An agent in space "web" whose creator "Fix login" is drawn elsewhere reads "↳ Fix login ·
      // web"; without such a creator the subtitle is just "web".
      if (auto c = creator_table.find(i); c != creator_table.end()) {
        std::string title = refs[c->second].title();
        if (title.empty()) title = "New conversation";
        return "\u21b3 " + title + " \u00b7 " + space;
      }
      return space;
    };
    auto forest = agents_section::nest(placements);
    for (std::uint8_t b = 0; b < 3; ++b) {
      std::vector<agents_section::TreeNode> nodes;
      // Only the roots are checked against the bucket; nested agents come along under their root
      // without a check of their own.
      for (const auto& n : forest)
        if (items[n.index].bucket == b) nodes.push_back(n);
      if (nodes.empty()) continue;
      const std::string label(kStateLabels[b]);
      // The dot's scale runs the other way from the buckets: bucket 0 takes dot 2, bucket 1 dot 1
      // and bucket 2 dot 0.
      groups.child(section_group(s, "agents.state." + label, ui::status_dot(2 - b, 14 * ui::zoom()), label, std::nullopt,
                                 agent_count(agents_section::count_agents(nodes)), std::nullopt,
                                 render_rows(s, nodes, refs, by_state, cx), cx));
    }
  } else {
    // Runs parallel to `space_groups`: a tree's group number is used to index this list for the
    // header, so neither may skip or reorder a space alone.
    std::vector<const api::SpaceSummary*> tops;
    for (const api::SpaceListing* listing : shown_listings(s)) {
      for (const auto& g : listing->groups)
        for (const auto& sp : g.spaces) tops.push_back(&sp);
      for (const auto& sp : listing->ungrouped) tops.push_back(&sp);
    }
    std::vector<agents_section::SpaceGroup> space_groups;
    for (const auto* sp : tops) {
      agents_section::SpaceGroup g{sp->id, {}};
      space_branches(*sp, g.spaces);
      space_groups.push_back(std::move(g));
    }
    // One entry for each ref, in the same order, so an agent's index also finds its space.
    std::vector<std::string> agent_spaces;
    for (const auto& a : refs) agent_spaces.push_back(a.space_id());
    // The header already names the space, so rows here get no subtitle unless their node has a
    // label.
    Subtitles none = [](std::size_t) -> std::optional<std::string> { return std::nullopt; };
    for (const auto& section_tree : agents_section::tree(placements, space_groups, agent_spaces)) {
      std::vector<std::size_t> members;
      collect(section_tree.nodes, members);
      // Counts every agent under the header once, nested ones included. Activity is tested first,
      // so "done" is split off from the idle ones: three idle agents, one of them finished and
      // unseen, count as one done and two idle.
      api::AgentCounts counts;
      for (std::size_t i : members) {
        const AgentRef& a = refs[i];
        if (a.activity() == api::AgentActivity::Working) ++counts.working;
        else if (a.activity() == api::AgentActivity::Blocked) ++counts.blocked;
        else if (done_not_seen(a)) ++counts.done;
        else ++counts.idle;
      }
      groups.child(space_group_header(s, "agents", *tops[section_tree.group], std::nullopt, ui::agent_marker(counts),
                                      render_rows(s, section_tree.nodes, refs, none, cx), cx));
    }
  }
  section.child(std::move(groups));
  return section;
}

}  // namespace sidebar::agents
