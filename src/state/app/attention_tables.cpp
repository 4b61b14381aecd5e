/*
 * Flattens conversations, shell agents, pull request groups and integration batches into rows of
 * plain values. Each function adds to the caller's container without clearing it, so several calls
 * can fill one table. Rows from conversations carry the conversation id as key and rows from shell
 * agents the pane id, which lets the separate tables be matched by key.
 */
#include "state/app/attention_tables.h"

#include "state/forge_wording.h"

namespace attention {

void append_agent_targets(Conversations conversations, ShellAgents shell, std::vector<AgentTarget>& out) {
  out.reserve(out.size() + conversations.size() + shell.size());
  for (const auto& c : conversations) {
    AgentTarget t;
    t.key = c.id;
    t.last_activity = c.last_activity_at;
    t.title = c.title;
    // The last action wins over the summary; with neither, the description stays empty.
    t.description = c.last_action ? c.last_action : c.summary;
    if (c.pending_request) {
      t.request_id = c.pending_request->id;
      t.request_text = c.pending_request->summary;
      t.request_is_permission = c.pending_request->is_permission();
    }
    t.waiting = c.waiting.has_value();
    t.seen = c.seen;
    t.activity = c.activity;
    out.push_back(std::move(t));
  }
  // A shell agent fills only these four fields. It keeps the defaults for the rest: no activity
  // time, no request, not waiting and not seen.
  for (const auto& a : shell) {
    AgentTarget t;
    t.key = a.pane_id;
    t.title = a.title.value_or(a.tool);
    t.description = "In a terminal, tab " + a.location;
    t.activity = a.activity;
    out.push_back(std::move(t));
  }
}

void append_agent_states(Conversations conversations, ShellAgents shell, std::vector<AgentState>& out) {
  out.reserve(out.size() + conversations.size() + shell.size());
  for (const auto& c : conversations) out.push_back({c.id, c.activity});
  for (const auto& a : shell) out.push_back({a.pane_id, a.activity});
}

void append_sound_snapshot(Conversations conversations, ShellAgents shell, std::vector<AgentSoundSnapshot>& out) {
  out.reserve(out.size() + conversations.size() + shell.size());
  for (const auto& c : conversations) out.push_back({c.finished_at, c.id, c.lost_at.has_value(), c.activity});
  // Without a finish time or a lost mark, a shell agent's row can change only in its activity.
  for (const auto& a : shell) out.push_back({std::nullopt, a.pane_id, false, a.activity});
}

void insert_agents_of_tab(Conversations conversations, ShellAgents shell, const std::optional<std::string>& tab,
                          std::set<std::string>& out) {
  if (!tab) return;
  for (const auto& c : conversations)
    if (c.tab && c.tab->id == *tab) out.insert(c.id);
  for (const auto& a : shell)
    if (a.tab_id == *tab) out.insert(a.pane_id);
}

PullState pull_state(const api::PullRequestSummary& pr) {
  using S = api::PullRequestStatus;
  // An empty `checks` never equals Failing, so a request without checks goes on to the next test.
  // A draft with failing checks gives ChecksFailed, a draft with passing ones Other, and an open
  // request whose checks neither pass nor fail also Other.
  if (pr.checks == api::ChecksState::Failing && (pr.status == S::Open || pr.status == S::Draft)) return PullState::ChecksFailed;
  if (pr.status == S::Open && (!pr.checks || *pr.checks == api::ChecksState::Passing)) return PullState::Ready;
  return PullState::Other;
}

void append_pull_request_targets(std::span<const api::PullRequestGroup> groups, std::vector<PullRequestTarget>& out) {
  // A pull request listed in two groups yields two rows with the same key.
  for (const auto& g : groups)
    for (const auto& pr : g.pull_requests)
      out.push_back({pr.url, pr.number, pull_state(pr), pr.title, forge::is_gitlab_url(pr.url)});
}

void append_pipeline_targets(std::span<const api::IntegrationBatch> batches, std::vector<PipelineTarget>& out) {
  out.reserve(out.size() + batches.size());
  for (const auto& b : batches) out.push_back({b.id, b.version, b.state, b.agent_conversation_id});
}

void insert_conversation_titles(Conversations conversations, std::unordered_map<std::string, ConversationTitle>& out) {
  out.reserve(out.size() + conversations.size());
  for (const auto& c : conversations) out.insert_or_assign(c.id, ConversationTitle{c.title, c.activity});
}

}  // namespace attention
