#pragma once
// The values the page shown takes from the sidebar's data: workspace names and the scope label
// of the listing pages. Copies in, copies out.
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

// "All workspaces" in the General view, else the current workspace's name.
std::string scope_label(bool all_workspaces, const std::optional<std::string>& workspace_id,
                        const std::map<std::string, std::string>& names);

}  // namespace page_data
