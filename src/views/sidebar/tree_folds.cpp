/*
 * Builds the string keys of the tree's rows and answers, from the sidebar's state, which rows are
 * folded and which picture or icon a row shows. Fold keys join prefix and id with a dot
 * ("group.g7"), while picture keys for groups and workspaces use a colon ("group:g7"), so the two
 * cannot be swapped.
 */
#include "views/sidebar/tree_folds.h"

#include <algorithm>

#include "views/sidebar/queries.h"
#include "views/ui/location_chips.h"

namespace sidebar {

namespace {
std::string prefixed(std::string_view prefix, std::string_view id) {
  std::string out;
  out.reserve(prefix.size() + id.size());
  out.append(prefix).append(id);
  return out;
}
}  // namespace

std::string group_key(std::string_view id) { return prefixed("group.", id); }
std::string space_key(std::string_view id) { return prefixed("space.", id); }
std::string branch_key(std::string_view id) { return prefixed("branch.", id); }
std::string tab_key(std::string_view id) { return prefixed("tab.", id); }
std::string workspace_section_key(std::string_view id) { return prefixed("section.workspace.", id); }

void toggle_open_folder(Sidebar& s, const std::string& key, gui::Context<Sidebar>& cx) {
  // erase returns 0 when the key was absent, and only then is it inserted, so one call flips the
  // state.
  if (!s.open_folders.erase(key)) s.open_folders.insert(key);
  cx.emit(SidebarEvent(FoldsChanged{}));
  cx.notify();
}

bool is_folded(const Sidebar& s, std::string_view key) { return s.folded.find(std::string(key)) != s.folded.end(); }

// Returns a reference into `pictures`, or to a static empty pointer when nothing is found; copy
// the shared pointer to keep the image beyond a change of the map.
const std::shared_ptr<const api::Image>& row_picture(const Sidebar& s, std::string_view key) {
  static const std::shared_ptr<const api::Image> none;
  auto own = [&](std::string_view id) -> const std::shared_ptr<const api::Image>* {
    auto it = s.pictures.find(std::string(id));
    // An entry without an image counts as missing, so the search goes on to the enclosing spaces.
    return it != s.pictures.end() && it->second.image ? &it->second.image : nullptr;
  };
  if (auto* image = own(key)) return *image;
  NamePairs path = path_to(s, key);
  // Walked from the back, so the nearest enclosing space wins over outer ones.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (auto* image = own(it->first)) return *image;
  }
  return none;
}

const api::Image* row_image(const Sidebar& s, std::string_view key) { return row_picture(s, key).get(); }

const api::Image* workspace_image(const Sidebar& s, std::string_view workspace_id) {
  return row_image(s, prefixed("workspace:", workspace_id));
}

entity_icon::EntityIcon group_icon(const Sidebar& s, std::string_view group_id, std::string_view group_name) {
  entity_icon::EntityIcon icon;
  icon.name = std::string(group_name);
  icon.kind = entity_icon::EntityIconKind::Folder;
  // The picture the hub serves for the group, drawn where its appearance is that picture.
  if (auto it = s.pictures.find(prefixed("group:", group_id)); it != s.pictures.end() && it->second.image)
    icon.image = ui::decoded_picture(&*it->second.image);
  for (const api::SpaceListing* listing : shown_listings(s)) {
    for (const auto& g : listing->groups) {
      // A listing that has the group without an appearance does not end the search; a later one
      // may supply it. Failing that, the icon keeps its name, folder kind and picture.
      if (g.id == group_id && g.appearance) {
        icon.appearance = *g.appearance;
        return icon;
      }
    }
  }
  return icon;
}

}  // namespace sidebar
