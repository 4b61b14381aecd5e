/*
 * Turns page kinds and locations into text. The two name functions look up a table by the enum's
 * value or by the variant's active index, and location_detail visits the variant for the id that
 * goes with the kind.
 */
#include "views/app/page_kind.h"

#include <type_traits>
#include <variant>

namespace app {

std::string_view page_kind_name(PageKind kind) {
  // Indexed by the enumerator's value, so the entries must keep PageKind's order: Graph is 1 and
  // gives the second entry.
  static constexpr std::string_view kNames[] = {
      "Home", "Graph", "Document", "Settings", "AppSettings", "Workbench", "Editor", "SpaceOverview",
      "Listing", "Issues", "Issue", "Pipeline", "PullRequest", "FreeTerminal", "StudioConversation", "Dashboard",
  };
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view location_kind_name(const state::PageLocation& location) {
  // Follows the order of the alternatives in state::PageLocation; a new alternative needs its name
  // at the same index.
  static constexpr std::string_view kNames[] = {
      "Home", "Graph", "Document file", "Space", "Workspace settings", "Settings", "Document", "Canvas",
      "List", "Folder", "Issues", "Issue", "Pipeline", "Pull request", "Overview", "Terminal",
      "Conversation", "Dashboard",
  };
  return kNames[location.index()];
}

std::string location_detail(const state::PageLocation& location) {
  using namespace state::page;
  // A kind with no id of its own, such as Home, falls to the last branch and gives an empty
  // string, so callers must expect no detail.
  return std::visit(
      [](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Doc>) return p.path;
        else if constexpr (std::is_same_v<P, Space> || std::is_same_v<P, Overview>) return p.space;
        else if constexpr (std::is_same_v<P, Settings>) return p.workspace;
        else if constexpr (std::is_same_v<P, AppSettings>) return std::string(state::section_text(p.section));
        else if constexpr (std::is_same_v<P, List>) return std::string(state::section_text(p.section));
        else if constexpr (std::is_same_v<P, Issues>) return p.view;
        else if constexpr (std::is_same_v<P, PullRequest>) return p.space + " #" + std::to_string(p.number);
        else if constexpr (std::is_same_v<P, Document> || std::is_same_v<P, Folder> || std::is_same_v<P, Issue> ||
                           std::is_same_v<P, FreeTerminal> || std::is_same_v<P, Conversation> ||
                           std::is_same_v<P, Dashboard>)
          return p.id;
        else
          return std::string();
      },
      location);
}

}  // namespace app
