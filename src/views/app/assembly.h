#pragma once
// What the page factory assembles for the listing pages, as a plain record the listing page is
// built from.
#include <optional>
#include <string>

#include "state/pages.h"

namespace app {

struct ListingAssembly {
  state::SidebarSection section = state::SidebarSection::Agents;
  std::optional<std::string> folder;
  std::optional<std::string> search_placeholder;   // only pages with a search input
  bool agents_view = false;                        // the agents-view preferences and listing state
  bool agents_board = false;
  std::optional<int> board_preset;                 // 2 for the canvas
  bool processes = false;                          // the processes load
  bool connection = false;                         // the page makes hub calls of its own
  bool operator==(const ListingAssembly&) const = default;
};

// For Canvas, List {section} and Folder {id}; none for any other location.
// The collapsed sections are the page's own to read, from the sections file at each build.
std::optional<ListingAssembly> listing_assembly(const state::PageLocation& location);

}  // namespace app
