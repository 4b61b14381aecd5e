#pragma once
// The chips that say where an agent runs: its workspace, its space and its branch. The notice
// card's location line puts them side by side; the sidebar lends the icons and pictures.
//
//   auto ws = sidebar::workspace_entry(sidebar, "w-demo");
//   line.child(ui::workspace_chip(ws, 12 * ui::zoom()));
//   line.child(ui::place_chip("notice-c1", place, sidebar::row_image(sidebar, root_id), 12 * ui::zoom(), false));
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/records/icon.h"
#include "api/records/space.h"
#include "gui/window.h"
#include "views/ui/entity_icons.h"

namespace api {
struct Image;
}

namespace sidebar {
struct WorkspaceEntry;
}

namespace ui {

// Where an agent runs: the top space of its tree (itself unless it is a worktree), the space
// itself and the branch checked out there.
struct Place {
  const api::SpaceSummary* root = nullptr;
  const api::SpaceSummary* space = nullptr;
  std::optional<std::string> branch;
};

// A picture the hub sent for a row (space, group, workspace), decoded once per content; none
// without a picture or when it does not decode.
std::shared_ptr<const gui::RenderImage> decoded_picture(const api::Image* picture);

// The workspace's icon: its appearance, name and downloaded picture, as its rows draw it.
::entity_icon::EntityIcon workspace_icon(const sidebar::WorkspaceEntry& workspace);

// The workspace's icon (its picture or letter tile when it has no icon of its own) and its name.
// An empty entry draws nothing.
gui::AnyElement workspace_chip(const sidebar::WorkspaceEntry& workspace, float text_size);

// The space part of a location: id "space-{id_base}", a 14 px icon and "Documents" for the
// documents space, else the root space's name. No place (the space is gone) shows "Removed space"
// in `fg_faint`. With `with_tooltip` the chip's tooltip names the space and its folder.
gui::AnyElement place_chip(std::string_view id_base, const std::optional<Place>& place, const api::Image* picture,
                           float text_size, bool with_tooltip);

}  // namespace ui

namespace listing {

// The branch of a place: id "branch-{id_base}", the "branch" icon and the branch name, cut with an
// ellipsis; nothing without a root space or a branch. With `with_tooltip` the tooltip holds the
// branch and the space's folder.
gui::AnyElement branch_chip(std::string_view id_base, const std::optional<ui::Place>& place, float text_size,
                            bool with_tooltip);

}  // namespace listing
