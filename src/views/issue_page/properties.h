#pragma once
// The submits of the properties panel's prompts, which the prompt dialog runs off the main thread.
#include <string>
#include <vector>

#include "api/client.h"

namespace issue_labels {

// Creates the label {workspaceId, name, color} and puts it on the issue after the labels the hub
// holds for it at that moment.
api::Result<void> create_and_assign(const api::ApiClient& client, const std::string& issue_id, const std::string& workspace_id,
                                    const std::string& color, const std::string& typed_name);

}  // namespace issue_labels

namespace issue_links {

// Appends the typed address as a url link to the links the hub holds at that moment and patches
// the issue; a blank entry is refused.
api::Result<void> link_url(const api::ApiClient& client, const std::string& issue_id, const std::string& typed);

}  // namespace issue_links
