#pragma once
// An agent's last action line ("Bash: npm test"): its tool and detail, the name a tool's tag
// shows, and the category that colours the tag.
#include <optional>
#include <string>
#include <string_view>

namespace last_action {

enum class ToolKind { Shell, File, Other };
enum class ToolCategory { Shell, Edit, Read, Search, Web, Agent, Other };

struct LastActionParts {
  std::optional<std::string> tool;
  std::string detail;
  ToolKind kind = ToolKind::Other;
};

LastActionParts split_tool_prefix(std::string_view line);
// A server tool ("mcp__server__name") shows under its own name.
std::string_view tool_display_name(std::string_view name);
ToolCategory tool_category(std::string_view name);

}  // namespace last_action
