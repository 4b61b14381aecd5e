// The window root builder: which host a window shows, which files hold its session and layout,
// and a new root view with its own connection.
#include "gui/window.h"
#include "kit/root.h"
#include "state/app/launch.h"
#include "remote/connection.h"
#include "hosts/registry.h"
#include "base/state_files.h"
#include "views/app/app.h"

namespace app {

gui::AnyView build_root_view(const launch::LaunchOptions& options, gui::Window& window, gui::App& cx) {
  const corvex::remote::HostRegistry& registry = corvex::remote::registry::get();
  // The hosts file is read afresh, so a window built after a host switch shows the new host.
  corvex::remote::Host host = registry.selected_host();
  RootInputs inputs;
  inputs.session_path = registry.host_state_path(host);
  inputs.state_path = state::state_path(registry.app_id());
  inputs.layout_path = state::sibling(inputs.state_path, "layout.json");
  inputs.connection = registry.connection(host);
  inputs.workspace = options.workspace;
  inputs.space = options.space;
  inputs.started_at = options.started_at;
  return with_kit_root(CorvexApp::create(std::move(inputs), window, cx), cx);
}

gui::AnyView with_kit_root(gui::Entity<CorvexApp> root, gui::App& cx) {
  auto kit_root = kit::Root::make(cx, gui::AnyView(root));
  // Toasts (the zoom's, a failed write's) stand above the notice cards that share their corner,
  // and above the reconnecting banner where a narrow window or a large zoom brings it under them.
  kit_root.update(cx, [](kit::Root& r, gui::Context<kit::Root>&) { r.keep_notifications_above({"notice-stack", "reconnecting-pill"}); });
  return gui::AnyView(kit_root);
}

void rebuild_root(gui::Window& window, gui::App& cx) {
  window.replace_root(build_root_view(launch::LaunchOptions{}, window, cx));
}

}  // namespace app
