#pragma once
// The right-click menu of an agent's or conversation's row: the workbench's entries for the tab
// the agent runs in (split, rename, copy its id, close), acting on the hub with the page's client.
// A change made there asks the root to reload its lists.
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "kit/menu.h"

namespace listing {

class ListingPage;

// Which tab a row stands for: its space, the tab and, for a shell agent, the agent's pane.
struct TabKeys {
  std::string space_id;
  std::string tab_id;
  std::optional<std::string> agent_key;
  bool operator==(const TabKeys&) const = default;
};

// The items for the tab, built from the page's spaces at the moment the menu opens; none when
// the page has no client or the tab is no longer among its spaces. `menu` is the id the menu
// opens under: its "Copy ID" says "Copied" for a moment before the menu closes.
std::vector<kit::MenuItem> tab_menu_items(const gui::WeakEntity<ListingPage>& page, const TabKeys& keys, const std::string& menu,
                                          gui::App& cx);

}  // namespace listing
