/*
 * Turns a snapshot of the sidebar's data into one flat list of overlay entries, ranks it against
 * the typed text and remembers the last general query for a short time. Opening builds the
 * entries, derives one rank item from each in the same order, and then runs the first ranking;
 * later typing repeats only the ranking, whose results are indices into that list. Closing and the
 * next opening share one process-wide memory behind a mutex. New-tab searches offer pages instead
 * of commands and neither read nor write that memory, and studio mode narrows or relabels what is
 * listed.
 */
#include "views/sidebar/search_entries.h"
#include "state/workbench/titles.h"

#include <mutex>

#include "state/keymap.h"
#include "state/relative_time.h"

namespace sidebar {

namespace {

// One row of the page table. The studio label replaces the normal one in studio mode, and a row
// with in_studio false is left out there.
struct PageSpec {
  const char* id;
  const char* label;
  const char* studio_label;
  const char* icon;
  bool in_studio;
};

// Settings is the fallthrough, reached by "page:settings" and by an id that has no branch. A new
// row in kPages therefore needs a branch here too, or it opens the settings.
state::SavedPage page_of(std::string_view id) {
  if (id == "page:home") return state::saved::Home{};
  if (id == "page:issues") return state::saved::Issues{"active"};
  if (id == "page:shipping") return state::saved::Pipeline{};
  if (id == "page:agents") return state::saved::List{"agents"};
  if (id == "page:pull-requests") return state::saved::List{"pulls"};
  if (id == "page:documents") return state::saved::List{"documents"};
  if (id == "page:graph") return state::saved::Graph{};
  return state::saved::AppSettings{"general"};
}

constexpr PageSpec kPages[] = {
    {"page:home", "Home", "Home", "home", true},
    {"page:issues", "Issues", "Requests", "issues", true},
    {"page:shipping", "Shipping", "Progress", "pipeline", true},
    {"page:agents", "Agents", "Agents", "bot", false},
    {"page:pull-requests", "Pull requests", "Updates to review", "pull-request", false},
    {"page:documents", "Documents", "Documents", "document", true},
    {"page:graph", "Graph", "Graph", "graph", false},
    {"page:settings", "Settings", "Settings", "settings", true},
};

// An allowlist: a registry command appears in the general search only if it is named here and its
// own palette flag is set.
constexpr std::string_view kListed[] = {
    "nav.home", "nav.graph", "nav.issues", "space.new", "space.from-folder", "terminal.new", "group.new",
    "document.new", "issue.new", "conversation.new", "settings.open", "help.shortcuts", "view.zoom-in",
    "view.zoom-out", "view.zoom-reset", "tab.reopen-closed", "app-tab.close", "app-tab.next", "app-tab.previous",
    "app-tab.new",
};

// Taken away from the list above in studio mode. An id that is not in kListed has no effect here.
constexpr std::string_view kNotInStudio[] = {"space.from-folder", "terminal.new", "nav.graph", "space.new", "group.new"};

// Only the names in this loop pass through unchanged. "zoom" borrows the settings icon, and any
// other name falls back to "document".
std::string command_icon(std::string_view icon) {
  for (std::string_view keep : {"plus", "home", "graph", "space", "issues", "folder", "terminal", "keyboard", "settings"})
    if (icon == keep) return std::string(icon);
  if (icon == "zoom") return "settings";
  return "document";
}


// What a closed general search leaves for the next one. An absent text means nothing has been
// stored yet; the other fields count only when it is present.
struct Memory {
  std::mutex mutex;
  std::optional<std::string> text;
  bool scope_all = false;
  gui::Instant stored_at{};
};

// A function-local static is built on first use, and the language makes that initialisation
// thread-safe. Its fields still need the mutex.
Memory& memory() {
  static Memory m;
  return m;
}

// Sets only the three fields each entry needs. The rest keep the header's defaults, such as group
// 0, in_scope 1 and status 255, until the caller changes them.
PaletteEntry entry(PaletteAction action, std::string id, std::string label) {
  PaletteEntry e;
  e.action = std::move(action);
  e.id = std::move(id);
  e.label = std::move(label);
  return e;
}

}  // namespace

bool listed_command(std::string_view id) {
  for (auto l : kListed)
    if (l == id) return true;
  return false;
}

palette_ranking::RankItem rank_item(const PaletteEntry& e) {
  palette_ranking::RankItem r;
  r.id = e.id;
  r.title = e.label;
  r.keywords = e.keywords;
  r.detail = e.subtitle;
  r.time = e.time_ms;
  r.uses = e.frecency;
  r.in_scope = e.in_scope;
  r.closed = e.closed;
  r.bucket = e.status;
  // The group number is cast straight to the ranking's kind, so the two numberings must stay in
  // step.
  r.kind = static_cast<palette_ranking::ItemKind>(e.group);
  return r;
}

std::vector<PaletteEntry> build_search_entries(const SearchSnapshot& snap, bool new_tab, bool studio) {
  std::vector<PaletteEntry> out;
  // Usage is looked up by entry id. The kind prefixes such as "space:" and "issue:" keep equal raw
  // ids apart, and an item has the same id in both search modes, so they share its history.
  auto score = [&](const std::string& id) { return palette::frecency_of(id, snap.now_ms); };

  if (new_tab) {
    for (const auto& p : kPages) {
      if (studio && !p.in_studio) continue;
      PaletteEntry e = entry(action::OpenInNewTab{page_of(p.id)}, p.id, studio ? p.studio_label : p.label);
      e.icon = p.icon;
      e.frecency = score(e.id);
      out.push_back(std::move(e));
    }
  } else {
    auto chords = keymap::load_registry();
    for (const auto& cmd : keymap::registry_commands()) {
      if (!cmd.palette || !listed_command(cmd.id)) continue;
      if (studio && std::find(std::begin(kNotInStudio), std::end(kNotInStudio), cmd.id) != std::end(kNotInStudio)) continue;
      PaletteEntry e = entry(action::Command{cmd.id}, cmd.id, cmd.title);
      // Only the action is swapped. The id stays "conversation.new", so usage and chord lookups
      // still work, and no space is preselected.
      if (cmd.id == "conversation.new") e.action = action::NewConversation{};
      if (auto it = chords.find(cmd.id); it != chords.end() && !it->second.empty())
        e.trailing = keymap::display_chord(it->second.front(), true);
      e.icon = command_icon(cmd.icon);
      e.frecency = score(e.id);
      out.push_back(std::move(e));
    }
  }

  // The map points into the snapshot's own vector, which outlives this call. If an id occurs
  // twice, emplace keeps the first.
  std::map<std::string, const api::SpaceSummary*> by_id;
  for (const auto& s : snap.spaces) by_id.emplace(s.id, &s);

  if (!studio) {
    for (const auto& s : snap.spaces) {
      std::optional<std::string> branch = s.git ? s.git->branch : std::nullopt;
      // Choosing a space means different things: a new tab opens the space itself, while the
      // general search starts a conversation in it.
      PaletteEntry e = entry(new_tab ? PaletteAction(action::OpenInNewTab{state::saved::Space{s.id, std::nullopt, std::nullopt}})
                             : PaletteAction(action::NewConversation{s.id}),
                     "space:" + s.id, s.name);
      e.subtitle = branch ? *branch : s.path;
      e.trailing = branch;
      e.group = 4;
      e.icon = s.kind == api::SpaceKind::Worktree ? "branch" : "space";
      e.frecency = score(e.id);
      out.push_back(std::move(e));
    }
  }

  for (const auto& c : snap.conversations) {
    bool in_scope = snap.space_ids.count(c.space_id) > 0;
    // A new-tab search drops conversations outside the shown spaces. The general search keeps
    // them, marked in_scope 0 for the ranking.
    if (new_tab && !in_scope) continue;
    if (studio && c.mode != api::ConversationMode::Chat) continue;
    std::string subtitle;
    // A conversation whose space is not in the snapshot keeps an empty subtitle, and its trailing
    // text is then the age alone.
    if (auto it = by_id.find(c.space_id); it != by_id.end()) {
      subtitle = it->second->name;
      if (!studio && it->second->git && it->second->git->branch) subtitle += " · " + *it->second->git->branch;
    }
    std::string age = relative_time::short_age(c.last_activity_at, snap.now_ms);
    PaletteEntry e = entry(new_tab ? PaletteAction(action::OpenInNewTab{state::saved::Space{
                                 c.space_id, c.tab ? std::optional(c.tab->id) : std::nullopt, std::nullopt}})
                           : PaletteAction(action::OpenConversation{c}),
                   "conversation:" + c.id, tab_rows::conversation_title(c));
    e.subtitle = subtitle;
    e.trailing = subtitle.empty() ? age : subtitle + " · " + age;
    e.time_ms = c.last_activity_at;
    e.in_scope = in_scope ? 1 : 0;
    // Reverses the activity number so that the most urgent sorts lowest: idle 0 becomes 2, working
    // 1 stays 1 and blocked 2 becomes 0. This relies on activity staying within 0 to 2. Without an
    // open terminal the status is 3.
    e.status = c.terminal_open ? static_cast<std::uint8_t>(2 - static_cast<int>(c.activity)) : 3;
    e.group = 1;
    if (c.terminal_open && c.activity == api::AgentActivity::Working && c.last_action) e.detail = c.last_action;
    e.glyph = 1;
    e.activity = static_cast<std::uint8_t>(c.activity);
    // The waiting glyph applies to idle conversations only: 0 for queued, 1 for another named
    // reason. In other cases glyph_arg keeps 255.
    bool idle = c.activity == api::AgentActivity::Idle;
    if (idle && c.waiting && c.waiting->kind != api::WaitingKind::Other)
      e.glyph_arg = c.waiting->kind == api::WaitingKind::Queued ? 0 : 1;
    // std::all_of is true for an empty range, so without the first test a conversation with no
    // steps would count as finished.
    bool all_done = !c.steps.empty() && std::all_of(c.steps.begin(), c.steps.end(), [](const auto& s) { return s.done; });
    e.finished_unseen = idle && (!c.waiting || c.waiting->kind == api::WaitingKind::Other) && all_done && !c.seen;
    e.frecency = score(e.id);
    out.push_back(std::move(e));
  }

  for (const auto& i : snap.issues) {
    PaletteEntry e = entry(new_tab ? PaletteAction(action::OpenInNewTab{state::saved::Issue{i.id}}) : PaletteAction(action::OpenIssue{i.id}),
                   "issue:" + i.id, i.identifier + " " + i.title);
    // The identifier is already in the label; as a keyword it can also be matched on its own.
    e.keywords = {i.identifier};
    e.time_ms = i.updated_at;
    e.closed = i.status == api::IssueStatus::Done || i.status == api::IssueStatus::Canceled;
    e.group = 2;
    e.glyph = 2;
    e.glyph_arg = static_cast<std::uint8_t>(i.status);
    e.frecency = score(e.id);
    out.push_back(std::move(e));
  }

  for (const auto& d : snap.documents) {
    PaletteEntry e = entry(new_tab ? PaletteAction(action::OpenInNewTab{state::saved::Document{d.id}}) : PaletteAction(action::OpenDocument{d.id}),
                   "document:" + d.id, d.title);
    e.subtitle = d.path;
    e.trailing = d.path;
    e.time_ms = d.updated_at;
    e.group = 3;
    e.icon = "document";
    e.frecency = score(e.id);
    out.push_back(std::move(e));
  }
  return out;
}

SearchOverlay SearchOverlay::open(const SearchSnapshot& snap, bool new_tab, bool studio, gui::Instant now) {
  SearchOverlay o;
  o.entries = build_search_entries(snap, new_tab, studio);
  // Items must line up with entries one to one, because the ranking returns positions that are
  // used as indices into both.
  for (const auto& e : o.entries) o.items.push_back(rank_item(e));
  std::optional<std::string> restored;
  bool restored_scope = false;
  if (!new_tab) {
    Memory& m = memory();
    std::lock_guard lock(m.mutex);
    // A clock reading before the store counts as within the window.
    if (m.text && (now < m.stored_at || now - m.stored_at < kQueryMemory)) {
      restored = m.text;
      restored_scope = m.scope_all;
    }
  }
  // The wide scope comes from the snapshot or from a query that was really restored. A remembered
  // wide scope whose 20 seconds have passed does not count.
  o.scope_all = snap.all_workspaces || (restored && restored_scope);
  o.all_workspaces = snap.all_workspaces;
  o.new_tab = new_tab;
  o.studio = studio;
  // The time is fixed at opening, so ages and ranking stay consistent while the user types.
  o.now_ms = snap.now_ms;
  // Last, because ranking reads the items, scope, time and studio flag set above.
  o.set_query(restored.value_or(""));
  return o;
}

// Replaces the results in full. They depend on scope_all too, so after a scope change this has to
// run again.
void SearchOverlay::set_query(std::string text) {
  query = std::move(text);
  results.clear();
  for (const auto& row : palette_ranking::rank(items, query, scope_all, now_ms, studio)) results.push_back(row.index);
}

void SearchOverlay::close(gui::Instant now) {
  // Closing a new-tab search leaves an earlier general query in memory untouched.
  if (new_tab) return;
  Memory& m = memory();
  std::lock_guard lock(m.mutex);
  // The text is moved out, so the overlay's query must not be read after closing. An empty query
  // is stored as well and replaces the previous one.
  m.text = std::move(query);
  m.scope_all = scope_all;
  m.stored_at = now;
}

}  // namespace sidebar
