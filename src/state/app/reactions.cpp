/*
 * Reads the stored layout into starting details panel values, filling in defaults.
 */
#include "state/app/reactions.h"

namespace app_reactions {

DetailsLayout workbench_details(const state::ClientLayout& layout) {
  return {layout.details_open.value_or(true), state::effective_width(layout.details_width)};
}

}  // namespace app_reactions
