/*
 * Turns api records into the wording, choices and request values the workbench needs, keeping no
 * state between calls. The close and restart warnings yield a dialog only for an agent that is not
 * at rest, and nothing otherwise. For a new tab, agent_choices filters and orders the catalogue,
 * choose_agent reads that order to settle on a seat, the default or a menu, and create_tab_body
 * puts the seat into the request.
 */
#include "views/workbench/texts.h"

#include <algorithm>

#include "api/failure.h"

namespace views::workbench {

using api::AgentActivity;

namespace {
// An absent activity equals neither value, so a pane without one never counts as busy.
bool busy(const std::optional<AgentActivity>& a) {
  return a == AgentActivity::Working || a == AgentActivity::Blocked;
}
}  // namespace

std::string split_failure_text(const api::Failure& failure) {
  // The hub's own words stand; without them the client names the refused request, which is no
  // sentence for the user.
  const bool hub_words = failure.api && failure.api->kind == api::ApiError::Kind::Status &&
                         !failure.message.ends_with(" failed with " + std::to_string(failure.api->status));
  // With status 409, a message ending in " failed with 409" is the client's own and falls through,
  // while other text for that status is shown as it came. A failure without an api part also keeps
  // its message.
  if (hub_words || !failure.api) return failure.message;
  // Reached only for the client's generic message; a 404 with the hub's own words has already
  // returned above.
  if (failure.is_status(404)) return "Pane not split: the tab or pane is no longer there.";
  return api::failure_text("Pane not split", failure);
}

Confirmation unsaved_close_prompt(const std::string& kind_word, const std::string& label) {
  return {"Close " + kind_word + " " + label + "?",
          "A file in it has changes that are not saved. Closing the " + kind_word + " discards them.",
          "Discard changes"};
}

std::optional<Confirmation> close_pane_warning(const api::PaneSummary& pane) {
  if (!busy(pane.activity)) return std::nullopt;
  const char* word = pane.activity == AgentActivity::Blocked ? "blocked" : "working";
  return Confirmation{"Close pane " + pane.label + "?",
                      std::string("Its agent is ") + word +
                          ". Closing the pane stops the agent and archives the conversation.",
                      "Close pane"};
}

std::optional<Confirmation> close_tab_warning(const api::TabSummary& tab) {
  bool any_busy = false, any_blocked = false;
  for (const api::PaneSummary& p : tab.panes) {
    any_busy = any_busy || busy(p.activity);
    any_blocked = any_blocked || p.activity == AgentActivity::Blocked;
  }
  if (!any_busy) return std::nullopt;
  return Confirmation{"Close tab " + tab.label + "?",
                      std::string("An agent in it is ") + (any_blocked ? "blocked" : "working") +
                          ". Closing the tab stops its agents and archives their conversations.",
                      "Close tab"};
}

std::vector<AgentChoice> agent_choices(const api::AgentOptionsCatalog& catalog, api::NewTabKind kind) {
  std::vector<AgentChoice> defaults, others;
  for (const api::AgentProviderOption& p : catalog.providers) {
    if (!p.available) continue;
    if (kind == api::NewTabKind::Chat && !p.chat) continue;
    AgentChoice c{p.tool, p.name, p.tool == catalog.default_tool};
    (c.is_default ? defaults : others).push_back(std::move(c));
  }
  // With the catalogue a, b, c and the default b the result is b, a, c. If the default was
  // filtered out, no entry carries the flag, which choose_agent relies on for chats.
  defaults.insert(defaults.end(), others.begin(), others.end());
  return defaults;
}

// An empty seat stands for the default. A chat never opens the menu, whatever `ask` says: it names
// the first choice only when the list lacks the default. Other kinds open the menu only with two
// or more choices to pick from.
AgentDecision choose_agent(const std::vector<AgentChoice>& choices, api::NewTabKind kind, bool ask) {
  if (kind == api::NewTabKind::Chat) {
    const bool has_default = std::any_of(choices.begin(), choices.end(), [](const AgentChoice& c) { return c.is_default; });
    if (choices.empty() || has_default) return {};
    return {false, choices.front().tool};
  }
  if (ask && choices.size() >= 2) return {true, std::nullopt};
  return {};
}

json::Value create_tab_body(api::NewTabKind kind, const std::optional<std::string>& seat) {
  if (!seat) return api::new_tab_body(kind);
  json::Value agent = json::Value::object({{"seat", *seat}});
  // The mode is set for a chat alone; any other kind with a seat sends an agent object without a
  // mode.
  if (kind == api::NewTabKind::Chat) agent.set("mode", "chat");
  return json::Value::object({{"kind", "agent"}, {"agent", std::move(agent)}});
}

json::Value continue_agent(const api::ConversationSummary& conversation) {
  return json::Value::object(
      {{"seat", conversation.seat}, {"mode", conversation.mode == api::ConversationMode::Chat ? "chat" : "terminal"}});
}

std::string continue_brief(const api::ConversationSummary& c) {
  std::vector<std::string> lines;
  lines.push_back("Continue the work of an earlier conversation (" + c.id + "), whose context window filled up.");
  lines.push_back("Title: " + c.title);
  if (c.summary && !c.summary->empty()) lines.push_back("Where it stood: " + *c.summary);
  if (!c.steps.empty()) {
    lines.push_back("Its steps:");
    for (const auto& s : c.steps) lines.push_back(std::string("- [") + (s.done ? "x" : " ") + "] " + s.text);
  }
  if (!c.written_paths.empty()) {
    lines.push_back("Files it wrote:");
    // Keeps the last 20 paths: 25 of them start at index 5. The size test comes first because the
    // unsigned subtraction would wrap around for a shorter list.
    const std::size_t from = c.written_paths.size() > 20 ? c.written_paths.size() - 20 : 0;
    for (std::size_t i = from; i < c.written_paths.size(); ++i) lines.push_back("- " + c.written_paths[i]);
  }
  lines.push_back("Check the current state of the code, then carry on from the first unfinished step.");
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break goes before each line but the first, so the brief does not end in a newline.
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Every activity but Idle asks, and one that is not Blocked reads as working.
std::optional<Confirmation> restart_warning(api::AgentActivity activity) {
  if (activity == api::AgentActivity::Idle) return std::nullopt;
  const char* state = activity == api::AgentActivity::Blocked ? "is waiting for you" : "is working";
  return Confirmation{"Restart the agent?",
                      std::string("The agent ") + state + ". Restarting stops what it is doing and drops any pending prompt.",
                      "Restart"};
}

}  // namespace views::workbench
