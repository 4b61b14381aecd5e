#include "main/startup_hooks.h"

#include "gui/app.h"
#include "gui/window.h"

namespace startup {

void init_host_registry(const std::string&) {}
void load_keymap(const std::string&) {}
void load_palette_usage(const std::string&) {}
void init_component_kit(gui::App&) {}
void init_theme(gui::App&) {}
void install_key_bindings(gui::App&) {}
bool handle_notification_response(gui::App&, const std::string&, const std::string&) { return false; }
std::vector<std::pair<std::string, std::string>> icon_glyphs() { return {}; }

namespace {
struct EmptyRoot {
  gui::AnyElement render(gui::Window&, gui::Context<EmptyRoot>&) { return gui::div().size_full().bg(gui::rgb(0x14161c)); }
};
}  // namespace

gui::AnyView build_window_root(gui::Window&, gui::App& app, const launch::LaunchOptions&) {
  return gui::AnyView(app.new_entity<EmptyRoot>([](gui::Context<EmptyRoot>&) { return EmptyRoot{}; }));
}

}  // namespace startup
