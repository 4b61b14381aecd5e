#pragma once
// The processes kind's render: header with the grouping switch, load messages, and the groups
// of process rows with their buttons and context menus.
#include <vector>

#include "views/listing/page.h"
#include "views/ui/page_header.h"

namespace listing {

using ProcessFilterOptions = std::vector<FilterOption>;
// The distinct tops of the page's process rows (id, shown name), first seen first.
ProcessFilterOptions process_space_options(const ListingPage& page);

// The browser address of a log on the hub, "{base}/processes?log={key}"; none without an address.
std::optional<std::string> runner_log_url(const std::optional<api::ApiClient>& client, const std::string& key);
gui::AnyElement runners_fold(const ListingPage& page, gui::Context<ListingPage>& cx);

gui::AnyElement render_processes(ListingPage& page, std::vector<ui::Crumb> crumbs, gui::AnyElement filter_bar,
                                 gui::Context<ListingPage>& cx);

}  // namespace listing
