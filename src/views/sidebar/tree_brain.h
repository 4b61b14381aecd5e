#pragma once
// The agents of the workspaces' brain spaces, listed apart from the tree: which conversations and
// shell agents belong to a brain space, in which order, with which label, and their counts.
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "views/sidebar/state.h"

namespace sidebar {

// Brain space id -> the name of the workspace that holds it (none when unknown).
using BrainSpaceIndex = std::unordered_map<std::string, std::optional<std::string>>;

// Enters the brain spaces among `spaces` (not their children) under `label`; a later entry of the
// same id replaces the earlier one.
void index_brain_spaces(const std::optional<std::string>& label, const std::vector<api::SpaceSummary>& spaces,
                        BrainSpaceIndex& out);
// Every listing's ungrouped brain spaces, labelled with the listing's workspace name (no label at
// all while no workspace names are known).
void brain_space_index(const std::vector<WorkspaceListing>& listings,
                       const std::unordered_map<std::string, std::string>& workspace_names, BrainSpaceIndex& out);

struct BrainAgentEntry {
  std::optional<std::string> label;
  std::variant<api::ConversationSummary, api::ShellAgent> item;
};

struct BrainAgents {
  std::vector<BrainAgentEntry> entries;
  std::uint32_t working = 0;
  std::uint32_t idle = 0;
  std::uint32_t blocked = 0;
  std::uint32_t done = 0;
};

// The agents of the brain spaces the sidebar shows: agents in tabs first by tab and pane
// (conversations before shell agents on equal places), then the conversations without a tab.
BrainAgents brain_agents(const Sidebar& sidebar);

}  // namespace sidebar
