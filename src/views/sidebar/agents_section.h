#pragma once
// The sidebar's agents section: the agents running in the shown workspace (conversations whose
// terminal is open, and agents in plain terminal panes), grouped by state or by space, created
// agents nested under their creators, in an order that holds still from one render to the next.
//
//   scroll.child(sidebar::agents::render_section(sidebar, window, cx));
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar::agents {

// Copies of the listed conversations (terminal open, in a shown space) and shell agents (in a
// shown space), in feed order.
std::pair<std::vector<api::ConversationSummary>, std::vector<api::ShellAgent>> workspace_agents(const Sidebar& sidebar);

// "Tab 3" / "Tab 3 › 2" for a numbered tab, the tab's name when the user named it, else the title.
std::string conversation_title(const api::ConversationSummary& conversation);
// Its tab's name, else "Tab n" / "Tab n › m" when numbered, else its label.
std::string shell_agent_title(const api::ShellAgent& agent);
// Its title when the hub gives one, else its tool's label.
std::string shell_agent_label(const api::ShellAgent& agent);
// A shell agent's tool key as the agent lists name it ("Claude" for "claude"); an unknown key as it is.
std::string tool_label(std::string_view tool);

// The state bucket: 0 needs you (blocked), 1 working, 2 idle.
std::uint8_t state_bucket(api::AgentActivity activity);

gui::AnyElement render_section(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar::agents
