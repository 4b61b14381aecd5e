/*
 * Loads the workspace list and then one workspace's spaces, and copies the answers into the view's
 * public state on the app side. The workspace is picked when a load starts and compared again when
 * its answers arrive, because select_workspace may have moved on in between. A pending selection
 * waits for a listing and then becomes an OpenSpace event. Opening a space changes no state here:
 * it only emits an event.
 */
#include "views/app_sidebar_placeholder.h"

#include "api/client.h"
#include "gui/window.h"
#include "state/changes.h"
#include "theme/palette.h"

namespace app {

namespace {
// Walks depth first, a space before its children: for A with child A1, then B, the order is A, A1,
// B. A true result means the visitor asked to stop, and it is passed up through each level so that
// no sibling is visited afterwards.
bool visit_spaces(const std::vector<api::SpaceSummary>& spaces,
                  const std::function<bool(const api::SpaceSummary&)>& visit) {
  for (const auto& s : spaces) {
    if (visit(s)) return true;
    if (visit_spaces(s.children, visit)) return true;
  }
  return false;
}
}  // namespace

SidebarPlaceholder::SidebarPlaceholder(std::shared_ptr<corvex::remote::Connection> connection,
                                       std::optional<std::string> workspace, bool all_workspaces,
                                       std::optional<SpaceSelection> selection)
    : connection(std::move(connection)),
      all_workspaces(all_workspaces),
      workspace(std::move(workspace)),
      pending_selection(std::move(selection)) {}

// The all-workspaces flag wins even if a workspace id is still held. Without the flag and without
// an id the result is empty.
std::optional<std::string> SidebarPlaceholder::workspace_key() const {
  if (all_workspaces) return std::string("general");
  return workspace;
}

void SidebarPlaceholder::for_each_space(const std::function<bool(const api::SpaceSummary&)>& visit) const {
  if (!listing) return;
  // A stop inside a group has to leave the whole method, not just this loop, or the ungrouped
  // spaces would still be visited.
  for (const auto& g : listing->groups)
    if (visit_spaces(g.spaces, visit)) return;
  visit_spaces(listing->ungrouped, visit);
}

// Hands back a copy, so the result stays usable after the listing is replaced. It is empty while
// no listing is loaded.
std::optional<api::SpaceSummary> SidebarPlaceholder::find_space(const std::string& id) const {
  std::optional<api::SpaceSummary> found;
  for_each_space([&](const api::SpaceSummary& s) {
    if (s.id != id) return false;
    found = s;
    return true;
  });
  return found;
}

void SidebarPlaceholder::open_space(const api::SpaceSummary& space, std::optional<std::string> tab,
                                    std::optional<std::string> pane, std::optional<std::string> conversation,
                                    gui::Context<SidebarPlaceholder>& cx) {
  cx.emit(SidebarEvent(sidebar_event::OpenSpace{space, std::move(tab), std::move(pane), std::move(conversation), false}));
}

void SidebarPlaceholder::select_workspace(const std::string& id, gui::Context<SidebarPlaceholder>& cx) {
  // Has to be worked out before the two fields below are overwritten. Coming from all-workspaces
  // mode counts as a switch even if the held id equals the new one.
  bool shown = !all_workspaces && workspace == id;
  all_workspaces = false;
  workspace = id;
  if (!shown) {
    // The old listing belongs to another workspace; dropping it keeps find_space from finding its
    // spaces under the new id.
    listing.reset();
    cx.emit(SidebarEvent(sidebar_event::WorkspaceChanged{id}));
  }
  changes::bump(changes::ChangeTopic::Workspaces);
  // Runs for a workspace that is already shown too, so choosing it again reloads its data.
  wake(cx);
  cx.notify();
}

void SidebarPlaceholder::apply_folds(const std::optional<state::Folds>& next, gui::Context<SidebarPlaceholder>& cx) {
  folds = next.value_or(state::Folds{});
  cx.notify();
}

void SidebarPlaceholder::wake(gui::Context<SidebarPlaceholder>& cx) {
  ++wakes;
  if (connection) load(cx);
}

void SidebarPlaceholder::start_agent_in(std::optional<api::SpaceSummary> space, gui::Context<SidebarPlaceholder>& cx) {
  if (!space) {
    // Without a given space, the first one in visiting order is taken: a grouped space if there is
    // one, else an ungrouped one.
    for_each_space([&](const api::SpaceSummary& s) {
      space = s;
      return true;
    });
  }
  // Recorded before the checks below, so a request with no space or no connection still leaves an
  // entry, which is empty if no space was found.
  agent_starts.push_back(space ? std::optional<std::string>(space->id) : std::nullopt);
  if (!space || !connection) return;
  api::ApiClient client(connection);
  std::string id = space->id;
  cx.background_spawn([client, id] { return client.post_space_tab(id, api::NewTabKind::Agent); }).detach();
}

// Needs a connection; start and wake both check for one before calling.
void SidebarPlaceholder::load(gui::Context<SidebarPlaceholder>& cx) {
  api::ApiClient client(connection);
  std::optional<std::string> ws = all_workspaces ? std::nullopt : workspace;
  load_task_ = cx.spawn([client, ws](gui::WeakEntity<SidebarPlaceholder> self, gui::AsyncApp cx) -> gui::Task<void> {
    auto workspaces_task = cx.background_spawn([client] { return client.get_workspaces(); });
    auto workspaces = co_await workspaces_task;
    std::optional<std::string> chosen = ws;
    // An id that was asked for is used without looking it up in the list, so its spaces can load
    // even if the workspace request failed.
    if (!chosen && workspaces && !workspaces->empty()) chosen = workspaces->front().id;
    std::optional<api::SpaceListing> listing;
    if (chosen) {
      std::string id = *chosen;
      auto spaces_task = cx.background_spawn([client, id] { return client.get_spaces(id); });
      auto spaces = co_await spaces_task;
      if (spaces) listing = std::move(*spaces);
    }
    if (auto* app = cx.app()) {
      self.update(*app, [&](SidebarPlaceholder& me, gui::Context<SidebarPlaceholder>& c) {
        if (workspaces) me.workspaces = std::move(*workspaces);
        if (!me.all_workspaces && !me.workspace && chosen) {
          // The first workspace is shown when none was asked for.
          me.workspace = chosen;
          c.emit(SidebarEvent(sidebar_event::WorkspaceChanged{*chosen}));
        }
        // Guards against a late answer: if this load began for "a" and "b" was selected meanwhile,
        // the listing of "a" is dropped. A failed request leaves the present listing in place.
        if (me.workspace == chosen && listing) me.listing = std::move(listing);
        me.open_pending(c);
        c.notify();
      });
    }
  });
}

void SidebarPlaceholder::open_pending(gui::Context<SidebarPlaceholder>& cx) {
  if (!pending_selection || !listing) return;
  SpaceSelection selection = *pending_selection;
  // Cleared before the lookup, so the selection is tried once, against the first listing
  // available; a space missing from that listing is not waited for any longer.
  pending_selection.reset();
  if (auto space = find_space(selection.space)) open_space(*space, selection.tab, selection.pane, std::nullopt, cx);
}

gui::AnyElement SidebarPlaceholder::render(gui::Window&, gui::Context<SidebarPlaceholder>&) {
  const auto& pal = theme::palette();
  return gui::div().id("sidebar").size_full().bg(pal.panel);
}

}  // namespace app
