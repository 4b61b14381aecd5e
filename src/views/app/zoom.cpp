#include "views/app/zoom.h"

#include "gui/window.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/ui/zoomed_input.h"

namespace app {

namespace {
// At 100 %: the sidebar's narrowest (264) and a page's (296) side by side; the sidebar's header,
// a few rows and its footer, or a page's header and some content, high.
constexpr float kMinWidth = 560, kMinHeight = 400;
}  // namespace

gui::Size<gui::Pixels> min_window_size(std::uint32_t percent) {
  const float z = static_cast<float>(percent) / 100.0f;
  return {gui::px(kMinWidth * z), gui::px(kMinHeight * z)};
}

void apply_zoom(gui::App& app, std::uint32_t percent) {
  state::zoom::set(percent);
  theme::set_zoom_percent(state::zoom::current());
  theme::sync_kit(app);
  ui::rezoom_inputs(app);
  const gui::Size<gui::Pixels> least = min_window_size(state::zoom::current());
  for (gui::WindowId id : app.windows())
    if (gui::Window* w = app.window(id)) w->platform_window().set_min_size(least);
}

}  // namespace app
