/*
 * Takes an action line apart and sorts tool names by fixed, case-sensitive lists.
 * split_tool_prefix works on the whole line, while tool_display_name and tool_category each take a
 * bare tool name. The functions keep no state and answer unrecognised input with the input itself
 * or with Other.
 */
#include "state/chat/last_action.h"

#include <algorithm>
#include <array>

namespace last_action {
namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <std::size_t N>
bool among(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Only the first ": " counts: "Bash: npm test" splits at 4 into "Bash" and "npm test". A prefix
// with a space or other stray character, as in "see this: x", leaves the whole line as detail.
LastActionParts split_tool_prefix(std::string_view line) {
  std::size_t at = line.find(": ");
  // Ruling out position 0 also guarantees that name[0] exists below.
  if (at == std::string_view::npos || at == 0) return {std::nullopt, std::string(line), ToolKind::Other};
  std::string_view name = line.substr(0, at);
  bool ok = ascii_letter(name[0]) && std::all_of(name.begin() + 1, name.end(), [](char c) {
              return ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
            });
  if (!ok) return {std::nullopt, std::string(line), ToolKind::Other};
  static constexpr std::array<std::string_view, 6> kFile = {"Read", "Edit", "Write", "MultiEdit", "NotebookEdit", "NotebookRead"};
  // Narrower than tool_category: BashOutput is Other here but Shell there.
  ToolKind kind = name == "Bash" ? ToolKind::Shell : among(name, kFile) ? ToolKind::File : ToolKind::Other;
  return {std::string(name), std::string(line.substr(at + 2)), kind};
}

std::string_view tool_display_name(std::string_view name) {
  if (name.size() < 5 || !name.starts_with("mcp__") || name.size() < 6) return name;
  // Starting at 6 demands at least one character of server name. In "mcp__git__list_files" the
  // separator is at 8, so the result starts at 10; it is a view into the caller's text.
  std::size_t sep = name.find("__", 6);
  if (sep == std::string_view::npos || sep + 2 >= name.size()) return name;
  return name.substr(sep + 2);
}

ToolCategory tool_category(std::string_view name) {
  static constexpr std::array<std::string_view, 3> kShell = {"Bash", "BashOutput", "KillShell"};
  static constexpr std::array<std::string_view, 4> kEdit = {"Edit", "Write", "MultiEdit", "NotebookEdit"};
  static constexpr std::array<std::string_view, 2> kRead = {"Read", "NotebookRead"};
  static constexpr std::array<std::string_view, 3> kSearch = {"LS", "Grep", "Glob"};
  static constexpr std::array<std::string_view, 2> kWeb = {"WebFetch", "WebSearch"};
  static constexpr std::array<std::string_view, 2> kAgent = {"Task", "Agent"};
  if (among(name, kShell)) return ToolCategory::Shell;
  if (among(name, kEdit)) return ToolCategory::Edit;
  if (among(name, kRead)) return ToolCategory::Read;
  if (among(name, kSearch)) return ToolCategory::Search;
  if (among(name, kWeb)) return ToolCategory::Web;
  if (among(name, kAgent)) return ToolCategory::Agent;
  return ToolCategory::Other;
}

}  // namespace last_action
