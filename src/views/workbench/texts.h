#pragma once
// The workbench's questions before a close, the agents it offers for a new tab, the body of a new
// tab, and the brief typed into an agent that continues a full conversation. Pure functions.
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "api/records/agent_options.h"
#include "api/records/conversation.h"
#include "api/records/tab.h"
#include "json/value.h"

namespace views::workbench {

// The notice of a failed split: the hub's own words when it gave some, else words of ours, never
// the refused request line (a 404 there means the tab or pane went meanwhile).
std::string split_failure_text(const api::Failure& failure);

// A question for the confirm dialog; a builder gives none when nothing needs asking.
struct Confirmation {
  std::string title;
  std::string message;
  std::string confirm_label;
  bool operator==(const Confirmation&) const = default;
};

// "pane" or "tab", and the item's label.
Confirmation unsaved_close_prompt(const std::string& kind_word, const std::string& label);
// Only for a working or blocked agent.
std::optional<Confirmation> close_pane_warning(const api::PaneSummary& pane);
// When any pane is working or blocked; the word comes from the panes, "blocked" when one is.
std::optional<Confirmation> close_tab_warning(const api::TabSummary& tab);

// Before restarting an agent (or switching its conversation's mode): only while it is working or
// blocked.
std::optional<Confirmation> restart_warning(api::AgentActivity activity);

struct AgentChoice {
  std::string tool;
  std::string name;
  bool is_default = false;
  bool operator==(const AgentChoice&) const = default;
};
// Available providers (for a chat, those that offer one), the default first, each group in the
// catalogue's order.
std::vector<AgentChoice> agent_choices(const api::AgentOptionsCatalog& catalog, api::NewTabKind kind);

// What to start once the options are known: a seat, none for the hub's default, or a menu.
struct AgentDecision {
  bool open_menu = false;
  std::optional<std::string> seat;
};
AgentDecision choose_agent(const std::vector<AgentChoice>& choices, api::NewTabKind kind, bool ask);

// The body of POST /api/spaces/{space}/tabs. A tab started with a seat is always an agent tab.
json::Value create_tab_body(api::NewTabKind kind, const std::optional<std::string>& seat);
// The agent object of a tab that continues `conversation` on its seat and in its form.
json::Value continue_agent(const api::ConversationSummary& conversation);

std::string continue_brief(const api::ConversationSummary& conversation);

}  // namespace views::workbench
