#pragma once
// What the root pushes into a listing page from the sidebar: the shown workspaces' spaces, the
// conversations, shell agents, pull requests and documents, with where each space sits.
#include "views/listing/page.h"

namespace sidebar {
class Sidebar;
}

namespace listing {

Feeds feeds_from_sidebar(const sidebar::Sidebar& bar);
// The sidebar's running feed with the tops of the spaces the feeds list.
RunningFeed running_from_sidebar(const sidebar::Sidebar& bar, const Feeds& feeds);

}  // namespace listing
