#pragma once
// The keys by which the workbench keeps the file views of a tab's panes.
#include <string>
#include <vector>

#include "api/records/tab.h"

namespace workbench_keys {

// "{pane id}:{path}:{dark|light}" for every pane of `tab` that shows a file, in pane order; none
// without a tab. A theme change gives every file pane a new key, so its view reloads coloured.
std::vector<std::string> file_view_keys(const api::TabSummary* tab, bool dark);

}  // namespace workbench_keys
