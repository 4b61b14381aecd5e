#include "main/startup_hooks.h"

#include <memory>

#include "gui/app.h"
#include "gui/window.h"
#include "assets/assets.h"
#include "kit/icons.h"
#include "kit/kit.h"
#include "hosts/registry.h"
#include "state/keymap.h"
#include "state/palette/ranking.h"
#include "views/app/actions.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "theme/setting.h"
#include "views/app/app.h"
#include "views/block_editor/rich_field.h"
#include "views/sidebar/menus.h"
#include "views/terminal/view.h"
#include "views/issues/page.h"

namespace startup {

void init_host_registry(const std::string& app_id) { corvex::remote::registry::init(app_id); }

void load_keymap(const std::string& app_id) { keymap::init(app_id); }

void load_palette_usage(const std::string& app_id) { palette::load_usage(palette::usage_path(app_id)); }

void init_component_kit(gui::App& app) {
  // The program's source already ends in the kit's icons (main builds it so, for the platform as
  // well); keep that one chain rather than the kit's wrapper around it.
  std::shared_ptr<gui::AssetSource> program = app.asset_source();
  kit::init(app, program);
  if (program) app.set_asset_source(std::move(program));
  // Icons named by the catalogue: the program's interface icons, then the icon glyphs.
  kit::set_icon_resolver(app, [](std::string_view name) -> std::optional<std::string> {
    std::string interface_icon = "icons/" + std::string(name) + ".svg";
    if (assets::find(interface_icon)) return interface_icon;
    if (assets::glyph(name)) return "glyphs/" + std::string(name) + ".svg";
    return std::nullopt;
  });
}

namespace {
// Keeps the appearance observer for the application's lifetime.
struct AppearanceWatch {
  std::shared_ptr<gui::Subscription> subscription;
};
}  // namespace

void init_theme(gui::App& app) {
  theme::set_zoom_percent(state::zoom::current());
  theme::init(app, theme::file_path(state::app_id()));
  theme::follow_file(app, theme::file_path(state::app_id()));
  gui::Subscription sub = app.observe_appearance(
      [](gui::App& cx) { theme::on_appearance_changed(cx.appearance() == gui::Appearance::Dark, cx); });
  app.set_global(AppearanceWatch{std::make_shared<gui::Subscription>(std::move(sub))});
}

void install_key_bindings(gui::App& app) { views::install_bindings(app); }

gui::AnyView build_window_root(gui::Window& window, gui::App& app, const launch::LaunchOptions& options) {
  return app::build_root_view(options, window, app);
}

}  // namespace startup
