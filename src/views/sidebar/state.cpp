/*
 * Constructs the sidebar entity, moves it between one workspace and the General view, and saves
 * its preferences and pins. Construction reads the local files first, then spawns the list load
 * and the feeds, which reach the entity through weak handles. A scope change edits the fields in
 * place, drops part of the loaded data and wakes the list load over a channel, while the feeds
 * work from a comparable snapshot of the scope. Local edits change memory at once and leave the
 * disk write to the background.
 */
#include "views/sidebar/state.h"

#include <algorithm>
#include <unordered_set>

#include "hosts/registry.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "state/keyed_file.h"
#include "state/notices/sounds_store.h"
#include "base/state_files.h"
#include "views/hosts/profile.h"
#include "views/sidebar/feeds.h"
#include "views/sidebar/inbox.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/load.h"
#include "views/sidebar/lookups.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_scope.h"

namespace sidebar {

std::vector<std::string> FeedScope::targets() const {
  std::vector<std::string> out;
  // The General ids win even when workspace_id is set, because show_all_workspaces leaves the
  // former id in place. An empty General list gives no targets; it does not fall back to
  // workspace_id.
  if (general_pairs) {
    out.reserve(general_pairs->size());
    for (const auto& p : *general_pairs) out.push_back(p.first);
  } else if (workspace_id) {
    out.push_back(*workspace_id);
  }
  return out;
}

bool FeedScope::same_as(const FeedScope& o) const {
  if (workspace_id != o.workspace_id || other_workspace_ids != o.other_workspace_ids) return false;
  // Once both sides agree on having a list, testing one of them is enough before both are
  // dereferenced below.
  if (general_pairs.has_value() != o.general_pairs.has_value()) return false;
  if (!general_pairs) return true;
  // Passing both ends compares the lengths too: {a} against {a, b} is false instead of reading
  // past the shorter list.
  return std::equal(general_pairs->begin(), general_pairs->end(), o.general_pairs->begin(), o.general_pairs->end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; });
}

// The pointer leads into open_target, so it must not be kept across a change of page.
const std::string* selected_space_id(const Sidebar& s) {
  const auto* page = std::get_if<state::page::Space>(&s.open_target);
  return page ? &page->space : nullptr;
}

const std::string* selected_tab_id(const Sidebar& s) {
  return selected_space_id(s) && s.shown_tab_id ? &*s.shown_tab_id : nullptr;
}

FeedScope feed_scope(const Sidebar& s) {
  FeedScope scope;
  scope.workspace_id = s.workspace_id;
  if (s.all_workspaces) {
    NamePairs pairs;
    pairs.reserve(s.workspaces.size());
    for (const auto& w : s.workspaces) pairs.emplace_back(w.id, w.name);
    scope.general_pairs = std::move(pairs);
  } else {
    for (const auto& id : s.other_workspace_ids) {
      // An unset workspace_id equals no id, so every further workspace is then kept.
      if (id != s.workspace_id) scope.other_workspace_ids.push_back(id);
    }
  }
  return scope;
}

Sidebar::Sidebar(api::ApiClient c, std::optional<std::string> ws, std::optional<PendingOpen> pending)
    : client(std::move(c)), pending_open(std::move(pending)) {
  // "general" names the General view, not a workspace the hub knows.
  if (ws && *ws == kGeneralWorkspace) {
    all_workspaces = true;
  } else {
    workspace_id = std::move(ws);
  }
}

gui::Entity<Sidebar> Sidebar::make(gui::App& app, api::ApiClient client, std::optional<std::string> workspace_id,
                                   std::optional<PendingOpen> pending_open, SidebarHooks hooks, SidebarFiles files) {
  return app.new_entity<Sidebar>([&](gui::Context<Sidebar>& cx) {
    // The host switcher names this computer as its hub calls it, not as the hosts file last did.
    if (corvex::remote::registry::initialised()) corvex::remote::host_profile::refresh(cx.app());
    // This local is moved out on return, so the tasks below take a weak handle and never a
    // reference to it.
    Sidebar s(std::move(client), std::move(workspace_id), std::move(pending_open));
    s.hooks = std::move(hooks);
    s.files = std::move(files);

    auto [tx, rx] = gui::channel<std::monostate>();
    s.reload_tx = std::move(tx);
    // The shared_ptr lets this non-mutable lambda move the receiver out, which also means it can
    // run only once.
    s.list_task = cx.spawn([rx = std::make_shared<gui::Receiver<std::monostate>>(std::move(rx))](
                               gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) {
      return load_lists(self, acx, std::move(*rx));
    });

    // An unusable file stays as it is until the first write keeps it aside and replaces it.
    s.prefs = load_prefs(s.files.prefs->path()).record;
    s.studio.pins = load_pins(s.files.pins->path()).record;
    s.studio.dashboard_pins = load_pins(s.files.dashboard_pins->path()).record;

    s.folds = state::KeyedFile::open(cx.app(), s.files.sections);
    s.folds_seen = cx.observe_global<state::KeyedFiles>([](Sidebar&, gui::Context<Sidebar>& c) { c.notify(); });
    s.sounds_seen = cx.observe_global<sounds::Sounds>([](Sidebar&, gui::Context<Sidebar>& c) { c.notify(); });

    s.inbox_watch = watch_inbox(cx);
    const auto& feeds = feed_configs();
    auto spawn_feed = [&](const FeedConfig& config) {
      s.tasks.push_back(cx.spawn([config](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) { return run_feed(self, acx, config); }));
    };
    // The heavy queue's arc turns by an animation of the footer on the window's frame clock,
    // which stops under reduced motion: no task of the sidebar ticks it.
    for (const FeedConfig& feed : feeds) spawn_feed(feed);
    s.hosts_task = cx.spawn([](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) { return watch_hosts(self, acx); });
    return s;
  });
}

