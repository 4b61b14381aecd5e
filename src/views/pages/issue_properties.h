#pragma once
// The submits of the properties panel's prompts, which the prompt dialog runs off the main thread.
#include <string>
#include <vector>

#include "api/client.h"

namespace issue_labels {

// Creates the label {workspaceId, name, color} and puts it on the issue after `label_ids`.
api::Result<void> create_and_assign(const api::ApiClient& client, const std::string& issue_id, const std::string& workspace_id,
                                    const std::vector<std::string>& label_ids, const std::string& color, const std::string& typed_name);

}  // namespace issue_labels

namespace issue_links {

// Appends the typed address to `links` as a url link and patches the issue; a blank entry is refused.
api::Result<void> link_url(const api::ApiClient& client, const std::string& issue_id, std::vector<api::IssueLink> links,
                           const std::string& typed);

}  // namespace issue_links
