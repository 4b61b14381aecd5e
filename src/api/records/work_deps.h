#pragma once
// Records of other record families that these records carry.

#include <cstdint>
#include <optional>
#include <string>

#include "api/records/agent_options.h"  // ChatPermissionModeOption
#include "api/records/pane.h"           // ConversationMode, AgentActivity, AgentWaiting
#include "api/records/progress.h"       // ConversationStep, ConversationEnded, OpenedPullRequest
#include "api/records/tab.h"            // LabelSource
#include "json/fwd.h"

namespace api {

// placeholder until BranchPullRequest lands
struct BranchPullRequest {
  std::uint32_t number = 0;
  std::string url;
  std::string status;  // the request's state word as the hub gives it: "open", "merged", ...
  std::optional<std::string> space_id;
  bool operator==(const BranchPullRequest&) const = default;
};
JSON_TYPE(BranchPullRequest);

}  // namespace api
