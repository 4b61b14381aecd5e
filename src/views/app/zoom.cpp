#include "views/app/zoom.h"

#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/ui/zoomed_input.h"

namespace app {

void apply_zoom(gui::App& app, std::uint32_t percent) {
  state::zoom::set(percent);
  theme::set_zoom_percent(state::zoom::current());
  theme::sync_kit(app);
  ui::rezoom_inputs(app);
}

}  // namespace app
