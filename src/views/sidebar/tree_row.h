#pragma once
// The generic tree row (pull requests, processes, agents draw through it) and the caret button of
// foldable rows. Pure render helpers: they keep nothing between frames.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/heavy.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

struct TreeRowAction {
  std::string label;
  std::string icon;
  std::function<void(gui::Window&, gui::App&)> handler;
  bool flag = false;
};

struct TreeRowItem {
  std::vector<gui::AnyElement> trailing;
  std::vector<TreeRowAction> actions;  // shown while the row is hovered
  std::optional<std::string> subtitle;
  std::optional<std::string> tooltip;
  gui::SharedString key;  // element id; "tree-row.{key}" is the hover group
  gui::SharedString title;
  gui::AnyElement leading;
  gui::AnyElement fold_control;  // as a rule `fold_button`
  bool selected = false;
  bool dimmed = false;
  // While hovered, the buttons take the place of the trailing elements instead of the title's.
  bool actions_over_trailing = false;
  std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> on_click;
};

// The right padding a hovered row keeps free for its buttons: room for at most four.
float tree_row_action_width(std::size_t actions);

// An item with its key, leading element and title; every list empty, nothing else set.
TreeRowItem tree_row_item(std::string key, gui::AnyElement leading, std::string title);

gui::AnyElement render_tree_row(TreeRowItem item);
// The same row as a div, for a caller that wraps it further (menus, drags).
gui::Div tree_row_element(TreeRowItem item);

// "Tab 4 › 3" for a numbered agent in the third pane (just "Tab 4" in the first), else its title,
// else its tool's name.
std::string shell_agent_title(const api::ShellAgent& agent);
// The row of an agent running in a plain terminal pane: its tool's logo with its state, its
// title; a click opens its space on its tab, a right press the pane's menu.
gui::AnyElement render_shell_agent_row(Sidebar& sidebar, const api::ShellAgent& agent, std::optional<std::string> subtitle,
                                       gui::Context<Sidebar>& cx);

// The 20 px caret button "caret.{key}": toggles the fold of `key` without clicking the row.
gui::AnyElement fold_button(const std::string& key, bool open, gui::Context<Sidebar>& cx);

}  // namespace sidebar
