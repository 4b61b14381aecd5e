#pragma once
// The heavy-build queue, and the agents started in the shells of terminal panes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pane.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct HeavyCommand {
  std::string id;
  uint32_t pid = 0;
  std::string command;
  std::string cwd;
  std::optional<std::string> conversation_id;
  int64_t queued_at = 0;
  std::optional<int64_t> started_at;
  std::string state;
  std::optional<std::string> priority;

  // Only the exact word "running" runs; every other state waits.
  bool is_running() const { return state == "running"; }
  // The time a row shows: the start of a running command when known, else when it was queued.
  int64_t shown_time() const;

  static corvex::Result<HeavyCommand> from_json(std::string_view text);

  bool operator==(const HeavyCommand&) const = default;
};
JSON_TYPE(HeavyCommand);

struct HeavyQueue {
  uint32_t slots = 0;
  std::vector<HeavyCommand> commands;

  static corvex::Result<HeavyQueue> from_json(std::string_view text);

  bool operator==(const HeavyQueue&) const = default;
};
JSON_TYPE(HeavyQueue);

struct ShellAgent {
  std::string space_id;
  std::string tab_id;
  std::string pane_id;
  std::string location;
  std::string tool;
  AgentActivity activity = AgentActivity::Idle;
  std::optional<std::string> title;
  uint32_t tab_number = 0;
  uint32_t pane = 0;
  std::optional<std::string> tab_name;
  bool numbered = false;

  // The row's label; `tool_name` is the tool's display name, used when the agent has no title.
  std::string label(std::string_view tool_name) const;

  static corvex::Result<ShellAgent> from_json(std::string_view text);
  // The answer of GET /api/shell-agents.
  static corvex::Result<std::vector<ShellAgent>> list_from_json(std::string_view text);

  bool operator==(const ShellAgent&) const = default;
};
JSON_TYPE(ShellAgent);

}  // namespace api