// Builds the new map aside and then replaces the old one whole, so agents no longer blocked, or
// whose space is no longer listed, drop out. The key prefixes keep a conversation and a pane with
// the same id apart; a repeated key keeps the later entry and counts once.
void refresh_agent_index(Sidebar& s) {
  std::unordered_set<std::string> shown;
  for_each_space(s, [&](const api::SpaceSummary& space) { shown.insert(space.id); });
  std::unordered_map<std::string, AgentIndex::Entry> entries;
  for (const auto& c : s.conversations) {
    if (c.activity != api::AgentActivity::Blocked || !shown.count(c.space_id)) continue;
    entries.insert_or_assign("conversation:" + c.id, AgentIndex::Entry{c.title, c.summary.value_or("")});
  }
  for (const auto& a : s.shell_agents) {
    if (a.activity != api::AgentActivity::Blocked || !shown.count(a.space_id)) continue;
    entries.insert_or_assign("pane:" + a.pane_id, AgentIndex::Entry{a.title.value_or(a.tool), "In a terminal, tab " + a.location});
  }
  // Counted before the move below, which leaves the local map's contents unspecified.
  s.agent_index.count = entries.size();
  s.agent_index.entries = std::move(entries);
  s.agent_index.initialised = true;
}

void Sidebar::request_reload() const {
  // Without a channel, as on a Sidebar built by the constructor alone, this does nothing; a failed
  // send is ignored.
  if (reload_tx) (void)reload_tx->send(std::monostate{});
}

void Sidebar::set_other_workspaces(std::vector<std::string> ids) {
  if (ids == other_workspace_ids) return;
  other_workspace_ids = std::move(ids);  // the feeds see a new scope within a tick
}

void Sidebar::switch_workspace(std::string id, gui::Context<Sidebar>& cx) {
  // Runs before the fields below are overwritten, while they still describe the scope being left.
  remember_scope(*this);
  // Compares and copies id before it is moved away below. Going from General back to the workspace
  // still held in workspace_id emits the event; choosing the workspace already shown does not, yet
  // still clears and reloads.
  if (all_workspaces || workspace_id != id) cx.emit(SidebarEvent(WorkspaceChanged{id}));
  pending_open.reset();
  all_workspaces = false;
  workspace_listings.clear();
  workspace_id = std::move(id);
  listing.reset();
  data_changed(*this);
  discovery.reset();
  vault_tree.clear();
  draft_spaces.clear();
  pull_requests.reset();
  running.reset();
  changes::bump(changes::ChangeTopic::Workspaces);
  request_reload();
  cx.notify();
}

void Sidebar::show_all_workspaces(gui::Context<Sidebar>& cx) {
  remember_scope(*this);
  if (!all_workspaces) cx.emit(SidebarEvent(WorkspaceChanged{std::string(kGeneralWorkspace)}));
  // workspace_id, listing and draft_spaces stay as they were, unlike in switch_workspace;
  // feed_scope looks at this flag to fill the General pairs.
  all_workspaces = true;
  pending_open.reset();
  vault_tree.clear();
  pull_requests.reset();
  running.reset();
  changes::bump(changes::ChangeTopic::Workspaces);
  request_reload();
  cx.notify();
}

void save_file(gui::App& cx, const std::shared_ptr<FileWriter>& writer, std::string text) {
  // Taken on the caller's side, before the spawn, so that generations follow the order of the
  // calls even if the background tasks run in another order. The task shares ownership of the
  // writer and is detached, so it does not depend on the sidebar staying alive.
  std::uint64_t generation = writer->next_generation();
  cx.background_spawn([writer, generation, text = std::move(text)] { writer->write(generation, text); }).detach();
}

bool Sidebar::toggle_hidden_tab(std::string_view tab, gui::Context<Sidebar>& cx) {
  // The qualified name reaches the free function, which this member would otherwise hide.
  if (!sidebar::toggle_hidden_tab(prefs, tab)) return false;
  save_file(cx.app(), files.prefs, prefs_text(prefs));
  cx.notify();
  return true;
}

void Sidebar::toggle_pin(const std::string& id, bool dashboard, gui::Context<Sidebar>& cx) {
  ConversationPins& pins = dashboard ? studio.dashboard_pins : studio.pins;
  sidebar::toggle_pin(pins, pin_host_key(client.connection()->host()), id);
  // The text covers the pins of every host, not just the list changed, and is made here so that
  // the background task never reads the live record.
  save_file(cx.app(), dashboard ? files.dashboard_pins : files.pins, pins_text(pins));
  cx.notify();
}

const std::vector<std::string>& Sidebar::pinned(bool dashboard) const {
  // Gives the returned reference something lasting to point at when the host has no pins yet; a
  // lookup must not add an entry.
  static const std::vector<std::string> none;
  const ConversationPins& pins = dashboard ? studio.dashboard_pins : studio.pins;
  auto it = pins.hosts.find(pin_host_key(client.connection()->host()));
  return it == pins.hosts.end() ? none : it->second;
}

}  // namespace sidebar
