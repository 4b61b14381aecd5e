#pragma once
// A pane of a tab, and the agent states that tabs, panes, shell agents and conversations share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

// Why an agent waits. Every word the hub may add later reads as Other.
enum class WaitingKind { Queued, Background, Other };

enum class AgentActivity { Idle, Working, Blocked };

// How a conversation is shown.
enum class ConversationMode { Terminal, Chat };

JSON_TYPE(WaitingKind);
JSON_TYPE(AgentActivity);
JSON_TYPE(ConversationMode);

std::string_view wire_name(WaitingKind kind);
std::string_view wire_name(AgentActivity activity);
std::string_view wire_name(ConversationMode mode);

// The file shown in a file pane.
struct PaneFileRef {
  std::string path;
  std::string name;

  static corvex::Result<PaneFileRef> from_json(std::string_view text);
  static corvex::Result<PaneFileRef> from_value(const json::Value& value);

  bool operator==(const PaneFileRef&) const = default;
};
JSON_TYPE(PaneFileRef);

// What an agent waits for.
struct AgentWaiting {
  WaitingKind kind = WaitingKind::Other;
  std::string command;
  std::optional<uint32_t> position;  // place in the build queue, from 1; none is first in line
  int64_t since = 0;                 // ms since the Unix epoch

  // Milliseconds waited at `now_ms`; a clock behind the hub's counts as no wait.
  int64_t waited_ms(int64_t now_ms) const;

  static corvex::Result<AgentWaiting> from_json(std::string_view text);
  static corvex::Result<AgentWaiting> from_value(const json::Value& value);

  bool operator==(const AgentWaiting&) const = default;
};
JSON_TYPE(AgentWaiting);

// One pane of a tab.
struct PaneSummary {
  std::string id;
  uint32_t number = 0;
  std::optional<std::string> name;
  std::string label;
  std::optional<std::string> conversation_id;
  std::optional<ConversationMode> mode;
  std::optional<AgentActivity> activity;
  std::optional<std::string> tool;
  std::optional<std::string> title;
  std::optional<PaneFileRef> file;
  std::optional<AgentWaiting> waiting;

  static corvex::Result<PaneSummary> from_json(std::string_view text);
  static corvex::Result<PaneSummary> from_value(const json::Value& value);

  bool operator==(const PaneSummary&) const = default;
};
JSON_TYPE(PaneSummary);

}  // namespace api
