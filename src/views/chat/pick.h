#pragma once
// What a pick of another agent tool, seat, model or effort does to a chat, without drawing: a
// chat that has not started takes it at once; a chat with messages asks first, then restarts the
// agent on the same session (model or effort), moves it to another account (seat), or opens a new
// chat beside it (another tool).
#include <optional>
#include <string>

#include "api/records/agent_context.h"
#include "api/records/agent_options.h"
#include "json/value.h"

namespace chat {

struct AgentPick {
  std::string tool;
  std::optional<std::string> seat;
  std::optional<std::string> model;
  std::optional<std::string> effort;
  std::string mode = "chat";
  std::optional<std::string> caveman;
  bool follows_default = false;
  bool operator==(const AgentPick&) const = default;
};

AgentPick current_pick(const api::AgentContext& context);

enum class PickOutcome { Same, ApplyNow, RestartOrMove, NewChat };
PickOutcome pick_outcome(const AgentPick& current, const AgentPick& pick, bool fresh);

// The body that launches the new chat beside: "seat" (the tool when none), "model", "effort", "mode".
json::Value launch_body(const AgentPick& pick);

// "Default", "Opus · Extra high", "Default model · Medium".
std::string effort_label(std::string_view effort);
std::string model_label(const api::AgentProviderOption* provider, const std::optional<std::string>& model,
                        const std::optional<std::string>& effort);

// The agent picker's text: the tool's name, and " · " with the caveman level when the pick has one
// ("Plain" for "off" where the hub has a caveman setting at all).
std::string agent_picker_label(const AgentPick& choice, const api::AgentOptionsCatalog& options);

struct PickQuestion {
  std::string title, message, confirm;
  bool operator==(const PickQuestion&) const = default;
};
// The confirmation a chat with messages asks before the pick takes effect.
PickQuestion pick_question(const AgentPick& current, const AgentPick& pick, const api::AgentOptionsCatalog& options,
                           PickOutcome outcome);

}  // namespace chat
