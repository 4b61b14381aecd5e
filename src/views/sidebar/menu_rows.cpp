/*
 * Builds a space row's menu in two steps: the space's own entries first, then the open tab's
 * section around them.
 */
#include "views/sidebar/menu_rows.h"


namespace sidebar {

Entries space_row_entries(const Sidebar& s, const api::SpaceSummary& space, bool movable, const std::optional<std::string>& group_id,
                          const std::optional<OpenTab>& open, const gui::WeakEntity<Sidebar>& sidebar) {
  return pane_menu_target(space, open, space_menu_entries(s, space, movable, group_id, sidebar), sidebar);
}

}  // namespace sidebar
