#pragma once
// Records of other record families that these records carry.

#include "api/records/agent_options.h"  // ChatPermissionModeOption
#include "api/records/pane.h"           // ConversationMode, AgentActivity, AgentWaiting
#include "api/records/progress.h"       // ConversationStep, ConversationEnded, OpenedPullRequest
#include "api/records/pull_request_set.h"  // BranchPullRequest
#include "api/records/tab.h"            // LabelSource
