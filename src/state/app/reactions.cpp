#include "state/app/reactions.h"

namespace app_reactions {

bool take_running_switches(state::ClientLayout& layout, bool run_by_kind, bool run_show_corvex) {
  if (layout.run_by_kind == run_by_kind && layout.run_show_corvex == run_show_corvex) return false;
  layout.run_by_kind = run_by_kind;
  layout.run_show_corvex = run_show_corvex;
  return true;
}

DetailsLayout workbench_details(const state::ClientLayout& layout) {
  return {layout.details_open.value_or(false), state::effective_width(layout.details_width)};
}

}  // namespace app_reactions
