#pragma once
// What the attention work (notices, desktop notifications, sound cues) copies out of the
// sidebar's records: one small table per question, built in one pass in the sidebar's order,
// conversations first, then shell agents. Copies only, so the work outlives the sidebar's read.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "api/records/pane.h"
#include "api/records/pipeline.h"
#include "api/records/progress.h"
#include "api/records/pull_request.h"

namespace attention {

using api::AgentActivity;

// An agent as the notifications see it; the key is the conversation id or the shell agent's pane.
struct AgentTarget {
  std::string key;
  std::optional<std::int64_t> last_activity;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> request_id;
  std::string request_text;
  bool request_is_permission = false;
  bool waiting = false;
  bool seen = false;
  AgentActivity activity = AgentActivity::Idle;
  bool operator==(const AgentTarget&) const = default;
};

enum class PullState : std::uint8_t { ChecksFailed, Ready, Other };

struct PullRequestTarget {
  std::string key;  // the pull request's address
  std::uint32_t number = 0;
  PullState state = PullState::Other;
  std::string title;
  bool gitlab = false;  // the address is a GitLab one
  bool operator==(const PullRequestTarget&) const = default;
};

struct PipelineTarget {
  std::string key;    // the batch id
  std::string title;  // its version
  std::string state;
  std::optional<std::string> agent;  // the integrator's conversation
  bool operator==(const PipelineTarget&) const = default;
};

struct AgentSoundSnapshot {
  std::optional<std::int64_t> finished_at;
  std::string key;
  bool lost = false;
  AgentActivity activity = AgentActivity::Idle;
  bool operator==(const AgentSoundSnapshot&) const = default;
};

struct AgentState {
  std::string key;
  AgentActivity activity = AgentActivity::Idle;
  bool operator==(const AgentState&) const = default;
};

struct ConversationTitle {
  std::string title;
  AgentActivity activity = AgentActivity::Idle;
  bool operator==(const ConversationTitle&) const = default;
};

using Conversations = std::span<const api::ConversationSummary>;
using ShellAgents = std::span<const api::ShellAgent>;

void append_agent_targets(Conversations conversations, ShellAgents shell, std::vector<AgentTarget>& out);
void append_agent_states(Conversations conversations, ShellAgents shell, std::vector<AgentState>& out);
void append_sound_snapshot(Conversations conversations, ShellAgents shell, std::vector<AgentSoundSnapshot>& out);
// The agents of the tab the workbench shows; none without a shown tab.
void insert_agents_of_tab(Conversations conversations, ShellAgents shell, const std::optional<std::string>& tab,
                          std::set<std::string>& out);
// checks_failed: failing checks on an open or draft request; ready: open with passing or no checks.
PullState pull_state(const api::PullRequestSummary& pr);
void append_pull_request_targets(std::span<const api::PullRequestGroup> groups, std::vector<PullRequestTarget>& out);
void append_pipeline_targets(std::span<const api::IntegrationBatch> batches, std::vector<PipelineTarget>& out);
// A later conversation with the same id replaces an earlier one.
void insert_conversation_titles(Conversations conversations, std::unordered_map<std::string, ConversationTitle>& out);

}  // namespace attention
