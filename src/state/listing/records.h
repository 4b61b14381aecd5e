#pragma once
// The records a listing page lists, as its opener pushes them in on every refresh.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/document.h"
#include "api/records/heavy.h"
#include "api/records/icon.h"
#include "api/records/issue.h"
#include "api/records/pull_request.h"
#include "api/records/space.h"

namespace api {
struct Image;
}

namespace listing {

// How a workspace is drawn: its appearance and its own picture, as the sidebar shows it.
struct WorkspaceLook {
  std::optional<api::IconAppearance> appearance;
  std::shared_ptr<const api::Image> picture;
};

struct Feeds {
  std::vector<api::SpaceSummary> spaces;
  std::vector<api::ConversationSummary> conversations;
  std::optional<std::string> conversations_error;  // the newest load of them failed
  std::vector<api::ShellAgent> shell_agents;
  std::vector<api::PullRequestGroup> pull_request_groups;
  std::optional<std::string> pull_requests_error;  // they never loaded: why
  std::vector<api::DocumentEntry> documents;
  std::optional<std::map<std::string, std::string>> workspace_names;  // several workspaces shown
  std::string scope_title;
  // Beside the records: where each space sits and the pictures of the spaces' rows.
  std::unordered_map<std::string, std::string> workspace_of_space;
  std::unordered_map<std::string, std::shared_ptr<const api::Image>> space_pictures;
  std::unordered_map<std::string, WorkspaceLook> workspace_looks;  // by workspace id, with the names
  // The shown workspaces' issues, for the agents board; none before they have loaded.
  std::optional<std::vector<api::IssueEntry>> issues;
  // False while the hub has not yet answered the spaces: the lists are empty for want of data.
  bool loaded = true;
  // The same for the pull requests, which arrive apart.
  bool pull_requests_loaded = true;
  // True when the sidebar's load chose no workspace (the hub has none): there is nowhere for a
  // document to go.
  bool no_workspace = false;
};

}  // namespace listing
