#include "views/app/zoom.h"

#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace app {

void apply_zoom(gui::App& app, std::uint32_t percent) {
  state::zoom::set(percent);
  theme::set_zoom_percent(state::zoom::current());
  theme::sync_kit(app);
}

}  // namespace app
