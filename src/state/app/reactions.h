#pragma once
// What the root view hands a new workbench from the window layout.
#include <optional>

#include "state/shell_prefs.h"

namespace app_reactions {

// What a new workbench starts with from the layout: the details panel's flag as stored (open while
// the layout has none, as a first start shows it) and its width within 264 to 560 (264 when unset
// or not finite).
struct DetailsLayout {
  bool open = true;
  float width = state::ClientLayout::kDefaultWidth;
  bool operator==(const DetailsLayout&) const = default;
};
DetailsLayout workbench_details(const state::ClientLayout& layout);

}  // namespace app_reactions
