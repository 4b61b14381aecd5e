/*
 * Copies what the sidebar holds into the feeds that the listing pages draw from. With all
 * workspaces shown, their listings are merged and the workspaces' names and looks are filled in;
 * otherwise the current workspace's listing is used. The running feed is built from finished
 * feeds, because its tops come from the spaces collected there.
 */
#include "views/listing/feeds.h"

#include "state/app/page_data.h"
#include "views/sidebar/app_tables.h"
#include "state/sidebar/running_tree.h"
#include "views/sidebar/state.h"
#include "views/sidebar/tree_scope.h"

namespace listing {

namespace {

// Enters nested spaces under their own ids, so a row finds its workspace without walking up the
// tree. An id met twice keeps the workspace of the later call.
void place_spaces(const std::vector<api::SpaceSummary>& spaces, const std::string& workspace, Feeds& out) {
  for (const auto& s : spaces)
    for (const auto* d : s.descendants()) out.workspace_of_space[d->id] = workspace;
}

// Spaces in groups come before the ungrouped ones, and that is the order the feeds keep.
void add_listing(const api::SpaceListing& listing, const std::string& workspace, Feeds& out) {
  for (const auto& g : listing.groups) {
    out.spaces.insert(out.spaces.end(), g.spaces.begin(), g.spaces.end());
    place_spaces(g.spaces, workspace, out);
  }
  out.spaces.insert(out.spaces.end(), listing.ungrouped.begin(), listing.ungrouped.end());
  place_spaces(listing.ungrouped, workspace, out);
}

}  // namespace

Feeds feeds_from_sidebar(const sidebar::Sidebar& bar) {
  Feeds out;
  const std::map<std::string, std::string> names = page_data::workspace_choices(bar.workspaces);
  if (bar.all_workspaces) {
    for (const auto& l : bar.workspace_listings) add_listing(l.listing, l.workspace_id, out);
    // Left unset for a single workspace; the documents page takes its presence as the sign to show
    // a workspace column.
    out.workspace_names = names;
    for (const auto& w : bar.workspaces) {
      sidebar::WorkspaceEntry e = sidebar::workspace_entry(bar, w.id);
      out.workspace_looks.insert_or_assign(w.id, WorkspaceLook{std::move(e.appearance), std::move(e.row)});
    }
  } else if (bar.listing) {
    add_listing(*bar.listing, bar.workspace_id.value_or(""), out);
  }
  out.loaded = bar.listing.has_value() || !bar.workspace_listings.empty();
  // True only when no workspace is chosen and the list has an error; a missing choice alone is not
  // enough.
  out.no_workspace = !bar.all_workspaces && !bar.workspace_id && bar.list_error.has_value();
  out.conversations = bar.conversations;
  out.conversations_error = bar.conversations_error;
  out.shell_agents = bar.shell_agents;
  if (const auto* groups = bar.pull_requests.value()) out.pull_request_groups = *groups;
  out.pull_requests_loaded = !bar.pull_requests.not_loaded();
  if (const auto* error = bar.pull_requests.error()) out.pull_requests_error = *error;
  // The first two tests let all documents through when there is no workspace to compare with, and
  // they keep `*bar.workspace_id` from being read while it is empty.
  for (const auto& d : bar.documents)
    if (bar.all_workspaces || !bar.workspace_id || d.workspace_id == *bar.workspace_id)
      out.documents.insert(out.documents.end(), d.documents.begin(), d.documents.end());
  // Unset and empty differ here: without issues in the sidebar the feed stays unset, while a
  // loaded list with nothing in it gives an empty one.
  if (bar.issues) {
    auto& list = out.issues.emplace();
    for (const auto& w : *bar.issues)
      if (bar.all_workspaces || !bar.workspace_id || w.workspace_id == *bar.workspace_id)
        list.insert(list.end(), w.issues.begin(), w.issues.end());
  }
  out.scope_title = page_data::scope_label(bar.all_workspaces, bar.workspace_id, names);
  std::unordered_map<std::string, sidebar::RowHandle> handles;
  sidebar::app_tables::insert_row_handles(bar, out.spaces, handles);
  for (auto& [id, h] : handles) out.space_pictures.emplace(id, h);
  return out;
}

RunningFeed running_from_sidebar(const sidebar::Sidebar& bar, const Feeds& feeds) {
  RunningFeed out;
  if (const auto* listing = bar.running.value()) {
    out.state = *listing;
    auto entries = run_tree::flatten(*listing, bar.run_show_corvex);
    // count_active takes positions into `entries`, so all of them are listed: 3 entries give 0, 1,
    // 2.
    std::vector<std::size_t> all(entries.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    out.running_count = run_tree::count_active(*listing, entries, all);
  } else if (const auto* error = bar.running.error()) {
    out.state = *error;
  }
  for (const auto& s : feeds.spaces) {
    process_rows::RunTop top{s.id, s.name, {}};
    for (const auto* d : s.descendants())
      top.spaces.push_back({d->id, d->name, d->git ? d->git->branch : std::nullopt});
    out.tops.push_back(std::move(top));
  }
  out.show_own = bar.run_show_corvex;
  out.host = sidebar::connection_text(bar);
  return out;
}

}  // namespace listing
