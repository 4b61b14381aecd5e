#pragma once
// The kinds of page the main area shows, and the names of a location as its page gives them.
#include <cstdint>
#include <string>
#include <string_view>

#include "state/pages.h"

namespace app {

// The views a main-area page can be, in the order of the root's page variants.
enum class PageKind : std::uint8_t {
  Home, Graph, Document, Settings, AppSettings, Workbench, Editor, SpaceOverview, Listing, Issues,
  Issue, Pipeline, PullRequest, FreeTerminal, StudioConversation, Dashboard,
};
// "Home", "PullRequest", ...: the page's element id is "page." followed by it.
std::string_view page_kind_name(PageKind kind);

// "Issues", "Pull request", ...: the kind of a location as the page names it.
std::string_view location_kind_name(const state::PageLocation& location);
// The location's ids after its kind ("s-web #7").
std::string location_detail(const state::PageLocation& location);

}  // namespace app
