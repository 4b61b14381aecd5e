#pragma once
// The application's two context panels: the page panel in the frame's context column and the
// workbench's details panel; what the root tells them and what it does with their events.
#include <memory>
#include <optional>

#include "gui/window.h"

namespace app {
class CorvexApp;
}
namespace views::workbench {
struct ContextPanelHooks;
}

namespace context_panel {

struct AppPanels;
class ContextPanel;

// Builds both panels and puts the page panel into the frame; none without a hub.
std::shared_ptr<AppPanels> install(app::CorvexApp& me, gui::Context<app::CorvexApp>& cx);
// Points both panels at the focused pane of the workbench on screen (none on other pages), hands the
// page panel the details view of the page, and tells the sidebar the active tab and pane.
void sync(app::CorvexApp& me, gui::Context<app::CorvexApp>& cx);
// What a new workbench draws in its details panel.
views::workbench::ContextPanelHooks workbench_hooks(const std::shared_ptr<AppPanels>& panels);
// The two panels, for whoever looks at them (none without a hub).
std::optional<gui::Entity<ContextPanel>> page_panel(const std::shared_ptr<AppPanels>& panels);
std::optional<gui::Entity<ContextPanel>> details_panel(const std::shared_ptr<AppPanels>& panels);

}  // namespace context_panel
