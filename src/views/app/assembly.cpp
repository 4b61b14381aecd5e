/*
 * Turns a page location into the record a listing page is built from: the location picks the
 * section, and outside the folder case the section then settles the search placeholder and the
 * flags.
 */
#include "views/app/assembly.h"

namespace app {

std::optional<ListingAssembly> listing_assembly(const state::PageLocation& location) {
  using namespace state::page;
  using state::SidebarSection;
  ListingAssembly out;
  auto search = [](SidebarSection section) -> std::optional<std::string> {
    switch (section) {
      case SidebarSection::Agents: return "Search name, branch, space, action…";
      case SidebarSection::Pulls: return "Search title, number, branch…";
      case SidebarSection::Processes: return "Search name, command, port…";
      default: return std::nullopt;
    }
  };
  if (std::holds_alternative<Canvas>(location)) {
    out.section = SidebarSection::Agents;
    out.board_preset = 2;
  } else if (const auto* list = std::get_if<List>(&location)) {
    out.section = list->section;
  } else if (const auto* folder = std::get_if<Folder>(&location)) {
    out.section = SidebarSection::Documents;
    out.folder = folder->id;
    // A folder leaves before the section rules run, so it has no placeholder and its flags stay
    // false.
    return out;
  } else {
    return std::nullopt;
  }
  out.search_placeholder = search(out.section);
  out.agents_view = out.agents_board = out.section == SidebarSection::Agents;
  out.processes = out.section == SidebarSection::Processes;
  // List{Processes} ends with processes and connection true; Canvas with agents_view, agents_board
  // and connection true.
  out.connection = out.agents_board || out.processes;
  return out;
}

}  // namespace app
