#pragma once
// The number, label and row title of tabs and panes, shared by the sidebar, the workbench, the
// canvas and the inbox badge; and the local renumbering of a moved tab. No drawing, no hub calls.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/tab.h"

namespace tab_rows {

// A conversation's title as lists show it: the tab's name, "Tab 3 › 2" for a numbered tab's
// second pane, else the conversation's own title, else "New conversation".
std::string conversation_title(const api::ConversationSummary& c);

struct TabTitleParts {
  std::optional<std::string> number;
  std::string label;
  bool operator==(const TabTitleParts&) const = default;
};

struct PaneTitleParts {
  std::string primary;
  std::optional<std::string> number;
  std::optional<std::string> secondary;
  bool operator==(const PaneTitleParts&) const = default;
};

namespace row_title {
struct Conversation {
  std::string id;
  bool operator==(const Conversation&) const = default;
};
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};
}  // namespace row_title
using RowTitle = std::variant<row_title::Conversation, row_title::Text>;

namespace tab_row {
// A tab with exactly one pane, shown as that pane.
struct Pane {
  const api::TabSummary* tab;
  const api::PaneSummary* pane;
};
// A tab with two or more panes.
struct Tab {
  const api::TabSummary* tab;
};
}  // namespace tab_row
using TabRow = std::variant<tab_row::Pane, tab_row::Tab>;

TabTitleParts tab_number_and_label(const api::TabSummary& tab);
std::optional<std::string> pane_label(const api::PaneSummary& pane, api::TabNaming naming);
PaneTitleParts pane_number_and_label(const api::PaneSummary& pane, api::TabNaming naming);
RowTitle tab_title_parts(const api::TabSummary& tab, const api::PaneSummary& pane, const std::string& fallback);
// Rows in number order; a tab without panes gives none. Rows point into `tabs`.
std::vector<TabRow> rows(const std::vector<api::TabSummary>& tabs);
// Sorts by number, moves the tab to `to` (past the end: last) and renumbers from 1; a tab labelled
// by its number takes the new number as its label.
void move_tab(std::vector<api::TabSummary>& tabs, const std::string& id, std::size_t to);

}  // namespace tab_rows

namespace tab_rows {
// The process-wide tab naming (initially agent): set from the hub's preference and by the
// workbench's listings; the title code reads it.
api::TabNaming naming_mode();
void set_naming_mode(api::TabNaming naming);
}  // namespace tab_rows
