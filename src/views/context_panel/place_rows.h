#pragma once
// The spaces and groups a document is linked to, as the rows of its details' "Linked" property:
// the place's name (a space opens on a click) and a button that removes the link.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/records/document.h"
#include "gui/window.h"

namespace editor_details {

using Names = std::vector<std::pair<std::string, std::string>>;  // id, name

struct PlaceActions {
  std::function<void(const std::string& space, gui::Window&, gui::App&)> open_space;
  std::function<void(const api::DocumentLink& link, gui::Window&, gui::App&)> unlink;
};

// One row per link, in order, numbered from `first`: "details-link-{n}" and "details-unlink-{n}".
std::vector<gui::AnyElement> place_rows(const std::vector<api::DocumentLink>& links, std::size_t first, const Names& spaces,
                                        const Names& groups, const PlaceActions& actions);

}  // namespace editor_details
