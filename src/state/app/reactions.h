#pragma once
// Small decisions the root view takes after a change of the sidebar or of the workbench.
#include <optional>

#include "state/shell_prefs.h"

namespace app_reactions {

// Copies the running section's two switches into the layout; true when either differed, so the
// layout file is written only then.
bool take_running_switches(state::ClientLayout& layout, bool run_by_kind, bool run_show_corvex);

// What a new workbench starts with from the layout: the details panel's flag as stored and its
// width within 264 to 560 (264 when unset or not finite).
struct DetailsLayout {
  bool open = false;
  float width = state::ClientLayout::kDefaultWidth;
  bool operator==(const DetailsLayout&) const = default;
};
DetailsLayout workbench_details(const state::ClientLayout& layout);

}  // namespace app_reactions
