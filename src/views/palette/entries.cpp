// The palette's entries: pages or commands, spaces, conversations, issues and documents.
#include <algorithm>

#include "state/keymap.h"
#include "state/relative_time.h"
#include "views/palette/palette.h"

namespace palette {

using palette_ranking::ItemKind;
using palette_ranking::RankItem;

// Translates a registry command id into what the palette does when it is chosen. An id without a
// line here gives nullopt, and build_entries then leaves the command out, so a new palette command
// needs both its registry entry and a line here.
std::optional<PaletteTarget> command_target(std::string_view id) {
  using namespace target;
  if (id == "conversation.new") return NewConversation{};
  if (id == "nav.home") return Home{};
  if (id == "nav.graph") return Graph{};
  if (id == "space.new") return NewSpace{};
  if (id == "space.from-folder") return NewSpaceFromFolder{};
  if (id == "terminal.new") return NewTerminal{};
  if (id == "group.new") return NewGroup{};
  if (id == "document.new") return NewDocument{};
  if (id == "issue.new") return NewIssue{};
  if (id == "nav.issues") return Issues{};
  if (id == "settings.open") return Settings{};
  if (id == "help.shortcuts") return Shortcuts{};
  if (id == "view.zoom-in") return Zoom{0};
  if (id == "view.zoom-out") return Zoom{1};
  if (id == "view.zoom-reset") return Zoom{2};
  if (id == "tab.reopen-closed") return ReopenClosedTab{};
  if (id == "app-tab.close") return CloseAppTab{};
  if (id == "app-tab.next") return NextAppTab{};
  if (id == "app-tab.previous") return PreviousAppTab{};
  if (id == "app-tab.new") return NewAppTab{};
  return std::nullopt;
}

namespace {

// The commands studio mode hides.
bool hidden_in_studio(std::string_view id) {
  return id == "space.from-folder" || id == "terminal.new" || id == "nav.graph" || id == "space.new" ||
         id == "group.new";
}

// Passes on the icon names listed here and maps the rest: "zoom" becomes "settings", and an
// unlisted name becomes "document".
std::string command_icon(std::string_view icon) {
  static constexpr std::string_view kKept[] = {"plus", "home", "graph", "space", "issues",
                                               "folder", "terminal", "keyboard", "settings"};
  for (auto k : kKept)
    if (icon == k) return std::string(icon);
  if (icon == "zoom") return "settings";
  return "document";
}

RankItem item_of(std::string id, std::string title, ItemKind kind, std::int64_t now) {
  RankItem it;
  // Must come before the id is moved into the item, since the usage lookup still reads it.
  it.uses = frecency_of(id, now);
  it.id = std::move(id);
  it.title = std::move(title);
  it.kind = kind;
  return it;
}

PaletteEntry icon_entry(PaletteTarget t, RankItem item, std::string icon) {
  PaletteEntry e{std::move(t), std::move(item), std::nullopt, std::nullopt, {}};
  e.mark.icon = std::move(icon);
  return e;
}

// The result points into the palette data, so it holds just as long as that list is left
// unchanged. An unknown id gives null.
const api::SpaceSummary* find_space(const PaletteData& d, const std::string& id) {
  for (const auto& s : d.spaces)
    if (s.id == id) return &s;
  return nullptr;
}

std::optional<std::string> branch_of(const api::SpaceSummary& s) {
  if (s.git && s.git->branch) return *s.git->branch;
  return std::nullopt;
}

}  // namespace


// Collects the entries kind by kind; their final order is the ranking's work. The new_tab flag
// swaps commands for pages and makes each target open in a new tab, while studio drops what that
// mode lacks. Item ids carry a prefix for their kind, such as "space:" or "issue:", so that equal
// raw ids of two kinds do not share their usage; commands keep their bare id.
std::vector<PaletteEntry> build_entries(const PaletteData& d, bool new_tab, bool studio) {
  std::vector<PaletteEntry> out;
  const std::int64_t now = d.now;
  namespace sv = state::saved;

  if (new_tab) {
    struct Page {
      const char* id;
      const char* title;
      const char* studio_title;
      const char* icon;
      state::SavedPage page;
      bool in_studio = true;  // studio mode has no agent list, review list or graph
    };
    const Page pages[] = {
        {"page:home", "Home", nullptr, "home", sv::Home{}},
        {"page:issues", "Issues", "Requests", "issues", sv::Issues{"active"}},
        {"page:shipping", "Shipping", "Progress", "pipeline", sv::Pipeline{}},
        {"page:agents", "Agents", nullptr, "bot", sv::List{"agents"}, false},
        {"page:pull-requests", "Pull requests", nullptr, "pull-request", sv::List{"pulls"}, false},
        {"page:documents", "Documents", nullptr, "document", sv::List{"documents"}},
        {"page:graph", "Graph", nullptr, "graph", sv::Graph{}, false},
        {"page:settings", "Settings", nullptr, "settings", sv::AppSettings{"general"}},
    };
    for (const auto& p : pages) {
      if (studio && !p.in_studio) continue;
      // Just the shown title changes in studio mode: "Issues" reads "Requests", but the id stays
      // "page:issues", so its usage counts under both names. A null studio title keeps the normal
      // one.
      std::string title = studio && p.studio_title ? p.studio_title : p.title;
      out.push_back(icon_entry(target::OpenInNewTab{p.page}, item_of(p.id, std::move(title), ItemKind::Action, now), p.icon));
    }
  } else {
    // Read once before the loop; the hint is the first chord bound to a command, and a command
    // without a binding gets no hint.
    const auto effective = keymap::load_registry();
    for (const auto& c : keymap::registry_commands()) {
      if (!c.palette) continue;
      auto t = command_target(c.id);
      if (!t) continue;
      if (studio && hidden_in_studio(c.id)) continue;
      auto e = icon_entry(std::move(*t), item_of(c.id, c.title, ItemKind::Action, now), command_icon(c.icon));
      if (auto it = effective.find(c.id); it != effective.end() && !it->second.empty())
        e.hint = keymap::display_chord(it->second.front(), true);
      out.push_back(std::move(e));
    }
  }

  if (!studio) {
    for (const auto& s : d.spaces) {
      auto item = item_of("space:" + s.id, s.name, ItemKind::Space, now);
      auto branch = branch_of(s);
      // The item's detail falls back to the path when there is no git branch, while the hint below
      // stays empty in that case.
      item.detail = branch ? *branch : s.path;
      PaletteTarget t = new_tab ? PaletteTarget(target::OpenInNewTab{sv::Space{s.id, std::nullopt, std::nullopt}})
                                : PaletteTarget(target::NewConversation{s.id});
      auto e = icon_entry(std::move(t), std::move(item), s.kind == api::SpaceKind::Worktree ? "branch" : "space");
      e.hint = branch;
      out.push_back(std::move(e));
    }
  }

  for (const auto& c : d.conversations) {
    if (studio && c.mode != api::ConversationMode::Chat) continue;
    bool in_workspace = d.workspace_spaces.count(c.space_id) != 0;
    // A new tab offers just the workspace's own conversations. The normal palette keeps the others
    // too, marked with in_scope 0, so that its scope can be widened without building the entries
    // again.
    if (new_tab && !in_workspace) continue;
    auto item = item_of("conversation:" + c.id, conversation_title(c), ItemKind::Conversation, now);
    // The place is the subtitle, matched below the title, so a space's own entry ranks above its
    // conversations when the space's name is typed.
    std::string detail;
    if (const auto* s = find_space(d, c.space_id)) {
      detail = s->name;
      if (!studio)
        if (auto b = branch_of(*s)) detail += " · " + *b;
      // Copied rather than moved, because the hint below is built from the same text. If the space
      // is not found, both stay without a place and the hint is the age alone.
      item.detail = detail;
    }
    std::string age = relative_time::short_age(c.last_activity_at, now);
    item.time = c.last_activity_at;
    item.in_scope = in_workspace ? 1 : 0;
    // Maps activity values 0, 1 and 2 to buckets 2, 1 and 0. Bucket 3 means that no terminal is
    // open, and render_row labels it "Stopped", so the activity values must not produce a 3
    // themselves.
    item.bucket = c.terminal_open ? static_cast<std::uint8_t>(2 - static_cast<int>(c.activity)) : 3;

    // In a new tab the conversation opens as its space, on the conversation's own tab if it has
    // one; otherwise the target carries the whole summary, which the row's agent glyph also reads.
    PaletteEntry e{new_tab ? PaletteTarget(target::OpenInNewTab{sv::Space{c.space_id, c.tab ? std::optional(c.tab->id) : std::nullopt, std::nullopt}})
                           : PaletteTarget(target::OpenConversation{c}),
                   std::move(item), std::nullopt, std::nullopt, {}};
    e.hint = detail.empty() ? age : detail + " · " + age;
    // The last action is carried just for an agent that is working in an open terminal; an older
    // one would read as if it were still going on.
    if (c.terminal_open && c.activity == api::AgentActivity::Working && c.last_action) e.last_action = c.last_action;
    e.mark.kind = EntryMark::Kind::Agent;
    e.mark.activity = c.activity;
    bool idle = c.activity == api::AgentActivity::Idle;
    bool queued = c.waiting && (c.waiting->kind == api::WaitingKind::Queued || c.waiting->kind == api::WaitingKind::Background);
    // A queue mark needs an idle agent that waits as Queued or Background; a busy agent keeps its
    // activity mark even if such a wait is recorded.
    if (idle && queued) {
      e.mark.waiting = c.waiting->kind;
    } else {
      // The check for steps is needed because std::all_of is true for an empty list, which would
      // mark a conversation without steps as done. The done mark also goes away once the
      // conversation was seen.
      bool all_done = !c.steps.empty() &&
                      std::all_of(c.steps.begin(), c.steps.end(), [](const auto& s) { return s.done; });
      e.mark.done = idle && !queued && all_done && !c.seen;
    }
    out.push_back(std::move(e));
  }

  for (const auto& i : d.issues) {
    // The title starts with the identifier, as in "DEMO-1 Fix login", and the identifier is a
    // keyword of its own as well.
    auto item = item_of("issue:" + i.id, i.identifier + " " + i.title, ItemKind::Issue, now);
    item.keywords.push_back(i.identifier);
    item.time = i.updated_at;
    item.closed = (i.status == api::IssueStatus::Done || i.status == api::IssueStatus::Canceled) ? 1 : 0;
    PaletteEntry e{new_tab ? PaletteTarget(target::OpenInNewTab{sv::Issue{i.id}}) : PaletteTarget(target::OpenIssue{i.id}),
                   std::move(item), std::nullopt, std::nullopt, {}};
    e.mark.kind = EntryMark::Kind::Issue;
    e.mark.status = i.status;
    out.push_back(std::move(e));
  }

  for (const auto& doc : d.documents) {
    auto item = item_of("document:" + doc.id, doc.title, ItemKind::Document, now);
    item.detail = doc.path;
    item.time = doc.time;
    auto e = icon_entry(new_tab ? PaletteTarget(target::OpenInNewTab{sv::Document{doc.id}}) : PaletteTarget(target::OpenDocument{doc.id}),
                        std::move(item), "document");
    // The path serves twice: as the detail handed to the ranking and as the text shown at the
    // row's right.
    e.hint = doc.path;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace palette
