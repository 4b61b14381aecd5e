#pragma once
// The sidebar's backbone: the list load (workspaces, the workspace shown, its spaces or every
// workspace's in the General view, the conversations, then the spaces' and workspaces'
// pictures, which download on a task of their own). The list load runs again after 60 s, at once on a reload message, and when the
// workspaces topic moves; it asks for the workspace list on every fifth cycle and on the cycle
// after a reload that came with a workspaces change.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/app.h"
#include "gui/channel.h"
#include "views/sidebar/state.h"

namespace sidebar {

inline constexpr gui::Duration kListPeriod = std::chrono::seconds(60);
inline constexpr std::uint32_t kWorkspaceListEvery = 5;

// What one cycle asks, read from the sidebar at its start; the answer carries it back, so that an
// answer for a selection the user has left is recognised.
struct ListLoadRequest {
  api::ApiClient client;
  std::optional<std::string> workspace_id;
  bool all_workspaces = false;
  std::optional<NamePairs> general_pairs;
  bool fetch_workspaces = false;
};

struct ListLoadAnswer {
  std::optional<std::string> requested_workspace;  // the selection the request was made for
  bool requested_all = false;
  std::optional<std::vector<api::WorkspaceSummary>> workspaces;
  bool workspaces_unreadable = false;  // the workspace list was asked for and could not be read
  std::optional<std::string> workspace_id;  // the workspace the listing is of
  api::Result<api::SpaceListing> listing = api::Failure("No workspace.");
  std::optional<std::vector<WorkspaceListing>> workspace_listings;  // those the hub listed
  std::vector<std::string> general_order;        // every workspace asked for, in order
  std::vector<std::string> unlisted_workspaces;  // those the hub could not list
  api::Result<std::vector<api::ConversationSummary>> conversations = std::vector<api::ConversationSummary>{};
};

// (space id, picture reference) of a picture the sidebar does not hold yet.
using PictureRequest = std::pair<std::string, std::string>;

ListLoadRequest list_load_start(const Sidebar& sidebar, bool fetch_workspaces);
// On the background executor.
ListLoadAnswer list_load_fetch(const ListLoadRequest& request);
// Whether the answer is for the selection the sidebar shows now.
bool list_answer_current(const Sidebar& sidebar, const ListLoadAnswer& answer);

// Why a read failed, as the user reads it after "Could not load the agents: " (or, capital, as a
// line of its own): the reader's own message names JSON columns, so an unreadable answer is worded
// as such.
std::string failed_read_reason(const api::Failure& failure, bool capital = false);
// Stores a current answer and returns the pictures to download; an answer for a selection the
// user has left is dropped (none is returned: the caller loads again at once).
std::optional<std::vector<PictureRequest>> list_load_apply(Sidebar& sidebar, ListLoadAnswer answer, gui::Context<Sidebar>& cx);

// Done agents the hub still counts as idle: a finished, unseen conversation per space moves one
// count from idle to done, never more than the space has. True when a count changed.
bool correct_done_counts(api::SpaceListing& listing, const std::map<std::string, std::uint32_t>& finished_by_space);
std::map<std::string, std::uint32_t> finished_unseen_by_space(const std::vector<api::ConversationSummary>& conversations);
// A workspace's picture under its row key "workspace:{id}": its icon text, else the address of
// an image appearance; none for a workspace with neither.
std::optional<std::pair<std::string, std::string>> workspace_image_refs(const api::WorkspaceSummary& workspace);
// A group's picture under its row key "group:{id}": the address of an image appearance; none for
// a group drawn otherwise.
std::optional<std::pair<std::string, std::string>> group_image_refs(const api::GroupListing& group);

// Makes these the pictures to download (one after another, on a task of their own), in place of
// any not downloaded yet.
void want_pictures(Sidebar& sidebar, std::vector<PictureRequest> wanted, gui::Context<Sidebar>& cx);

gui::Task<void> load_lists(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx, gui::Receiver<std::monostate> reload_rx);

}  // namespace sidebar
