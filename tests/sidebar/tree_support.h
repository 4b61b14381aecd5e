#pragma once
// The tree drawn in a test window as the sidebar's section draws it, and small listing builders.
#include <string>
#include <vector>

#include "state_support.h"
#include "../support/scene_text.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_drag.h"

namespace tree_test {

// Shows the sidebar in a 360 px column, as the window frame does; its spaces tab draws the tree.
struct TreeHost {
  gui::Entity<sidebar::Sidebar> sidebar;
  gui::AnyElement render(gui::Window& w, gui::Context<TreeHost>& cx);
};

api::PaneSummary pane(std::string id, std::optional<api::AgentActivity> activity = std::nullopt);
api::TabSummary tab(std::string id, std::string space_id, std::uint32_t number, std::string label, std::size_t panes = 1);
api::SpaceSummary space(std::string id, std::string name, std::vector<api::TabSummary> tabs = {},
                        api::SpaceKind kind = api::SpaceKind::Folder);
api::GroupListing group(std::string id, std::string name, std::vector<api::SpaceSummary> spaces);

class TreeTest : public sidebar_test::SidebarTest {
 protected:
  // Starts the sidebar on the demo hub and shows its tree in the test window.
  void show();
  // Replaces the listing the tree draws (until the next reload).
  void use_listing(api::SpaceListing listing);
  std::string text(std::string_view id) { return scene_text(*window, id); }
  bool shown(std::string_view id) {
    window->draw();
    return window->bounds_of(id).has_value();
  }
  // Presses on `from`, drags to the point at `fraction` of the height of `to`, and releases
  // there unless `release` is false.
  void drag(std::string_view from, std::string_view to, float fraction, bool release = true);
  // The writes the hub saw since the last clear, as "METHOD path body;".
  std::string writes();

  std::optional<gui::Entity<TreeHost>> host;
};

}  // namespace tree_test
