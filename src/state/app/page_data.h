#pragma once
// The values the page shown takes from the sidebar's data: workspace names and scopes, the scope
// label of the listing pages, the folders of the free terminal page and whether a dashboard's
// conversation is still there. Copies in, copies out.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/listing.h"
#include "api/records/space.h"

namespace page_data {

// Workspace id to name, of every workspace the sidebar knows.
std::map<std::string, std::string> workspace_choices(std::span<const api::WorkspaceSummary> workspaces);

struct ScopeEntry {
  std::string workspace_id;
  std::string name;  // empty for a workspace the sidebar has no record of
  const api::SpaceListing* listing = nullptr;
};
struct ListingRef {
  std::string workspace_id;
  const api::SpaceListing* listing = nullptr;
};
// A page's workspace scope: every listing in the General view; otherwise the current workspace
// with its listing, or nothing when no workspace is chosen or its listing has not loaded.
std::vector<ScopeEntry> workspace_choices_for_page(bool all_workspaces, const std::optional<std::string>& workspace_id,
                                                   const api::SpaceListing* listing,
                                                   std::span<const ListingRef> listings,
                                                   const std::map<std::string, std::string>& names);

// "All workspaces" in the General view, else the current workspace's name.
std::string scope_label(bool all_workspaces, const std::optional<std::string>& workspace_id,
                        const std::map<std::string, std::string>& names);

// The folder of every space, children after their parent, in the listing's order.
std::vector<std::string> space_folders(std::span<const api::SpaceSummary> spaces);

// Whether the conversation a dashboard names is among the conversations and not archived.
bool dashboard_conversation_present(const std::optional<std::string>& conversation,
                                    std::span<const api::ConversationSummary> conversations);

}  // namespace page_data
