#pragma once
// What the page factory assembles for the listing pages, as a plain record the listing page is
// built from.
#include <optional>
#include <set>
#include <string>

#include "state/pages.h"
#include "state/shell_prefs.h"

namespace app {

struct ListingAssembly {
  state::SidebarSection section = state::SidebarSection::Agents;
  std::optional<std::string> folder;
  std::set<std::string> collapsed;                 // the sections file's keys flagged true
  std::optional<std::string> search_placeholder;   // only pages with a search input
  bool agents_view = false;                        // the agents-view preferences and listing state
  bool agents_board = false;
  std::optional<int> board_preset;                 // 2 for the canvas
  bool processes = false;                          // the processes load
  bool connection = false;                         // the page makes hub calls of its own
  bool operator==(const ListingAssembly&) const = default;
};

// For Canvas, List {section} and Folder {id}; none for any other location.
std::optional<ListingAssembly> listing_assembly(const state::PageLocation& location, const state::SectionFlags& sections);

}  // namespace app
