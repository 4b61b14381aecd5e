#pragma once
// The message dialog of one queued inbox message: who sent it to whom, its place in the queue,
// its age, why it waits, and Discard, Close and Deliver now. Also the participants' names and
// chips, which lead to the participant's tab through the root's reveal hook.
//
//   inbox::install_reveal([](const inbox::InboxGoTo& to, gui::Window& w, gui::App& cx) {...});
//   inbox::install_agent_lookup([](const std::string& conversation_id, gui::App& cx) {...});
//   inbox::open_message(window, app, entry, message);
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/inbox.h"
#include "gui/window.h"
#include "views/chat/inbox.h"

namespace inbox {

struct InboxParticipant {
  std::string name;
  std::optional<std::string> number;
  bool label_is_number = false;  // the tab's label is its number: shown as "tab {name}"
  std::optional<std::string> tool;
  bool operator==(const InboxParticipant&) const = default;
};

struct InboxGoTo {
  std::string space_id;
  std::string tab_id;
  std::optional<std::string> pane_id;
  bool operator==(const InboxGoTo&) const = default;
};

// Only the first present, non-empty candidate is looked up.
InboxParticipant participant_name(const InboxStore& store, const std::vector<std::optional<std::string>>& candidates,
                                  const std::optional<std::string>& name, const std::optional<std::string>& tool);
std::optional<InboxGoTo> participant_target(const InboxStore& store, const std::vector<std::optional<std::string>>& candidates);
// "Queued 5m ago", "Queued just now".
std::string age_line(double created_at_ms, double now_ms);

using RevealHook = std::function<void(const InboxGoTo&, gui::Window&, gui::App&)>;
void install_reveal(RevealHook hook);
// The program's copy of a conversation by its id: a chip of an agent it knows shows that agent's
// status glyph (with its status tooltip) in place of the bare tool logo.
using AgentLookup = std::function<std::optional<api::ConversationSummary>(const std::string& conversation_id, gui::App&)>;
void install_agent_lookup(AgentLookup lookup);

// The small count of a queue: the dialog's place badge.
gui::AnyElement count_badge(std::size_t n);

// Opens the dialog on the window's kit root; it shows copies of the entry and the message.
void open_message(gui::Window& w, gui::App& cx, const api::InboxEntry& entry, const api::InboxMessage& message);

}  // namespace inbox
