#pragma once
// The processes kind's render: header with the grouping switch, load messages, and the groups
// of process rows with their buttons and context menus.
#include <vector>

#include "views/pages/listing_page.h"
#include "views/ui/page_header.h"

namespace listing {

using ProcessFilterOptions = std::vector<FilterOption>;
// The distinct tops of the page's process rows (id, shown name), first seen first.
ProcessFilterOptions process_space_options(const ListingPage& page);

gui::AnyElement render_processes(ListingPage& page, std::vector<ui::Crumb> crumbs, gui::AnyElement filter_bar,
                                 gui::Context<ListingPage>& cx);

}  // namespace listing
