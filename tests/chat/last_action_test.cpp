/*
 * Checks how a last-action line is split into tool, detail and kind, and how a tool's name is
 * shortened for display and sorted into a category. These functions are checked by their return
 * values alone, so the cases can be read in any order.
 */
#include <gtest/gtest.h>

#include "state/chat/last_action.h"

using namespace last_action;

TEST(LastAction, SplitsTheToolPrefix) {
  struct Case {
    const char* line;
    std::optional<std::string> tool;
    const char* detail;
    ToolKind kind;
  };
  // A prefix counts only if a name without spaces or accented letters, not starting with a digit,
  // is followed by a colon and a space. Otherwise the whole line is the detail and the tool stays
  // unset. The first such colon splits, so "Edit: a: b" keeps "a: b".
  const Case cases[] = {
      {"Bash: npm test", "Bash", "npm test", ToolKind::Shell},
      {"Read: ", "Read", "", ToolKind::File},
      {"NotebookEdit: a.ipynb", "NotebookEdit", "a.ipynb", ToolKind::File},
      {"mcp__github__create_pr: title", "mcp__github__create_pr", "title", ToolKind::Other},
      {"Bash:npm test", std::nullopt, "Bash:npm test", ToolKind::Other},
      {"My Tool: x", std::nullopt, "My Tool: x", ToolKind::Other},
      {"9tool: x", std::nullopt, "9tool: x", ToolKind::Other},
      {": x", std::nullopt, ": x", ToolKind::Other},
      {"Ré: x", std::nullopt, "Ré: x", ToolKind::Other},
      {"Edit: a: b", "Edit", "a: b", ToolKind::File},
  };
  for (const auto& c : cases) {
    auto p = split_tool_prefix(c.line);
    EXPECT_EQ(p.tool, c.tool) << c.line;
    EXPECT_EQ(p.detail, c.detail) << c.line;
    EXPECT_EQ(p.kind, c.kind) << c.line;
  }
}

TEST(LastAction, DisplayNamesAndCategories) {
  EXPECT_EQ(tool_display_name("mcp__github__create_pr"), "create_pr");
  // Only the server part is cut off; a later double underscore belongs to the tool's name.
  EXPECT_EQ(tool_display_name("mcp__s__a__b"), "a__b");
  EXPECT_EQ(tool_display_name("mcp__"), "mcp__");
  EXPECT_EQ(tool_display_name("mcp__x"), "mcp__x");
  EXPECT_EQ(tool_display_name("mcp____x"), "mcp____x");  // no server name before the "__"
  // With no tool name after the server, the full name is kept, so the display is not blank.
  EXPECT_EQ(tool_display_name("mcp__srv__"), "mcp__srv__");
  EXPECT_EQ(tool_display_name("Bash"), "Bash");
  EXPECT_EQ(tool_category("Task"), ToolCategory::Agent);
  EXPECT_EQ(tool_category("BashOutput"), ToolCategory::Shell);
  EXPECT_EQ(tool_category("Glob"), ToolCategory::Search);
  EXPECT_EQ(tool_category("WebSearch"), ToolCategory::Web);
  EXPECT_EQ(tool_category("NotebookRead"), ToolCategory::Read);
  // Names are matched by case.
  EXPECT_EQ(tool_category("bash"), ToolCategory::Other);
  EXPECT_EQ(split_tool_prefix("Task: x").kind, ToolKind::Other);
}
